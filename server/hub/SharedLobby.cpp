/*
 * Runs matchmaking queues, rooms and frame relays across hubs through Redis, over one connection
 * for commands, one for publishing and one for listening. Queue and room lists live in Redis,
 * while players_, queued_ and rooms_ hold this hub's view under mutex_. When Enqueue fills a room,
 * a 'J' message tells each member's hub; a 'D' message carries a frame to named tickets. OnMessage
 * handles both kinds, called by the listener thread or directly for this hub's own part of a new
 * room. mutex_ is released before Redis or a Connection method is called, since those calls may
 * block or come back here.
 */
#include "server/hub/SharedLobby.h"

#include <algorithm>
#include <set>

#include "server/hub/Connection.h"
#include "server/hub/Frame.h"

namespace services::hub {

using nlohmann::json;

namespace {

// Appends the entry, drops entries of hubs gone, and makes a room of the first `size` different
// players when there are enough. Returns {room or "", members, still waiting}.
constexpr char kEnqueue[] = R"lua(
redis.call('RPUSH', KEYS[1], ARGV[1])
local size = tonumber(ARGV[2])
local picked, ids, rest = {}, {}, {}
for _, e in ipairs(redis.call('LRANGE', KEYS[1], 0, -1)) do
  local m = cjson.decode(e)
  if redis.call('EXISTS', ARGV[4] .. m.h) == 0 then
    redis.call('LREM', KEYS[1], 1, e)
  elseif #picked < size and not ids[m.i] then
    ids[m.i] = true
    table.insert(picked, e)
  else
    table.insert(rest, e)
  end
end
if #picked < size then
  for i = #picked, 1, -1 do table.insert(rest, 1, picked[i]) end
  return {'', {}, rest}
end
for _, e in ipairs(picked) do redis.call('LREM', KEYS[1], 1, e) end
local room = ARGV[5] .. redis.call('INCR', KEYS[2])
local key = ARGV[3] .. room
for _, e in ipairs(picked) do redis.call('RPUSH', key, e) end
redis.call('PEXPIRE', key, 86400000)
return {room, picked, rest}
)lua";

// Takes the entry out of the room; the members left, or nil when it was not in (another hub
// took it out first, so only one tells the others).
constexpr char kLeave[] = R"lua(
if redis.call('LREM', KEYS[1], 1, ARGV[1]) == 0 then return false end
return redis.call('LRANGE', KEYS[1], 0, -1)
)lua";

// 'D', a count of tickets (2 bytes), each with its length (1 byte), then the frame to give them.
std::string DeliveryPayload(const std::vector<std::string>& tickets, const std::vector<uint8_t>& frame) {
    // The count goes low byte first: one ticket "ab" gives 'D', 1, 0, 2, 'a', 'b' and then the
    // frame. The one-byte length means a ticket must fit in 255 bytes.
    std::string out(1, 'D');
    out.push_back(char(tickets.size() & 0xff));
    out.push_back(char(tickets.size() >> 8));
    for (const auto& t : tickets) {
        out.push_back(char(t.size()));
        out += t;
    }
    out.append(frame.begin(), frame.end());
    return out;
}

}  // namespace

SharedLobby::SharedLobby(SharedSettings settings, std::string hubTag)
    : settings_(std::move(settings)), tag_(std::move(hubTag)) {}

SharedLobby::~SharedLobby() { Stop(); }

std::optional<SharedLobby::Entry> SharedLobby::ReadEntry(const std::string& text) {
    // Parsing without exceptions yields a discarded value for bad text, and is_object must be
    // tested first because value() throws on anything but an object. The original text is kept in
    // the entry because LREM matches list elements by their exact bytes.
    const json e = json::parse(text, nullptr, false);
    if (!e.is_object() || !e.value("t", json()).is_string() || !e.value("h", json()).is_string() ||
        !e.value("i", json()).is_string() || !e.value("n", json()).is_string())
        return std::nullopt;
    return Entry{text, e["t"], e["h"], e["i"], e["n"]};
}

std::string SharedLobby::EntryText(const Player& player) const {
    return json{{"t", player.ticket}, {"h", tag_}, {"i", player.id}, {"n", player.name}}.dump();
}

