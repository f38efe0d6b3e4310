/*
 * Carries the game-services calls over one connection to a hub, with Pump as the engine: it takes
 * what arrived, checks deadlines, retries a lost connection and runs queued callbacks. Answers
 * find their callback by id in pending_; events drive the sign-in and the room; relayed messages
 * go to the room listener. A connection goes from Connecting through AwaitingHello and SigningIn
 * to SignedIn, and after a loss waits in Waiting. Requests from the game leave only when signed
 * in; otherwise their callback gets a null answer through later_. Pump therefore has to be called
 * regularly, or no callback arrives.
 */
#include "platform/gameservices/GameServicesClient.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/Debug.h"

namespace {
// Keys of the installation's secrets; the secret key never reaches the log.
constexpr const char* kKeyPref = "gsSigningKey";
constexpr const char* kIdPref = "gsPlayerId";
constexpr const char* kNamePref = "gsPlayerName";
// The hub keeps scores exact as doubles.
constexpr int64_t kMaxScore = (int64_t(1) << 53) - 1;

// sodium_bin2hex also writes a terminating zero, so the buffer has one char more than the digits
// and drops it afterwards.
std::string Hex(const unsigned char* bytes, size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

// Accepts exactly size bytes of hex with no separators. The length is compared first, so an empty
// stored value fails at once; out may be partly written on failure.
bool FromHex(const std::string& hex, unsigned char* out, size_t size) {
    size_t written = 0;
    return hex.size() == size * 2 &&
           sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &written, nullptr) == 0 && written == size;
}

// The prefix is signed together with the nonce, so the signature never covers the hub's bare text
// alone, and a new nonce needs a new signature.
std::string Signature(const unsigned char* secretKey, const std::string& nonce) {
    std::string message = "vantaro-signin:" + nonce;
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secretKey);
    return Hex(signature, sizeof signature);
}

