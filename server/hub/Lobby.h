#pragma once
// Quick-match queues and rooms of one hub. Thread-safe: connections call in from their own
// strands; what a call means for other connections comes back as work to post to them.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace services::hub {

class Connection;

struct Member {
    std::shared_ptr<Connection> connection;
    std::string id;
    std::string name;
};

// The players of one match, in join order; members leave, nobody joins later.
class Room {
public:
    Room(std::string id, std::vector<Member> members) : id_(std::move(id)), members_(std::move(members)) {}
    const std::string& Id() const { return id_; }
    std::vector<Member> Members() const;
    // Takes the connection out; the members left behind (empty when it was not in).
    std::vector<Member> Remove(const Connection* connection, bool& wasIn);

private:
    const std::string id_;
    mutable std::mutex mutex_;
    std::vector<Member> members_;
};

class Lobby {
public:
    // Room ids start with the hub's tag, so rooms of several hubs never share one.
    explicit Lobby(std::string tag) : tag_(std::move(tag)) {}

    struct Joined {
        std::shared_ptr<Room> room;   // made by this call, or null
        std::vector<Member> waiting;  // the queue of the variant after the call
        int roomSize = 0;
    };
    // Queues the connection for a room of `roomSize` players of `variant` (out of any queue it was
    // in); a room is made as soon as that many different players wait.
    Joined Enqueue(const Member& member, int32_t variant, int roomSize);
    // Out of whichever queue it is in; false when it was in none.
    bool Dequeue(const Connection* connection);
    size_t Waiting() const;

private:
    using Key = std::pair<int32_t, int>;  // variant, room size
    mutable std::mutex mutex_;
    std::map<Key, std::deque<Member>> queues_;
    const std::string tag_;
    uint64_t nextRoom_ = 1;
};

}  // namespace services::hub