// An empty string means success. On a failure started_ stays false, so Stop has no threads to join
// and does nothing.
std::string SharedLobby::Start() {
    const auto address = RedisConnection::ParseAddress(settings_.address);
    if (!address) return "--redis is not HOST:PORT: " + settings_.address;
    for (auto* c : {&commands_, &publisher_, &subscriber_}) {
        *c = std::make_unique<RedisConnection>(address->first, address->second);
        if (auto error = (*c)->Connect(); !error.empty()) return error;
    }
    // The key has to exist before the first Enqueue, because the queue script drops entries whose
    // hub has no alive key.
    auto alive =
        commands_->Command({"SET", Key("alive:") + tag_, "1", "PX", std::to_string(settings_.presence.count())});
    if (!alive.ok()) return alive.error;
    // Subscribed before the listener thread exists; from then on that thread alone uses this
    // connection.
    auto subscribed = subscriber_->Command({"SUBSCRIBE", Channel(tag_)});
    if (!subscribed.ok()) return subscribed.error;
    started_ = true;
    listener_ = std::thread([this] { Listen(); });
    writer_ = std::thread([this] { Write(); });
    watcher_ = std::thread([this] { Watch(); });
    return {};
}

void SharedLobby::Halt() {
    {
        // Set before Finish wakes the writer, so the writer leaves without sending its queue. The
        // alive key is not deleted either: it runs out after the presence time, and the other hubs
        // then drop this hub's players.
        std::lock_guard lock(outMutex_);
        halted_ = true;
    }
    Finish();
}

// Stops and joins the three threads. It must not run on one of them, since a thread cannot join
// itself.
void SharedLobby::Finish() {
    if (!started_) return;
    started_ = false;
    {
        // Both mutexes are held because the writer waits under one and the listener and watcher
        // under the other. Without them a thread could test stopping_, miss the notify and go to
        // sleep.
        std::scoped_lock lock(outMutex_, stopMutex_);
        stopping_ = true;
    }
    outReady_.notify_all();
    stopped_.notify_all();
    listener_.join();
    writer_.join();
    watcher_.join();
}

void SharedLobby::Stop() {
    if (!started_) return;
    // The watcher must be joined before the key is deleted, or its next refresh could bring the
    // key back.
    Finish();
    std::lock_guard lock(commandsMutex_);
    (void)commands_->Command({"DEL", Key("alive:") + tag_});
}

std::string SharedLobby::Enqueue(const Player& player, int32_t variant, int size, int& percent) {
    if (stopping_) return "hub closing";
    const std::string queue = Key("queue:") + std::to_string(variant) + ":" + std::to_string(size);
    const std::string entry = EntryText(player);
    {
        // Recorded before the script runs: another hub may pick this player the moment the entry
        // is in Redis, and OnMessage then needs players_ to find the connection.
        std::lock_guard lock(mutex_);
        players_[player.ticket] = player;
        queued_[player.ticket] = {queue, entry};
    }
    RedisResult result;
    {
        std::lock_guard lock(commandsMutex_);
        // The two keys are the queue and the room counter. The arguments are the entry, the size,
        // the prefixes of room and alive keys, and the start of the room id: tag "a" and counter 7
        // make room "a-7".
        result = commands_->Command({"EVAL", kEnqueue, "2", queue, Key("roomseq"), entry, std::to_string(size),
                                     Key("room:"), Key("alive:"), tag_ + "-"});
    }
    if (!result.ok() || result.reply->items.size() != 3) {
        std::lock_guard lock(mutex_);
        queued_.erase(player.ticket);
        return result.ok() ? "redis: unexpected reply to the queue script" : result.error;
    }
    const auto& items = result.reply->items;
    auto entries = [](const RedisReply& list) {
        std::vector<Entry> out;
        for (const auto& item : list.items)
            if (auto e = ReadEntry(item.text)) out.push_back(std::move(*e));
        return out;
    };
    const auto waiting = entries(items[2]);
    const std::string& room = items[0].text;
    if (!room.empty()) {
        const auto members = entries(items[1]);
        {
            std::lock_guard lock(mutex_);
            // Picked players are no longer queued. Tickets of other hubs are not in this map, so
            // erasing them does nothing; their own hubs do it when the 'J' message arrives.
            for (const auto& m : members) queued_.erase(m.ticket);
        }
        // Called with mutex_ free, because OnMessage locks it again for this hub's members.
        Made(room, members);
    }
    // The waiting see the queue fill; the caller tells its own player after its answer.
    const bool waits =
        std::any_of(waiting.begin(), waiting.end(), [&](const Entry& e) { return e.ticket == player.ticket; });
    // Two waiting for a room of 4 give 50. The cap matters because entries with the same player id
    // fill only one place: three entries of one player for a room of 2 count as 2 and give 100,
    // not 150.
    percent = waits ? int(std::min<size_t>(waiting.size(), size_t(size)) * 100 / size_t(size)) : -1;
    Deliver(waiting, player.ticket,
            std::make_shared<const std::vector<uint8_t>>(
                BuildJsonFrame(FrameKind::Event, {{"event", "setup"}, {"percent", percent}})));
    return {};
}

