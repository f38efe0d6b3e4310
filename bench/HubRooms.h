#pragma once
// What the hub benchmarks share: rooms of two signed-in players, an echoing player, and the
// match message they send.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "server/HubClient.h"

namespace bench {

struct Room {
    std::unique_ptr<HubClient> a, b;
};

// A on one port and B on another (or the same), signed in and in one room of `variant`; an
// empty room when something failed.
inline Room MakeRoom(uint16_t portA, uint16_t portB, int variant) {
    Room r{std::make_unique<HubClient>(portA), std::make_unique<HubClient>(portB)};
    for (HubClient* c : {r.a.get(), r.b.get()}) {
        if (!c->Connected() || !c->Register("Bench").value("ok", false) ||
            !c->Request({{"op", "quickmatch"}, {"variant", variant}, {"minOpponents", 1}, {"maxOpponents", 1}})
                 .value("ok", false))
            return {};
    }
    if (!r.a->NextEvent("roomconnected") || !r.b->NextEvent("roomconnected")) return {};
    return r;
}

// B sends back each relay it gets until told to stop.
class Echoer {
public:
    explicit Echoer(HubClient& b)
        : b_(b), thread_([this] {
              while (!stop_.load()) {
                  auto relay = b_.NextRelay(50);
                  if (relay) b_.SendMessage(relay->message);
              }
          }) {}
    ~Echoer() {
        stop_.store(true);
        thread_.join();
    }
    Echoer(const Echoer&) = delete;
    Echoer& operator=(const Echoer&) = delete;

private:
    HubClient& b_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

inline const std::vector<uint8_t> kMessage{'R', 1, 0, 0, 0};  // the size of a match message

}  // namespace bench
