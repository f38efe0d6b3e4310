/*
 * Serves one client: greets it, reads its frames, answers requests and passes on events. Read
 * gathers bytes, TakeFrames cuts them into frames and OnFrame hands each to OnControl, OnSend or
 * the heartbeat echo; what goes out passes through Deliver into a queue that Write empties one
 * frame at a time. Handlers run on the socket's executor, which must run them one by one, as the
 * fields have no lock. Other connections reach this one through Join and Deliver, which move to
 * that executor first. Broken frames, silence and socket errors lead to CloseNow, which also
 * leaves the queue and the room.
 */
#include "server/hub/Connection.h"

#include <sodium.h>

#include <limits>

#include "server/CatalogueFile.h"
#include "server/hub/Hub.h"
#include "server/hub/Lobby.h"
#include "server/hub/Names.h"

namespace services::hub {

using nlohmann::json;

namespace {

// 2^53 - 1 is the top of the range in which a double holds each whole number exactly, so clients
// that read JSON numbers as doubles see the score unchanged.
constexpr int64_t kMaxScore = (int64_t(1) << 53) - 1;
constexpr size_t kMaxProfiles = 100;
constexpr int kMaxRows = 25;
// Clients sign this text followed by the nonce's hex digits, not its raw bytes. The prefix keeps a
// sign-in signature from passing for one over some other text.
constexpr char kSignedText[] = "vantaro-signin:";

// Hex of exactly `bytes` bytes, or nothing.
std::optional<std::string> FromHex(const json& value, size_t bytes) {
    if (!value.is_string()) return std::nullopt;
    const auto& hex = value.get_ref<const std::string&>();
    if (hex.size() != bytes * 2) return std::nullopt;
    std::string out(bytes, '\0');
    size_t written = 0;
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), bytes, hex.data(), hex.size(), nullptr, &written,
                       nullptr) != 0 ||
        written != bytes)
        return std::nullopt;
    return out;
}

// The value under key when it is a whole number from low to high, both included; a missing key, a
// fraction or even 5.0 gives nothing.
std::optional<int64_t> WholeNumber(const json& request, const char* key, int64_t low, int64_t high) {
    auto it = request.find(key);
    if (it == request.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto v = it->get<uint64_t>();
        // Compared as unsigned first: 18446744073709551615 would turn into -1 in the cast and
        // could pass a range that includes negatives.
        if (v > uint64_t(std::numeric_limits<int64_t>::max()) || int64_t(v) > high || int64_t(v) < low)
            return std::nullopt;
        return int64_t(v);
    }
    if (!it->is_number_integer()) return std::nullopt;
    const auto v = it->get<int64_t>();
    if (v < low || v > high) return std::nullopt;
    return v;
}

// Points into request, so the result is good just as long as request lives; null when the key is
// missing or not text.
const std::string* Text(const json& request, const char* key) {
    auto it = request.find(key);
    return it != request.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

json Failure(std::string error) { return {{"ok", false}, {"error", std::move(error)}}; }

json Participants(const std::vector<Member>& members) {
    json list = json::array();
    for (const auto& m : members) list.push_back({{"id", m.id}, {"name", m.name}});
    return list;
}

std::optional<Span> ReadSpan(const json& request) {
    const std::string* span = Text(request, "span");
    if (!span) return std::nullopt;
    if (*span == "alltime") return Span::AllTime;
    if (*span == "daily") return Span::Daily;
    return std::nullopt;
}

json Rows(const std::vector<BoardRow>& rows) {
    json list = json::array();
    for (const auto& r : rows) list.push_back({{"rank", r.rank}, {"playerId", r.playerId}, {"score", r.score}});
    return list;
}

}  // namespace

// heartbeat_ takes its executor from socket_, so socket_ must stay declared before it. Setting
// lastHeard_ to now gives a new client the full silence limit.
Connection::Connection(Hub& hub, asio::ip::tcp::socket socket)
    : hub_(hub), socket_(std::move(socket)), heartbeat_(socket_.get_executor()),
      lastHeard_(std::chrono::steady_clock::now()) {}