// Tells every hub with a member about the new room. The set makes it one message per hub: members
// on hubs a, a and b cause two, each with the full list.
void SharedLobby::Made(const std::string& room, const std::vector<Entry>& members) {
    json list = json::array();
    // The stored text travels unchanged, so any receiving hub can later remove exactly that entry
    // from the room list.
    for (const auto& m : members) list.push_back(m.text);
    std::set<std::string> hubs;
    for (const auto& m : members) hubs.insert(m.hub);
    const std::string joined = "J" + json{{"room", room}, {"members", list}}.dump();
    for (const auto& hub : hubs) {
        // This hub's own share is handled in place, without a trip through Redis.
        if (hub == tag_) OnMessage(joined);
        else Publish(hub, joined);
    }
}

bool SharedLobby::Dequeue(const std::string& ticket) {
    std::pair<std::string, std::string> queued;
    if (stopping_) return false;
    {
        std::lock_guard lock(mutex_);
        auto it = queued_.find(ticket);
        if (it == queued_.end()) return false;
        queued = it->second;
        queued_.erase(it);
    }
    std::lock_guard lock(commandsMutex_);
    auto removed = commands_->Command({"LREM", queued.first, "1", queued.second});
    // True only if the entry was still in the queue. When a script has already picked the player,
    // LREM removes 0 and the result is false, though queued_ no longer has the ticket; the room is
    // then on its way.
    return removed.ok() && removed.reply->integer > 0;
}

// Clears local records only. A waiting player must go through Dequeue first, which needs the
// queued_ record to find the entry in Redis.
void SharedLobby::Forget(const std::string& ticket) {
    std::lock_guard lock(mutex_);
    players_.erase(ticket);
    queued_.erase(ticket);
}

void SharedLobby::Deliver(const std::vector<Entry>& to, const std::string& except, const Bytes& frame) {
    // Grouped so that each remote hub gets one message naming all its tickets, rather than one
    // copy of the frame per player.
    std::map<std::string, std::vector<std::string>> byHub;
    for (const auto& m : to)
        if (m.ticket != except) byHub[m.hub].push_back(m.ticket);
    for (auto& [hub, tickets] : byHub) {
        if (hub != tag_) {
            Publish(hub, DeliveryPayload(tickets, *frame));
            continue;
        }
        // The shared pointers are gathered under the lock and used after it, which keeps each
        // connection alive during the call and lets it call back into this class.
        std::vector<std::shared_ptr<Connection>> local;
        {
            std::lock_guard lock(mutex_);
            for (const auto& t : tickets) {
                auto it = players_.find(t);
                if (it == players_.end()) continue;
                if (auto c = it->second.connection.lock()) local.push_back(std::move(c));
            }
        }
        for (const auto& c : local) c->Deliver(frame);
    }
}

// Uses the local member list, so a frame costs no read from Redis. A room unknown here drops the
// frame silently.
void SharedLobby::Relay(const std::string& room, const std::string& ticket, const Bytes& frame) {
    std::vector<Entry> members;
    {
        std::lock_guard lock(mutex_);
        auto it = rooms_.find(room);
        if (it == rooms_.end()) return;
        members = it->second;
    }
    Deliver(members, ticket, frame);
}

std::optional<json> SharedLobby::Participants(const std::string& room) {
    RedisResult result;
    {
        std::lock_guard lock(commandsMutex_);
        // Read from Redis rather than rooms_, which loses a member only when this hub itself
        // handled the departure. A key that does not exist reads as an empty list, not as a
        // failure.
        result = commands_->Command({"LRANGE", Key("room:") + room, "0", "-1"});
    }
    if (!result.ok()) return std::nullopt;
    json list = json::array();
    for (const auto& item : result.reply->items)
        if (auto e = ReadEntry(item.text)) list.push_back({{"id", e->id}, {"name", e->name}});
    return list;
}

