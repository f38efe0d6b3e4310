#pragma once
// The rooms hub: accepts games on one address, signs them in, matches them into rooms and
// relays their messages; scores and achievements go to the score store.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <asio.hpp>

#include "server/ServicesClock.h"
#include "server/hub/Lobby.h"
#include "server/hub/SharedLobby.h"
#include "server/scores/ScoreStore.h"

namespace services::hub {

class Connection;

struct HubSettings {
    std::chrono::milliseconds silenceLimit{10'000};  // a connection this long without a frame is closed
    size_t maxQueuedBytes = 4 << 20;                 // a reader this far behind is closed
};

class Hub {
public:
    Hub(asio::io_context& io, ScoreStore& store, const ServicesClock& clock, HubSettings settings = {});
    ~Hub();

    // Binds HOST:PORT and accepts; false and a reason otherwise (addressInUse when another
    // process holds the address).
    bool Listen(const std::string& address, std::string& error, bool& addressInUse);
    uint16_t Port() const { return port_; }
    void Close();  // stops accepting and closes every connection

    size_t Connections() const;

    // Queues, rooms and relays through a Redis shared with other hubs, from now on; call before
    // Listen. False and a reason when Redis cannot be reached.
    bool ShareThrough(SharedSettings settings, std::string& error);
    SharedLobby* Shared() { return shared_.get(); }  // null when this hub keeps them itself
    std::string NextTicket() { return tag_ + "-" + std::to_string(nextTicket_.fetch_add(1)); }

    // For the connections.
    ScoreStore& Store() { return store_; }
    int64_t Now() const { return clock_.NowUnixSeconds(); }
    Lobby& Rooms() { return lobby_; }
    const HubSettings& Settings() const { return settings_; }
    void Forget(Connection* connection);

private:
    void Accept();

    asio::io_context& io_;
    ScoreStore& store_;
    const ServicesClock& clock_;
    const HubSettings settings_;
    asio::ip::tcp::acceptor acceptor_;
    uint16_t port_ = 0;
    const std::string tag_;
    Lobby lobby_;
    std::unique_ptr<SharedLobby> shared_;
    std::atomic<uint64_t> nextTicket_{1};
    mutable std::mutex mutex_;
    std::unordered_map<Connection*, std::shared_ptr<Connection>> connections_;
    bool closed_ = false;
};

// "HOST:PORT" ("[::1]:PORT" for IPv6); false when it does not read.
bool SplitAddress(const std::string& address, std::string& host, uint16_t& port);

}  // namespace services::hub