// The connection must already be held by a shared_ptr, since pending handlers keep it alive
// through shared_from_this. The hello is queued before the first read, so it goes out ahead of any
// answer.
void Connection::Start() {
    asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
        uint8_t nonce[32];
        randombytes_buf(nonce, sizeof nonce);
        char hex[sizeof nonce * 2 + 1];
        sodium_bin2hex(hex, sizeof hex, nonce, sizeof nonce);
        self->nonceHex_ = hex;
        self->Event({{"event", "hello"}, {"nonce", self->nonceHex_}, {"protocol", 1}});
        self->ArmHeartbeat();
        self->Read();
    });
}

void Connection::Close() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->CloseNow("hub closing"); });
}

// A second call does nothing. closed_ is set first, so handlers still pending stop at their check
// and frames sent here from now on are dropped. The hub forgets the connection last, once it is
// out of the queue and the room.
void Connection::CloseNow(const char* /*why*/) {
    if (closed_) return;
    closed_ = true;
    asio::error_code ignored;
    heartbeat_.cancel();
    socket_.shutdown(asio::socket_base::shutdown_both, ignored);
    socket_.close(ignored);
    Dequeue();
    LeaveRoom();
    if (auto* shared = hub_.Shared()) shared->Forget(ticket_);
    out_.clear();
    hub_.Forget(this);
}

// With a limit of 30 s and a read at 20 s, the timer set for 30 s fires, finds 10 s of silence and
// is set again for 50 s. The cancel in CloseNow arrives as an error and ends the chain.
void Connection::ArmHeartbeat() {
    heartbeat_.expires_at(lastHeard_ + hub_.Settings().silenceLimit);
    heartbeat_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        if (ec || self->closed_) return;
        // Frames only move the time last heard; the timer looks at it when it fires.
        if (std::chrono::steady_clock::now() - self->lastHeard_ >= self->hub_.Settings().silenceLimit)
            self->CloseNow("silent");
        else self->ArmHeartbeat();
    });
}

void Connection::Read() {
    // Room for the frame under way, or a small read's worth: one read takes in whatever has
    // come, often several frames, and the buffer of an idle connection stays small.
    size_t wanted = kReadChunk;
    // TakeFrames has removed the whole frames, so what is left is short of one and the subtraction
    // cannot go below zero.
    if (used_ >= kHeaderBytes) {
        if (const auto length = ReadLength(std::span(in_).first<kHeaderBytes>()))
            wanted = std::max<size_t>(wanted, kHeaderBytes + *length - used_);
    }
    if (in_.size() < used_ + wanted) in_.resize(used_ + wanted);
    socket_.async_read_some(asio::buffer(in_.data() + used_, in_.size() - used_),
                            [self = shared_from_this()](const asio::error_code& ec, size_t n) {
                                if (ec || self->closed_) return self->CloseNow("read failed");
                                self->used_ += n;
                                self->lastHeard_ = std::chrono::steady_clock::now();
                                self->TakeFrames();
                                // The next read waits until these frames are handled, so a client
                                // that sends faster than that is held back by TCP.
                                if (!self->closed_) self->Read();
                            });
}

// Handles each whole frame in the buffer and keeps the rest for the next read. OnFrame can close
// the connection, so closed_ is checked before each frame and again before the buffer is tidied.
void Connection::TakeFrames() {
    size_t start = 0;
    while (!closed_) {
        FrameRead read = ReadFrame(std::span(in_).subspan(start, used_ - start));
        if (read.status == FrameRead::Status::Refused) return CloseNow("bad frame");
        if (read.status == FrameRead::Status::NeedMore) break;
        start += read.consumed;
        OnFrame(read.frame.kind, std::move(read.frame.body));
    }
    if (closed_) return;
    // The unfinished tail moves to the front, where Read adds to it: with 100 bytes used and 80
    // taken, bytes 80 to 99 move to 0 to 19 and used_ becomes 20.
    std::copy(in_.begin() + std::ptrdiff_t(start), in_.begin() + std::ptrdiff_t(used_), in_.begin());
    used_ -= start;
    // A large frame's room goes back once it is handled.
    if (used_ == 0 && in_.size() > 4 * kReadChunk) {
        in_.clear();
        in_.shrink_to_fit();
    }
}