void SharedLobby::Leave(const std::string& room, const std::string& ticket) {
    // Copied out because LeaveEntry takes mutex_ itself. A second call finds no entry and does
    // nothing.
    std::optional<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        auto it = rooms_.find(room);
        if (it == rooms_.end()) return;
        for (const auto& m : it->second)
            if (m.ticket == ticket) entry = m;
    }
    if (entry) LeaveEntry(room, *entry);
}

// The one way out of a room, shared by a player leaving, a player gone before joining, and the
// watcher clearing a lost hub.
void SharedLobby::LeaveEntry(const std::string& room, const Entry& entry) {
    if (stopping_) return;
    RedisResult result;
    {
        std::lock_guard lock(commandsMutex_);
        result = commands_->Command({"EVAL", kLeave, "1", Key("room:") + room, entry.text});
    }
    {
        // Out of the local list either way; the room goes once no local member is left.
        std::lock_guard lock(mutex_);
        auto it = rooms_.find(room);
        if (it != rooms_.end()) {
            std::erase_if(it->second, [&](const Entry& m) { return m.ticket == entry.ticket; });
            // A member counts as local only while players_ still knows the ticket, so forgotten
            // connections do not keep the room in memory.
            const bool local = std::any_of(it->second.begin(), it->second.end(), [&](const Entry& m) {
                return m.hub == tag_ && players_.count(m.ticket) > 0;
            });
            if (!local) rooms_.erase(it);
        }
    }
    // The script's false arrives as Nil: the entry was already out and whoever removed it has told
    // the others. An empty array means the last member left, and the deliveries below then reach
    // nobody.
    if (!result.ok() || result.reply->kind != RedisReply::Kind::Array) return;
    std::vector<Entry> left;
    for (const auto& item : result.reply->items)
        if (auto e = ReadEntry(item.text)) left.push_back(std::move(*e));
    Deliver(left, {},
            std::make_shared<const std::vector<uint8_t>>(
                BuildJsonFrame(FrameKind::Event, {{"event", "peersdisconnected"}, {"ids", {entry.id}}})));
    Deliver(left, {},
            std::make_shared<const std::vector<uint8_t>>(BuildJsonFrame(
                FrameKind::Event,
                {{"event", "participantleft"}, {"participant", {{"id", entry.id}, {"name", entry.name}}}})));
}

void SharedLobby::OnMessage(const std::string& payload) {
    if (payload.empty()) return;
    if (payload[0] == 'J') {
        const json body = json::parse(payload.begin() + 1, payload.end(), nullptr, false);
        if (!body.is_object() || !body.value("room", json()).is_string() || !body.value("members", json()).is_array())
            return;
        const std::string room = body["room"];
        std::vector<Entry> members;
        for (const auto& text : body["members"])
            if (text.is_string())
                if (auto e = ReadEntry(text.get<std::string>())) members.push_back(std::move(*e));
        json participants = json::array();
        for (const auto& m : members) participants.push_back({{"id", m.id}, {"name", m.name}});
        std::vector<std::shared_ptr<Connection>> local;
        {
            std::lock_guard lock(mutex_);
            // Stored before any JoinShared call, so a frame sent in response already finds the
            // room in Relay.
            rooms_[room] = members;
            for (const auto& m : members) {
                if (m.hub != tag_) continue;
                queued_.erase(m.ticket);
                auto it = players_.find(m.ticket);
                auto c = it == players_.end() ? nullptr : it->second.connection.lock();
                // A null is pushed for a connection that is gone, to keep one slot per member of
                // this hub. With members on hubs a, b, a and tag a, local has two slots, and the
                // second belongs to the third member.
                local.push_back(c);
            }
        }
        size_t i = 0;
        for (const auto& m : members) {
            if (m.hub != tag_) continue;
            // Gone before the room reached it: the others learn it as a departure.
            if (auto& c = local[i++]) c->JoinShared(room, participants);
            else LeaveEntry(room, m);
        }
        return;
    }
    if (payload[0] != 'D' || payload.size() < 3) return;
    // Low byte first, as DeliveryPayload writes it: bytes 0x2C and 0x01 mean 300 tickets.
    const size_t count = uint8_t(payload[1]) | size_t(uint8_t(payload[2])) << 8;
    size_t at = 3;
    std::vector<std::shared_ptr<Connection>> local;
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < count; ++i) {
            // A ticket whose length byte is absent or runs past the end makes the whole message
            // void, before anyone has received anything.
            if (at >= payload.size() || at + 1 + uint8_t(payload[at]) > payload.size()) return;
            const std::string ticket = payload.substr(at + 1, uint8_t(payload[at]));
            at += 1 + ticket.size();
            auto it = players_.find(ticket);
            if (it == players_.end()) continue;
            if (auto c = it->second.connection.lock()) local.push_back(std::move(c));
        }
    }
    // Everything after the last ticket is the frame; its one buffer is shared by all local
    // receivers.
    const auto frame =
        std::make_shared<const std::vector<uint8_t>>(payload.begin() + std::ptrdiff_t(at), payload.end());
    for (const auto& c : local) c->Deliver(frame);
}

