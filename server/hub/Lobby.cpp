/*
 * Matches waiting players into rooms, with one queue for each pair of variant and room size.
 * Enqueue adds a player and, once enough different players wait, moves them into a new Room;
 * Dequeue takes one out again. The lobby's mutex guards the queues, and each room guards its own
 * member list.
 */
#include "server/hub/Lobby.h"

#include <algorithm>
#include <set>

namespace services::hub {

std::vector<Member> Room::Members() const {
    std::lock_guard lock(mutex_);
    return members_;
}

std::vector<Member> Room::Remove(const Connection* connection, bool& wasIn) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(members_.begin(), members_.end(),
                           [&](const Member& m) { return m.connection.get() == connection; });
    // Tells a connection that was not in the room from the last one leaving, as both return an
    // empty list.
    wasIn = it != members_.end();
    if (!wasIn) return {};
    members_.erase(it);
    return members_;
}

bool Lobby::Dequeue(const Connection* connection) {
    std::lock_guard lock(mutex_);
    for (auto it = queues_.begin(); it != queues_.end(); ++it) {
        auto& q = it->second;
        auto found =
            std::find_if(q.begin(), q.end(), [&](const Member& m) { return m.connection.get() == connection; });
        if (found == q.end()) continue;
        q.erase(found);
        if (q.empty()) queues_.erase(it);
        return true;
    }
    return false;
}

size_t Lobby::Waiting() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [key, q] : queues_) n += q.size();
    return n;
}

Lobby::Joined Lobby::Enqueue(const Member& member, int32_t variant, int roomSize) {
    // Keeps a connection in one queue at most; asking again moves it to the back.
    Dequeue(member.connection.get());
    std::lock_guard lock(mutex_);
    auto& q = queues_[{variant, roomSize}];
    q.push_back(member);
    Joined joined;
    joined.roomSize = roomSize;
    // The first players in queue order, one entry per player: the same player signed in twice
    // waits on, never plays against itself.
    std::vector<size_t> picked;
    std::set<std::string> ids;
    for (size_t i = 0; i < q.size() && int(picked.size()) < roomSize; ++i)
        if (ids.insert(q[i].id).second) picked.push_back(i);
    if (int(picked.size()) == roomSize) {
        std::vector<Member> members;
        members.reserve(picked.size());
        for (size_t i : picked) members.push_back(q[i]);
        // Erased from the back so that earlier indexes stay valid. With size 2 and a queue of A,
        // A, B, indexes 0 and 2 are picked; B goes first, then the first A, and the second A waits
        // on.
        for (auto i = picked.rbegin(); i != picked.rend(); ++i) q.erase(q.begin() + std::ptrdiff_t(*i));
        joined.room = std::make_shared<Room>(tag_ + "-" + std::to_string(nextRoom_++), std::move(members));
    }
    joined.waiting.assign(q.begin(), q.end());
    if (q.empty()) queues_.erase({variant, roomSize});
    return joined;
}

}  // namespace services::hub