// Checks the form only: 64 hex digits, which is 32 bytes.
bool IsHexNonce(const std::string& nonce) {
    return nonce.size() == 64 && std::all_of(nonce.begin(), nonce.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// A missing key and a value that is not a string both come back empty, so callers test only for
// empty.
std::string Text(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Null stands for a request that got no answer. Only a boolean true counts: "ok": 1 is a failure.
bool Ok(const Json* answer) {
    if (!answer) return false;
    auto it = answer->find("ok");
    return it != answer->end() && it->is_boolean() && it->get<bool>();
}
}  // namespace

GameServicesClient::GameServicesClient(GameServicesClientOptions options) : options_(std::move(options)) {
    // A bad address does not stop construction; the result is kept, and Connect fails the sign-in
    // because of it.
    addressValid_ = SplitHostPort(options_.hubAddress, host_, port_);
    if (!addressValid_) Debug::LogError("game services: hubAddress \"" + options_.hubAddress + "\" is not HOST:PORT");
    if (sodium_init() < 0) Debug::LogError("game services: libsodium does not start");
    if (!options_.readSecret) options_.readSecret = [](const std::string&) { return std::string(); };
    if (!options_.writeSecret) options_.writeSecret = [](const std::string&, const std::string&) { return false; };
}

GameServicesClient::~GameServicesClient() = default;

// The slot owns the client, so the returned reference holds only until the next Install.
// Connecting starts here, without waiting for Authenticate.
GameServicesClient& GameServicesClient::Install(GameServicesClientOptions options) {
    auto client = std::make_unique<GameServicesClient>(std::move(options));
    GameServicesClient& ref = *client;
    GameServices::Install(std::move(client));
    ref.Connect();
    return ref;
}

GameServicesClient* GameServicesClient::Installed() {
    return dynamic_cast<GameServicesClient*>(&GameServices::Current());
}

// In the other states a connection is already being made or in use, and a second Open would
// replace link_ under it.
void GameServicesClient::Connect() {
    if (state_ != State::Idle && state_ != State::Waiting && state_ != State::SignedOut) return;
    if (!addressValid_) {
        SignInFailed("no valid hub address");
        return;
    }
    state_ = State::Connecting;
    link_ = connection_.Open(host_, port_, options_.connectTimeout);
}

void GameServicesClient::Pump() {
    for (auto& item : connection_.Take()) {
        // OnClosed can open a new connection in the middle of this batch, which changes link_;
        // items of the old one that follow are then skipped too.
        if (item.link != link_) continue;  // an earlier connection's leftovers
        switch (item.type) {
            case HubConnection::Inbound::Type::Opened: OnOpened(); break;
            case HubConnection::Inbound::Type::Frame: OnFrame(item.frame); break;
            case HubConnection::Inbound::Type::Closed: OnClosed(item.error); break;
        }
    }
    auto now = Clock::now();
    // One overdue request is enough to give up on the whole connection, not just on that request.
    bool late =
        std::any_of(pending_.begin(), pending_.end(), [now](const auto& p) { return p.second.deadline <= now; });
    if (late) {
        // A hub that stops answering is as good as gone: drop the connection and start over.
        Debug::LogWarning("game services: the hub did not answer in time");
        // Emptying pending_ also keeps the next Pump from finding the same overdue requests again.
        FailPending();
        connection_.Close();
    }
    if (state_ == State::Waiting && now >= retryAt_) Connect();
    while (!later_.empty()) {
        // Taken off the queue before it runs, because the work may call Later itself. Such new
        // work runs in this same loop, so a callback must not queue itself again without end.
        auto work = std::move(later_.front());
        later_.pop_front();
        work();
    }
}

// Puts a callback off to Pump, so the game never hears the result before the call that asked for
// it has returned.
void GameServicesClient::Later(std::function<void()> work) { later_.push_back(std::move(work)); }

// The hub speaks first: nothing is sent until its "hello" event brings the nonce to sign.
void GameServicesClient::OnOpened() { state_ = State::AwaitingHello; }

void GameServicesClient::OnFrame(const hubwire::Frame& frame) {
    using hubwire::Kind;
    if (frame.kind == Kind::Heartbeat) return;
    if (frame.kind == Kind::Relay) {
        auto relay = hubwire::ReadRelay(frame.body);
        if (!relay) {
            Debug::LogWarning("game services: a relayed message without a sender; closing");
            connection_.Close();
            return;
        }
        OnRelay(*relay);
        return;
    }
    // Control and Send are the kinds this side writes; from the hub, besides heartbeats and
    // relays, only answers and events are accepted.
    if (frame.kind != Kind::Answer && frame.kind != Kind::Event) {
        Debug::LogWarning("game services: the hub sent a frame of a game's kind; closing");
        connection_.Close();
        return;
    }
    std::string error;
    auto body = hubwire::ReadObject(frame.body, error);
    if (!body) {
        Debug::LogWarning("game services: unreadable frame from the hub (" + error + "); closing");
        connection_.Close();
        return;
    }
    if (frame.kind == Kind::Answer) OnAnswer(*body);
    else OnEvent(*body);
}

void GameServicesClient::OnAnswer(const Json& answer) {
    auto id = answer.find("id");
    if (id == answer.end() || !id->is_number_integer()) return;
    auto it = pending_.find(id->get<int64_t>());
    // The id may be gone already, as FailPending clears the table; such an answer is dropped.
    if (it == pending_.end()) return;
    // The entry is removed before the callback runs, since the callback can send requests of its
    // own, as SignedIn does for the name, or lead to FailPending, which would otherwise call it a
    // second time.
    Answered answered = std::move(it->second.answered);
    pending_.erase(it);
    if (answered) answered(&answer);
}

void GameServicesClient::OnEvent(const Json& event) {
    std::string name = Text(event, "event");
    if (name == "hello") {
        // A greeting counts once per connection; a repeated one must not start a second sign-in.
        if (state_ != State::AwaitingHello) return;
        std::string nonce = Text(event, "nonce");
        if (!IsHexNonce(nonce)) {
            Debug::LogWarning("game services: the hub's greeting has no usable nonce; closing");
            connection_.Close();
            return;
        }
        SignInWith(nonce);
        return;
    }
    if (name == "setup") {
        auto percent = event.find("percent");
        if (searching_ && percent != event.end() && percent->is_number())
            Deliver([p = std::clamp(percent->get<double>(), 0.0, 100.0)](RoomListener& l) {
                l.OnRoomSetupProgress(float(p));
            });
    } else if (name == "roomconnected") {
        // The search may have ended meanwhile, through a failed request or a lost hub, and its
        // listener has then been told already.
        if (!searching_) return;
        searching_ = false;
        auto success = event.find("success");
        bool ok = success != event.end() && success->is_boolean() && success->get<bool>();
        std::vector<RoomParticipant> list;
        if (auto it = event.find("participants"); ok && it != event.end() && it->is_array())
            for (const auto& p : *it)
                if (p.is_object() && !Text(p, "id").empty()) list.push_back({Text(p, "id"), Text(p, "name")});
        // A room needs the player and at least one other: a "success" listing one usable
        // participant is reported as a failure.
        if (ok && list.size() < 2) ok = false;
        if (!ok) return Deliver([](RoomListener& l) { l.OnRoomConnected(false); });
        // Set before the events go out, so a listener that asks for the participants or for itself
        // inside its callback already sees the new room.
        inRoom_ = true;
        participants_ = std::move(list);
        std::vector<std::string> others;
        for (const auto& p : participants_)
            if (p.participantId != playerId_) others.push_back(p.participantId);
        // The peers are announced before the room itself. These are two deliveries, so a
        // successful connection adds two to the trace's handled count.
        Deliver([others](RoomListener& l) { l.OnPeersConnected(others); });
        Deliver([](RoomListener& l) { l.OnRoomConnected(true); });
    } else if (name == "peersdisconnected") {
        auto ids = event.find("ids");
        if (!inRoom_ || ids == event.end() || !ids->is_array()) return;
        std::vector<std::string> gone;
        for (const auto& id : *ids)
            if (id.is_string()) gone.push_back(id.get<std::string>());
        // The list shrinks before the listener is told. With two players and one gone, one
        // remains, and SendReliableMessageToAll then stops sending.
        std::erase_if(participants_, [&](const RoomParticipant& p) {
            return std::find(gone.begin(), gone.end(), p.participantId) != gone.end();
        });
        Deliver([gone](RoomListener& l) { l.OnPeersDisconnected(gone); });
    } else if (name == "participantleft") {
        // A room-setup event: once the room is up, a departure is told by peersdisconnected
        // alone, or the match would be called off for the player still playing it.
        auto who = event.find("participant");
        if (!searching_ || who == event.end() || !who->is_object()) return;
        RoomParticipant p{Text(*who, "id"), Text(*who, "name")};
        Deliver([p](RoomListener& l) { l.OnParticipantLeft(p); });
    } else if (name == "leftroom") {
        // Remembered before the flags are cleared, so a second "leftroom" tells the listener
        // nothing. Clearing comes before the event, so a new search begun inside OnLeftRoom is not
        // wiped.
        bool had = inRoom_ || searching_;
        inRoom_ = searching_ = false;
        participants_.clear();
        if (had) Deliver([](RoomListener& l) { l.OnLeftRoom(); });
    }
}

void GameServicesClient::OnRelay(const hubwire::Relay& relay) {
    // Outside a room a relay is neither traced nor delivered.
    if (!inRoom_) return;
    roomTrace().Received(relay.sender, relay.message);
    Deliver([&relay](RoomListener& l) { l.OnRealTimeMessageReceived(true, relay.sender, relay.message); });
}

// Calls the listener at once, so events may capture by reference. The handled count rises after
// the listener returns, and also when no listener is set.
void GameServicesClient::Deliver(const std::function<void(RoomListener&)>& event) {
    if (listener_) event(*listener_);
    roomTrace().Handled();
}

// An empty list is no event: the listener is not called and the handled count stays.
void GameServicesClient::OthersLeft(const std::vector<RoomParticipant>& gone) {
    if (gone.empty()) return;
    std::vector<std::string> ids;
    ids.reserve(gone.size());
    for (const auto& p : gone) ids.push_back(p.participantId);
    Deliver([ids](RoomListener& l) { l.OnPeersDisconnected(ids); });
}

// Answers the nonce with "signin" when a whole key and an id are stored, and with "register"
// otherwise. The outcome comes back through SignedIn or SignInFailed.
void GameServicesClient::SignInWith(const std::string& nonce) {
    state_ = State::SigningIn;
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    std::string storedKey = options_.readSecret(kKeyPref);
    std::string storedId = options_.readSecret(kIdPref);
    Json request;
    if (FromHex(storedKey, secretKey, sizeof secretKey) && !storedId.empty()) {
        request = {{"op", "signin"}, {"playerId", storedId}, {"signature", Signature(secretKey, nonce)}};
    } else {
        // The first start of this installation: a new key pair, kept before the hub hears of it
        // so a lost answer costs only a second registration of the same key.
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        crypto_sign_keypair(publicKey, secretKey);
        if (!options_.writeSecret(kKeyPref, Hex(secretKey, sizeof secretKey)))
            Debug::LogWarning("game services: the signing key could not be stored");
        // The name is the one already known, then the one from the options, then the stored one,
        // and last a made-up one: randombytes_uniform(9000) gives 0 to 8999, hence "Player 1000"
        // to "Player 9999".
        if (name_.empty()) name_ = options_.playerName;
        if (name_.empty()) name_ = options_.readSecret(kNamePref);
        if (name_.empty()) name_ = "Player " + std::to_string(1000 + randombytes_uniform(9000));
        request = {{"op", "register"},
                   {"publicKey", Hex(publicKey, sizeof publicKey)},
                   {"signature", Signature(secretKey, nonce)},
                   {"name", name_}};
    }
    // Comes after both branches have signed. Unlike a plain memset on a buffer no longer read,
    // sodium_memzero is not optimised away.
    sodium_memzero(secretKey, sizeof secretKey);
    // Goes straight to SendControl, because Request refuses everything until the state is
    // SignedIn.
    SendControl(request, [this](const Json* answer) {
        if (Ok(answer)) SignedIn(*answer);
        else SignInFailed(answer ? Text(*answer, "error") : "no answer");
    });
}

void GameServicesClient::SignedIn(const Json& answer) {
    std::string id = Text(answer, "playerId");
    if (id.empty()) return SignInFailed("the hub named no player");
    playerId_ = id;
    std::string hubName = Text(answer, "name");
    // The name from the options wins over the stored one, and the hub's own is the last resort.
    // With "Ann" stored and "Player 4321" from the hub, "setname" asks for "Ann", while name_
    // stays "Player 4321" until the hub agrees.
    std::string wanted = !options_.playerName.empty() ? options_.playerName : options_.readSecret(kNamePref);
    if (wanted.empty()) wanted = hubName;
    name_ = hubName;
    // The wanted name is stored, not the hub's, so if "setname" gets no answer the next sign-in
    // sees the difference and asks again.
    if (!options_.writeSecret(kIdPref, playerId_) || !options_.writeSecret(kNamePref, wanted))
        Debug::LogWarning("game services: the player's id could not be stored");
    state_ = State::SignedIn;
    // The next loss starts again from the first, shortest pause.
    retryPause_ = std::chrono::milliseconds(0);
    connection_.StartHeartbeats();
    if (!wanted.empty() && wanted != hubName)
        SendControl({{"op", "setname"}, {"name", wanted}}, [this](const Json* a) {
            if (Ok(a) && !Text(*a, "name").empty()) name_ = Text(*a, "name");
        });
    FinishAuthentication(true);
}

void GameServicesClient::SignInFailed(const std::string& why) {
    Debug::Log("game services: sign-in failed (" + why + ")");
    FinishAuthentication(false);
    // The connection stays usable for another try, but a fresh one brings a fresh nonce.
    connection_.Close();
}

void GameServicesClient::FinishAuthentication(bool success) {
    // The list is emptied first, so each waiter is answered once, even if several tries end one
    // after another.
    for (auto& done : std::exchange(authWaiters_, {}))
        if (done) Later([done, success] { done(success); });
}

void GameServicesClient::OnClosed(const std::string& why) {
    // Both are read before the callbacks below run, as a listener may change state_, for example
    // by calling SignOut.
    bool wasSignedIn = state_ == State::SignedIn;
    bool neverOpened = state_ == State::Connecting;
    FailPending();
    // Without the hub the others are as good as gone: the player plays the match on alone.
    if (searching_) {
        // A quickmatch still waiting for its answer was failed by FailPending just above, which
        // cleared searching_ too; the listener therefore hears the failure once.
        searching_ = false;
        Deliver([](RoomListener& l) { l.OnRoomConnected(false); });
    }
    if (inRoom_) {
        std::vector<RoomParticipant> gone;
        for (const auto& p : participants_)
            if (p.participantId != playerId_) gone.push_back(p);
        // inRoom_ stays true with only the player left in the list, so GetSelf still answers while
        // sending stops for want of a second participant.
        std::erase_if(participants_, [this](const RoomParticipant& p) { return p.participantId != playerId_; });
        OthersLeft(gone);
    }
    // After a sign-out no retry is planned; only a new call to Authenticate or Connect goes on.
    if (state_ == State::SignedOut) return;
    // Tried once in the client's life, and only when the connection never opened and the host is
    // this machine.
    if (neverOpened && !triedLocalHub_ && options_.startLocalHub && IsLoopbackHost(host_)) {
        triedLocalHub_ = true;
        if (options_.startLocalHub()) {
            // Connect ignores the call while the state is still Connecting.
            state_ = State::Idle;
            Connect();
            return;
        }
    }
    if (wasSignedIn) Debug::LogWarning("game services: lost the hub (" + why + ")");
    // Waiters are told now and not after the retries; the retries go on without them.
    FinishAuthentication(false);
    // Doubles up to the limit: a first pause of 1 s and a limit of 10 s would give 1, 2, 4, 8, 10,
    // 10 s.
    retryPause_ = std::min(options_.longestRetry, retryPause_.count() == 0 ? options_.firstRetry : retryPause_ * 2);
    retryAt_ = Clock::now() + retryPause_;
    state_ = State::Waiting;
}

void GameServicesClient::FailPending() {
    // Swapped out first, so callbacks that send new requests fill a fresh table and not the one
    // being walked. Null tells them that no answer came.
    auto pending = std::exchange(pending_, {});
    for (auto& [id, p] : pending)
        if (p.answered) p.answered(nullptr);
}

// Numbers the request, writes it and files the callback under that number with its deadline. On
// failure the callback still gets its null, through Later, so the return value may be ignored.
bool GameServicesClient::SendControl(const Json& request, Answered answered) {
    int64_t id = nextId_++;
    Json body = request;
    body["id"] = id;
    std::string frame = hubwire::BuildJson(hubwire::Kind::Control, body);
    if (frame.empty() || !connection_.Write(std::move(frame))) {
        if (answered) Later([answered] { answered(nullptr); });
        return false;
    }
    // Filing after the write is in time, because answers are matched only when Pump takes them, on
    // the thread that also sends.
    pending_[id] = {std::move(answered), Clock::now() + options_.requestTimeout};
    return true;
}

// The gate for the game's own requests: without a sign-in nothing is written and the callback gets
// null on a later Pump.
void GameServicesClient::Request(const Json& request, Answered answered) {
    if (state_ != State::SignedIn) {
        if (answered) Later([answered] { answered(nullptr); });
        return;
    }
    SendControl(request, std::move(answered));
}

void GameServicesClient::Activate() {}

// While a try is under way the caller just joins its waiters. In Waiting it connects at once and
// so cuts the retry pause short.
void GameServicesClient::Authenticate(Done done) {
    if (state_ == State::SignedIn) {
        if (done) Later([done] { done(true); });
        return;
    }
    authWaiters_.push_back(std::move(done));
    if (state_ == State::Waiting || state_ == State::SignedOut || state_ == State::Idle) {
        if (state_ != State::Idle) state_ = State::Idle;
        Connect();
    }
}

void GameServicesClient::SignOut() {
    // Set before closing, because OnClosed looks for this state to leave out the reconnect.
    state_ = State::SignedOut;
    connection_.Close();
}

// The score is held between 0 and 2^53 - 1, the largest range in which a double keeps every
// integer apart: -5 is sent as 0.
void GameServicesClient::ReportScore(int64_t value, const std::string& boardId, Done done) {
    // Signed out, a score is skipped, never kept for later: the next game carries the newer total.
    Request({{"op", "reportscore"}, {"board", boardId}, {"score", std::clamp<int64_t>(value, 0, kMaxScore)}},
            [done](const Json* answer) {
                if (done) done(Ok(answer));
            });
}

void GameServicesClient::ShowLeaderboardUI(const std::string& boardId) {
    if (showLeaderboard) showLeaderboard(boardId);
}

std::string GameServicesClient::Format(int64_t value) const {
    return options_.formatScore ? options_.formatScore(value) : std::to_string(value);
}

// The row count is held to 1 to 25, so 0 asks for one row and 100 for 25. On failure the callback
// gets an empty list.
void GameServicesClient::LoadScores(const ScoreQuery& query, ScoresLoaded loaded) {
    Json request = {{"op", "loadscores"},
                    {"board", query.boardId},
                    {"start", query.start == ScoreStart::Top ? "top" : "centred"},
                    {"rows", std::clamp(query.rowCount, 1, 25)},
                    {"span", query.span == ScoreSpan::Daily ? "daily" : "alltime"}};
    Request(request, [this, loaded](const Json* answer) {
        std::vector<GameServicesScore> scores;
        if (Ok(answer))
            if (auto it = answer->find("scores"); it != answer->end() && it->is_array())
                for (const auto& row : *it) {
                    // The limit is applied to the answer as well, whatever number of rows the hub
                    // sends.
                    if (scores.size() >= 25) break;
                    // row.end() stands for "missing", also when the row is no object. Rows without
                    // a whole-number rank and score are skipped, so the list can be shorter than
                    // asked.
                    auto rank = row.is_object() ? row.find("rank") : row.end();
                    auto score = row.is_object() ? row.find("score") : row.end();
                    if (rank == row.end() || score == row.end() || !rank->is_number_integer() ||
                        !score->is_number_integer())
                        continue;
                    int64_t value = score->get<int64_t>();
                    scores.push_back({rank->get<int64_t>(), Text(row, "playerId"), Format(value), value});
                }
        if (loaded) loaded(scores);
    });
}

void GameServicesClient::LoadUsers(const std::vector<std::string>& userIds, ProfilesLoaded loaded) {
    // Ids after the first hundred are dropped. The minimum keeps the end iterator inside a shorter
    // list.
    std::vector<std::string> ids(userIds.begin(),
                                 userIds.begin() + std::ptrdiff_t(std::min<size_t>(userIds.size(), 100)));
    Request({{"op", "profiles"}, {"ids", ids}}, [loaded](const Json* answer) {
        std::vector<GameServicesProfile> profiles;
        if (Ok(answer))
            if (auto it = answer->find("profiles"); it != answer->end() && it->is_array())
                for (const auto& p : *it)
                    if (p.is_object() && profiles.size() < 100) profiles.push_back({Text(p, "id"), Text(p, "name")});
        if (loaded) loaded(profiles);
    });
}

void GameServicesClient::LoadFilteredScores(const std::string& boardId, const std::vector<std::string>& userIds,
                                            FilteredScoresLoaded loaded) {
    // Only the first id is asked for; an empty list means the local player.
    std::string id = userIds.empty() ? playerId_ : userIds.front();
    Request({{"op", "playerscore"}, {"board", boardId}, {"playerId", id}, {"span", "alltime"}},
            [this, id, loaded](const Json* answer) {
                FilteredScores result;
                result.done = Ok(answer);
                if (result.done) {
                    auto score = answer->find("score");
                    auto rank = answer->find("rank");
                    // A good answer without a score leaves done true and the list empty: the query
                    // worked but there is no value. A score of 500 at rank 7 for the local player
                    // gives one row, localUserValue 500 and rangeStart 7; a missing rank counts as
                    // 0.
                    if (score != answer->end() && score->is_number_integer()) {
                        int64_t value = score->get<int64_t>();
                        int64_t k = rank != answer->end() && rank->is_number_integer() ? rank->get<int64_t>() : 0;
                        result.scores.push_back({k, id, Format(value), value});
                        // For another player's id localUserValue stays 0.
                        if (id == playerId_) result.localUserValue = value;
                        result.rangeStart = k;
                    }
                }
                if (loaded) loaded(result);
            });
}

void GameServicesClient::ReportProgress(const std::string& achievementId, double progress, Done done) {
    // NaN passes through clamp unchanged and JSON has no way to write it, so anything not finite
    // becomes 0, infinity included.
    double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 100.0) : 0.0;
    Request({{"op", "reportprogress"}, {"achievement", achievementId}, {"progress", clamped}},
            [done](const Json* answer) {
                if (done) done(Ok(answer));
            });
}

void GameServicesClient::ShowAchievementsUI() {
    if (showAchievements) showAchievements();
}

// Starts a search whose result comes to the listener as an event, not as the request's answer. The
// variant keeps its bits but changes sign on the wire: 4294967295 travels as -1.
void GameServicesClient::CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                         RoomListener* listener) {
    // Stored before the sign-in check, so the listener also hears of the refusal.
    listener_ = listener;
    if (state_ != State::SignedIn) {
        Later([this] { Deliver([](RoomListener& l) { l.OnRoomConnected(false); }); });
        return;
    }
    searching_ = true;
    inRoom_ = false;
    participants_.clear();
    // The variant travels as the 32-bit signed number the wire names.
    Request({{"op", "quickmatch"},
             {"variant", int32_t(variant)},
             {"minOpponents", minOpponents},
             {"maxOpponents", maxOpponents}},
            [this](const Json* answer) {
                // A good answer means only that the search runs; "roomconnected" brings the room.
                // If searching_ is already false, the listener has had its answer and must not get
                // a second one.
                if (Ok(answer) || !searching_) return;
                searching_ = false;
                Deliver([](RoomListener& l) { l.OnRoomConnected(false); });
            });
}

