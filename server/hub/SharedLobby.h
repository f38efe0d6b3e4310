#pragma once
// Queues, rooms and relays kept in one Redis for several hubs, so they act as one. Queues and
// room lists live in Redis and change only by script, so two hubs never take the same player.
// Each hub listens on a channel of its own: relays and events for its players come there,
// published in order through one connection, so a sender's messages keep their order. A hub
// refreshes an expiring key while it lives; the others drop the players of a hub whose key is gone.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/redis/RedisConnection.h"

namespace services::hub {

class Connection;
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

struct SharedSettings {
    std::string address;                        // HOST:PORT of the Redis
    std::string prefix = "vantaro:hub:";        // every key and channel starts with it
    std::chrono::milliseconds presence{6'000};  // a hub unheard this long counts as gone
};

class SharedLobby {
public:
    SharedLobby(SharedSettings settings, std::string hubTag);
    ~SharedLobby();

    std::string Start();  // connects and starts its threads; a reason when it cannot
    void Stop();          // idempotent; sends what is left to publish first
    // Stops at once without telling Redis anything, as a hub that died would.
    void Halt();

    // A player in shared queues and rooms; its ticket names it across hubs.
    struct Player {
        std::weak_ptr<Connection> connection;
        std::string ticket, id, name;
    };
    // Queues the player for a room of `size` players of `variant`; the room, once made, reaches
    // every member through Connection::JoinShared; `percent` is how full the queue now
    // is, -1 when the player waits no more. A
    // reason when Redis failed.
    std::string Enqueue(const Player& player, int32_t variant, int size, int& percent);
    bool Dequeue(const std::string& ticket);
    // Relays a frame to the room's other members.
    void Relay(const std::string& room, const std::string& ticket, const Bytes& frame);
    // Out of the room; the others get told. Idempotent.
    void Leave(const std::string& room, const std::string& ticket);
    // The room's members still in, in join order; no value when Redis failed.
    std::optional<nlohmann::json> Participants(const std::string& room);
    void Forget(const std::string& ticket);  // the connection is gone

private:
    struct Entry {
        std::string text;  // as stored in Redis, the exact value to remove
        std::string ticket, hub, id, name;
    };
    static std::optional<Entry> ReadEntry(const std::string& text);
    std::string EntryText(const Player& player) const;
    std::string Key(const std::string& what) const { return settings_.prefix + what; }
    std::string Channel(const std::string& hub) const { return Key("hub:") + hub; }

    void Deliver(const std::vector<Entry>& to, const std::string& except, const Bytes& frame);
    void Publish(const std::string& hub, std::string payload);
    void LeaveEntry(const std::string& room, const Entry& entry);
    void Made(const std::string& room, const std::vector<Entry>& members);
    void OnMessage(const std::string& payload);
    void Listen();
    void Write();
    void Watch();
    void Finish();

    const SharedSettings settings_;
    const std::string tag_;
    std::unique_ptr<RedisConnection> commands_, publisher_, subscriber_;
    std::mutex commandsMutex_;

    std::mutex mutex_;                                                             // the maps below
    std::unordered_map<std::string, Player> players_;                              // local players by ticket
    std::unordered_map<std::string, std::pair<std::string, std::string>> queued_;  // ticket: queue key, entry
    std::unordered_map<std::string, std::vector<Entry>> rooms_;                    // rooms with a local member

    std::mutex outMutex_;
    std::condition_variable outReady_;
    std::deque<std::pair<std::string, std::string>> out_;  // channel, payload

    std::atomic<bool> stopping_{false};
    bool halted_ = false;  // what is left to publish is dropped
    std::mutex stopMutex_;
    std::condition_variable stopped_;
    std::thread listener_, writer_, watcher_;
    bool started_ = false;
};

}  // namespace services::hub