void Connection::OnFrame(FrameKind kind, std::vector<uint8_t> body) {
    // Before sign-in a client can send control frames alone; OnControl narrows that to register
    // and signin.
    if (!signedIn_ && kind != FrameKind::Control) return CloseNow("frame before sign-in");
    switch (kind) {
        case FrameKind::Control: {
            std::string reason;
            auto request = ReadJsonObject(body, reason);
            // The answer carries the request's id, so a request without one cannot be answered and
            // the connection ends.
            if (!request || !request->contains("op") || !(*request)["op"].is_string() || !request->contains("id") ||
                !(*request)["id"].is_number_integer())
                return CloseNow("malformed control");
            return OnControl(*request);
        }
        case FrameKind::Send: return OnSend(body);
        case FrameKind::Heartbeat:
            if (!body.empty()) return CloseNow("heartbeat with a body");
            return Deliver(std::make_shared<const std::vector<uint8_t>>(BuildFrame(FrameKind::Heartbeat, {})));
        default: return CloseNow("kind the hub does not take");
    }
}

void Connection::OnSend(const std::vector<uint8_t>& message) {
    if (!InRoom()) return CloseNow("send outside a room");
    auto relayBody = BuildRelayBody(playerId_, message);
    auto frame = BuildFrame(FrameKind::Relay, relayBody);
    // The relay body adds the sender's id, so a message that fitted on the way in can be too large
    // to go out; BuildFrame then gives an empty frame.
    if (frame.empty()) return CloseNow("relay over the cap");
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(frame));
    if (auto* shared = hub_.Shared()) return shared->Relay(sharedRoom_, ticket_, bytes);
    for (const auto& member : room_->Members())
        if (member.connection.get() != this) member.connection->Deliver(bytes);
}

// Most branches fill answer, and the id is added at the end. A successful QuickMatch and leave
// send their answer themselves, as events must follow it; QuickMatch marks that by returning null.
void Connection::OnControl(const json& request) {
    const auto& op = request["op"].get_ref<const std::string&>();
    json answer;
    if (op == "register" || op == "signin") answer = SignIn(request, op == "register");
    else if (!signedIn_) answer = Failure("not signed in");
    else if (op == "setname") {
        const std::string* name = Text(request, "name");
        if (!name) answer = Failure("name is not text");
        else {
            std::string clean = CleanName(*name, playerId_);
            auto set = hub_.Store().SetName(playerId_, clean);
            if (!set.ok()) answer = Failure(set.error);
            else {
                name_ = clean;
                answer = {{"ok", true}, {"name", name_}};
            }
        }
    } else if (op == "quickmatch") answer = QuickMatch(request);
    else if (op == "leave") {
        // Both facts are noted before LeaveRoom clears the room, as leftroom is sent just to a
        // client that was waiting or in a room; others get the plain answer.
        const bool wasQueued = Dequeue();
        const bool inRoom = InRoom();
        LeaveRoom();
        answer = {{"ok", true}};
        answer["id"] = request["id"];
        Answer(answer);
        if (wasQueued || inRoom) Event({{"event", "leftroom"}});
        return;
    } else if (op == "participants" && hub_.Shared()) {
        auto list = sharedRoom_.empty() ? json::array() : hub_.Shared()->Participants(sharedRoom_);
        answer = list ? json{{"ok", true}, {"participants", *list}} : Failure("the shared lobby did not answer");
    } else if (op == "participants") {
        answer = {{"ok", true}, {"participants", room_ ? Participants(room_->Members()) : json::array()}};
    } else answer = Scores(op, request);
    if (answer.is_null()) return;  // answered already
    answer["id"] = request["id"];
    Answer(answer);
}