// No separate screen is opened: this is the same open search as a quick game.
void GameServicesClient::CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                                    RoomListener* listener) {
    CreateQuickGame(minOpponents, maxOpponents, variant, listener);
}

void GameServicesClient::LeaveRoom() {
    if (state_ == State::SignedIn && (inRoom_ || searching_)) {
        // The hub's "leftroom" brings OnLeftRoom.
        Request({{"op", "leave"}}, [](const Json*) {});
        return;
    }
    // With no hub to confirm it, the leaving is settled here. That includes a match played on
    // after the hub was lost, where inRoom_ is still true.
    inRoom_ = searching_ = false;
    participants_.clear();
    Later([this] { Deliver([](RoomListener& l) { l.OnLeftRoom(); }); });
}

std::vector<RoomParticipant> GameServicesClient::GetConnectedParticipants() const {
    return inRoom_ ? participants_ : std::vector<RoomParticipant>{};
}

RoomParticipant GameServicesClient::GetSelf() const {
    if (!inRoom_) return {};
    for (const auto& p : participants_)
        if (p.participantId == playerId_) return p;
    // Used when the hub's list does not hold the player's own id.
    return {playerId_, name_};
}

void GameServicesClient::SendReliableMessageToAll(const std::vector<uint8_t>& data) {
    // The hub closes a connection that sends outside a room: a message with nobody to hear it stays here.
    if (!inRoom_ || state_ != State::SignedIn || participants_.size() < 2) return;
    std::string frame =
        hubwire::Build(hubwire::Kind::Send, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // Traced only once the connection has taken the frame, so the trace holds no message that was
    // refused.
    if (frame.empty() || !connection_.Write(std::move(frame))) return;
    roomTrace().Sent(playerId_, data);
}