// Only queues the message, so callers do not wait for Redis here; the writer thread sends it.
void SharedLobby::Publish(const std::string& hub, std::string payload) {
    {
        std::lock_guard lock(outMutex_);
        out_.emplace_back(Channel(hub), std::move(payload));
    }
    outReady_.notify_one();
}

// The one publishing connection: whatever is queued goes out in order, in one round trip.
void SharedLobby::Write() {
    while (true) {
        std::deque<std::pair<std::string, std::string>> batch;
        {
            std::unique_lock lock(outMutex_);
            outReady_.wait(lock, [&] { return stopping_ || !out_.empty(); });
            // When stopping with messages still queued, the loop sends them first and leaves on
            // the next pass; when halted it leaves at once.
            if (halted_ || (stopping_ && out_.empty())) return;
            // Swapping empties the queue under the lock, and the slow round trip runs without it,
            // so Publish is not held up meanwhile.
            batch.swap(out_);
        }
        std::vector<std::vector<std::string>> commands;
        commands.reserve(batch.size());
        for (auto& [channel, payload] : batch) commands.push_back({"PUBLISH", channel, std::move(payload)});
        // A lost connection loses these: they were relays to a hub Redis no longer reaches either.
        (void)publisher_->Pipeline(commands);
    }
}

void SharedLobby::Listen() {
    while (!stopping_) {
        // The short wait bounds how long Finish may have to wait for this thread to see stopping_.
        // An empty error below means only that nothing came in time.
        auto message = subscriber_->Read(std::chrono::milliseconds(100));
        if (!message.ok()) {
            if (message.error.empty()) continue;
            // Lost: subscribe again after a pause; what came meanwhile is gone.
            std::unique_lock lock(stopMutex_);
            stopped_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopping_.load(); });
            // Command reconnects a dropped connection, and a new connection has no subscriptions.
            // If this fails too, the next Read reports an error and the loop comes back here.
            if (!stopping_) (void)subscriber_->Command({"SUBSCRIBE", Channel(tag_)});
            continue;
        }
        const auto& items = message.reply->items;
        // A published message has three items: the word "message", the channel and the payload.
        // Subscribe confirmations start with another word and are passed over.
        if (items.size() == 3 && items[0].text == "message") OnMessage(items[2].text);
    }
}

// Keeps this hub's key alive, and takes out of rooms the members of hubs whose key is gone.
void SharedLobby::Watch() {
    // A quarter of the key's lifetime: 6000 ms gives a refresh every 1500 ms, so one late refresh
    // does not make the hub look gone.
    const auto period = settings_.presence / 4;
    while (true) {
        {
            std::unique_lock lock(stopMutex_);
            if (stopped_.wait_for(lock, period, [&] { return stopping_.load(); })) return;
        }
        {
            std::lock_guard lock(commandsMutex_);
            (void)commands_->Command(
                {"SET", Key("alive:") + tag_, "1", "PX", std::to_string(settings_.presence.count())});
        }
        // A copy, because LeaveEntry locks mutex_ and changes rooms_ while this list is being
        // walked.
        std::vector<std::pair<std::string, Entry>> remote;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [room, members] : rooms_)
                for (const auto& m : members)
                    if (m.hub != tag_) remote.emplace_back(room, m);
        }
        // Remembers the answer for this round, so a hub with many members here is asked about
        // once.
        std::map<std::string, bool> alive;
        for (const auto& [room, m] : remote) {
            if (!alive.count(m.hub)) {
                std::lock_guard lock(commandsMutex_);
                auto found = commands_->Command({"EXISTS", Key("alive:") + m.hub});
                // Unknown when Redis failed: nobody is dropped on our own trouble.
                alive[m.hub] = !found.ok() || found.reply->integer > 0;
            }
            // Several hubs may find the same loss; the leave script lets just one of them announce
            // it. The entry also leaves the local list, so the next round does not repeat it.
            if (!alive[m.hub]) LeaveEntry(room, m);
        }
    }
}

}  // namespace services::hub