// Proves that the client holds the private key: it signs this connection's nonce, which is checked
// against the key it sends when registering or the stored key when signing in. The fields are set
// at the very end, so a refused attempt leaves the connection not signed in and the client can try
// again.
json Connection::SignIn(const json& request, bool registering) {
    if (signedIn_) return Failure("already signed in");
    const auto signature = FromHex(request.value("signature", json()), crypto_sign_BYTES);
    if (!signature) return Failure("signature is not 128 hex digits");
    const std::string signedText = kSignedText + nonceHex_;
    std::string publicKey, playerId, name;
    if (registering) {
        auto key = FromHex(request.value("publicKey", json()), crypto_sign_PUBLICKEYBYTES);
        if (!key) return Failure("publicKey is not 64 hex digits");
        publicKey = *key;
    } else {
        const std::string* id = Text(request, "playerId");
        if (!id) return Failure("playerId is not text");
        auto key = hub_.Store().PublicKey(*id);
        // The size must be right before the check below, which reads a fixed 32 bytes from the
        // key.
        if (!key.ok() || key.value->size() != crypto_sign_PUBLICKEYBYTES) return Failure("unknown player");
        publicKey = *key.value;
        playerId = *id;
    }
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                    reinterpret_cast<const unsigned char*>(signedText.data()), signedText.size(),
                                    reinterpret_cast<const unsigned char*>(publicKey.data())) != 0)
        return Failure("wrong signature");
    if (registering) {
        const std::string* given = Text(request, "name");
        name = CleanName(given ? *given : std::string(), {});
        auto made = hub_.Store().RegisterPlayer(publicKey, name);
        if (!made.ok()) return Failure(made.error);
        playerId = *made.value;
        // The default name is made from the player id, which is known once RegisterPlayer returns,
        // so a player with no usable name is stored first and named in a second step.
        if (name.empty()) {
            name = CleanName({}, playerId);
            auto set = hub_.Store().SetName(playerId, name);
            if (!set.ok()) return Failure(set.error);
        }
    } else {
        auto profiles = hub_.Store().Profiles({playerId});
        if (!profiles.ok() || profiles.value->empty())
            return Failure(profiles.ok() ? "unknown player" : profiles.error);
        name = profiles.value->front().name;
        if (name.empty()) name = CleanName({}, playerId);
    }
    if (playerId.empty() || playerId.size() > 255) return Failure("the store made an unusable player id");
    signedIn_ = true;
    playerId_ = playerId;
    name_ = name;
    return {{"ok", true}, {"playerId", playerId_}, {"name", name_}};
}

// Puts the player in the queue for a variant and room size, in the shared lobby when there is one
// and in the hub's own rooms otherwise. On success both ways send the answer here, ahead of the
// events, and return null.
json Connection::QuickMatch(const json& request) {
    if (InRoom()) return Failure("already in a room");
    const auto variant =
        WholeNumber(request, "variant", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    const auto low = WholeNumber(request, "minOpponents", 1, 7);
    const auto high = WholeNumber(request, "maxOpponents", 1, 7);
    if (!variant || !low || !high || *low > *high) return Failure("variant and 1 <= minOpponents <= maxOpponents <= 7");
    // maxOpponents leaves out the player: 3 opponents make a room of 4.
    const int size = int(*high) + 1;
    if (auto* shared = hub_.Shared()) {
        // A repeated request first gives up its old place, so one ticket does not stand in the
        // queue twice.
        Dequeue();
        if (ticket_.empty()) ticket_ = hub_.NextTicket();
        // Queued before the answer, so answers come in queue order; a room made now reaches
        // this connection after it, through its strand.
        int percent = 0;
        if (auto error =
                shared->Enqueue({weak_from_this(), ticket_, playerId_, name_}, int32_t(*variant), size, percent);
            !error.empty())
            return Failure(error);
        // A negative percent leaves the player not marked as waiting, and no setup event follows.
        queued_ = percent >= 0;
        json answer = {{"ok", true}};
        answer["id"] = request["id"];
        Answer(answer);
        if (queued_) Event({{"event", "setup"}, {"percent", percent}});
        return nullptr;
    }
    auto joined = hub_.Rooms().Enqueue({shared_from_this(), playerId_, name_}, int32_t(*variant), size);
    queued_ = !joined.room;
    json answer = {{"ok", true}};
    answer["id"] = request["id"];
    Answer(answer);
    // The waiting see the queue fill; a room made now starts at once.
    const int percent = int(std::min<size_t>(joined.waiting.size(), size_t(size)) * 100 / size_t(size));
    const auto setup = std::make_shared<const std::vector<uint8_t>>(
        BuildJsonFrame(FrameKind::Event, {{"event", "setup"}, {"percent", percent}}));
    for (const auto& m : joined.waiting) m.connection->Deliver(setup);
    // Join posts to each member's executor, this one included, so roomconnected follows the answer
    // sent above.
    if (joined.room)
        for (const auto& m : joined.room->Members()) m.connection->Join(joined.room);
    return nullptr;
}

void Connection::Join(std::shared_ptr<Room> room) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), room = std::move(room)] {
        self->queued_ = false;
        self->room_ = room;
        // Gone before the room reached it: the others learn it as a departure.
        if (self->closed_) return self->LeaveRoom();
        self->Event({{"event", "setup"}, {"percent", 100}});
        self->Event({{"event", "roomconnected"},
                     {"success", true},
                     {"room", room->Id()},
                     {"participants", Participants(room->Members())}});
    });
}

// Like Join, but for a room kept in the shared lobby: there is no Room object here, so its id and
// participants come with the call.
void Connection::JoinShared(std::string room, json participants) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), room = std::move(room),
                                        participants = std::move(participants)] {
        self->queued_ = false;
        self->sharedRoom_ = room;
        if (self->closed_) return self->LeaveRoom();
        self->Event({{"event", "setup"}, {"percent", 100}});
        self->Event({{"event", "roomconnected"}, {"success", true}, {"room", room}, {"participants", participants}});
    });
}

bool Connection::InRoom() const { return room_ != nullptr || !sharedRoom_.empty(); }

bool Connection::Dequeue() {
    const bool was = queued_;
    queued_ = false;
    // The lobby is asked first: with was in front, || would skip the call and leave the ticket
    // queued.
    if (auto* shared = hub_.Shared()) return shared->Dequeue(ticket_) || was;
    return hub_.Rooms().Dequeue(this);
}

// Does nothing outside a room, so CloseNow can call it in any state. For a shared room the lobby
// is told and nothing is sent from here; for a local one the members left behind get both events.
void Connection::LeaveRoom() {
    if (auto* shared = hub_.Shared(); shared && !sharedRoom_.empty()) {
        shared->Leave(sharedRoom_, ticket_);
        sharedRoom_.clear();
        return;
    }
    if (!room_) return;
    bool wasIn = false;
    auto left = room_->Remove(this, wasIn);
    room_.reset();
    if (!wasIn) return;
    const auto gone = std::make_shared<const std::vector<uint8_t>>(
        BuildJsonFrame(FrameKind::Event, {{"event", "peersdisconnected"}, {"ids", {playerId_}}}));
    const auto leftFrame = std::make_shared<const std::vector<uint8_t>>(BuildJsonFrame(
        FrameKind::Event, {{"event", "participantleft"}, {"participant", {{"id", playerId_}, {"name", name_}}}}));
    for (const auto& m : left) {
        m.connection->Deliver(gone);
        m.connection->Deliver(leftFrame);
    }
}

// Handles the ops OnControl does not take itself. Input is checked here before the store is
// called, and a refused request gets a failure answer while the connection stays open.
json Connection::Scores(const std::string& op, const json& request) {
    auto& store = hub_.Store();
    // The hub's clock decides which day a daily score belongs to; the client's plays no part.
    const auto now = hub_.Now();
    auto board = [&]() -> const std::string* {
        const std::string* id = Text(request, "board");
        return id && HasEntry(store.Boards(), *id) ? id : nullptr;
    };
    if (op == "reportscore") {
        const std::string* id = board();
        if (!id) return Failure("unknown board");
        // Scores start at 0, which leaves negatives free: the memory store uses a daily of -1 for
        // none yet.
        const auto score = WholeNumber(request, "score", 0, kMaxScore);
        if (!score) return Failure("score is not a whole number from 0 to 2^53-1");
        auto done = store.ReportScore(*id, playerId_, *score, now);
        return done.ok() ? json{{"ok", true}} : Failure(done.error);
    }
    if (op == "loadscores") {
        const std::string* id = board();
        if (!id) return Failure("unknown board");
        const std::string* start = Text(request, "start");
        const auto rows = WholeNumber(request, "rows", 1, kMaxRows);
        const auto span = ReadSpan(request);
        if (!start || (*start != "top" && *start != "centred") || !rows || !span)
            return Failure("start top|centred, rows 1 to 25 and span alltime|daily");
        auto found = *start == "top" ? store.Top(*id, *span, int(*rows), now)
                                     : store.Centred(*id, *span, playerId_, int(*rows), now);
        return found.ok() ? json{{"ok", true}, {"scores", Rows(*found.value)}} : Failure(found.error);
    }
    if (op == "playerscore") {
        const std::string* id = board();
        if (!id) return Failure("unknown board");
        const std::string* player = Text(request, "playerId");
        const auto span = ReadSpan(request);
        if (!player || !span) return Failure("playerId and span alltime|daily");
        auto row = store.PlayerRow(*id, *span, *player, now);
        if (row.ok()) return {{"ok", true}, {"score", row.value->score}, {"rank", row.value->rank}};
        // No value and no error text means the player has no score in this span, which is an
        // answer and not a failure.
        if (row.error.empty()) return {{"ok", true}, {"score", nullptr}};
        return Failure(row.error);
    }
    if (op == "profiles") {
        auto it = request.find("ids");
        if (it == request.end() || !it->is_array() || it->size() > kMaxProfiles) return Failure("ids: up to 100 texts");
        std::vector<std::string> ids;
        for (const auto& id : *it) {
            if (!id.is_string()) return Failure("ids: up to 100 texts");
            ids.push_back(id.get<std::string>());
        }
        auto found = store.Profiles(ids);
        if (!found.ok()) return Failure(found.error);
        json list = json::array();
        for (const auto& p : *found.value) list.push_back({{"id", p.id}, {"name", p.name}});
        return {{"ok", true}, {"profiles", std::move(list)}};
    }
    if (op == "reportprogress") {
        const std::string* id = Text(request, "achievement");
        if (!id || !HasEntry(store.AchievementCatalogue(), *id)) return Failure("unknown achievement");
        auto it = request.find("progress");
        if (it == request.end() || !it->is_number() || it->get<double>() < 0 || it->get<double>() > 100)
            return Failure("progress is not a number from 0 to 100");
        auto done = store.ReportProgress(*id, playerId_, it->get<double>());
        return done.ok() ? json{{"ok", true}, {"unlocked", *done.value}} : Failure(done.error);
    }
    if (op == "achievements") {
        auto found = store.Achievements(playerId_);
        if (!found.ok()) return Failure(found.error);
        json list = json::array();
        for (const auto& a : *found.value)
            list.push_back({{"id", a.id}, {"name", a.name}, {"progress", a.progress}, {"unlocked", a.unlocked}});
        return {{"ok", true}, {"achievements", std::move(list)}};
    }
    if (op == "catalogue") {
        auto entries = [](const std::vector<CatalogueEntry>& list) {
            json out = json::array();
            for (const auto& e : list) out.push_back({{"id", e.id}, {"name", e.name}});
            return out;
        };
        return {
            {"ok", true}, {"boards", entries(store.Boards())}, {"achievements", entries(store.AchievementCatalogue())}};
    }
    return Failure("unknown op");
}

void Connection::Answer(const json& answer) {
    Deliver(std::make_shared<const std::vector<uint8_t>>(BuildJsonFrame(FrameKind::Answer, answer)));
}

void Connection::Event(const json& event) {
    Deliver(std::make_shared<const std::vector<uint8_t>>(BuildJsonFrame(FrameKind::Event, event)));
}

// Can be called from another connection's handler: dispatch runs at once when already on this
// executor and is queued otherwise. Frames go out in the order they reach the queue.
void Connection::Deliver(Bytes frame) {
    if (frame->empty()) return;  // nothing the builder would frame
    asio::dispatch(socket_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
        if (self->closed_) return;
        self->outBytes_ += frame->size();
        self->out_.push_back(std::move(frame));
        // outBytes_ counts the frame being written too. With a limit of 1000 and 900 unsent, a
        // frame of 200 makes 1100 and ends the connection, so a slow reader cannot make the queue
        // grow without end.
        if (self->outBytes_ > self->hub_.Settings().maxQueuedBytes) return self->CloseNow("reader too slow");
        // Two writes at once could mix their bytes on the stream, so a running write picks up the
        // new frame when it ends.
        if (!self->writing_) self->Write();
    });
}

// The frame stays at the front of out_ until its write is done, which keeps its bytes alive.
void Connection::Write() {
    writing_ = true;
    asio::async_write(socket_, asio::buffer(*out_.front()),
                      [self = shared_from_this()](const asio::error_code& ec, size_t) {
                          // Checked before out_ is used, as CloseNow has emptied it.
                          if (self->closed_) return;
                          if (ec) return self->CloseNow("write failed");
                          self->outBytes_ -= self->out_.front()->size();
                          self->out_.pop_front();
                          self->writing_ = false;
                          if (!self->out_.empty()) self->Write();
                      });
}

}  // namespace services::hub
