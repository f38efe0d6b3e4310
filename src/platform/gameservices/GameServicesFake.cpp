/*
 * Stands in for a game-services platform entirely in memory, with its data and room events
 * supplied by the caller. Requests from the game are logged as JSON in calls_ and answered from
 * the stored sign-in flag, scores and names. Board loads pass through Answer, which runs their
 * callback at once or holds it for ReleaseLoad. Room methods change participants_ first and then
 * queue the event through Deliver, so a handler that looks at the room sees its new state.
 */
#include "platform/gameservices/GameServicesFake.h"

#include <algorithm>
#include <utility>

using nlohmann::json;

namespace {
const char* StartName(ScoreStart start) { return start == ScoreStart::Top ? "top" : "centred"; }
const char* SpanName(ScoreSpan span) { return span == ScoreSpan::Daily ? "daily" : "alltime"; }

json Ids(const std::vector<std::string>& ids) { return json(ids); }
}  // namespace

GameServicesFake& GameServicesFake::Install() {
    auto fake = std::make_unique<GameServicesFake>();
    // Taken before the move, which leaves the pointer empty; the object itself stays where it is.
    GameServicesFake& ref = *fake;
    GameServices::Install(std::move(fake));
    return ref;
}

GameServicesFake* GameServicesFake::Installed() { return dynamic_cast<GameServicesFake*>(&GameServices::Current()); }

// Hands over the log and leaves an empty array, so each recorded call is returned once.
json GameServicesFake::TakeCalls() { return std::exchange(calls_, json::array()); }

void GameServicesFake::Activate() { calls_.push_back({{"op", "Activate"}}); }

// Answers before returning and leaves signedIn_ as it was, so asking again after SignOut reports
// false.
void GameServicesFake::Authenticate(Done done) {
    calls_.push_back({{"op", "Authenticate"}});
    if (done) done(signedIn_);
}

void GameServicesFake::SignOut() {
    calls_.push_back({{"op", "SignOut"}});
    signedIn_ = false;
}

// The value is only logged, not added to scores_, so a later LoadScores doesn't show it.
void GameServicesFake::ReportScore(int64_t value, const std::string& boardId, Done done) {
    calls_.push_back({{"op", "ReportScore"}, {"board", boardId}, {"value", value}});
    if (done) done(signedIn_ && reportsSucceed_);
}

void GameServicesFake::ShowLeaderboardUI(const std::string& boardId) {
    calls_.push_back({{"op", "ShowLeaderboard"}, {"board", boardId}});
}

void GameServicesFake::ReportProgress(const std::string& achievementId, double progress, Done done) {
    calls_.push_back({{"op", "ReportProgress"}, {"achievement", achievementId}, {"progress", progress}});
    if (done) done(signedIn_ && reportsSucceed_);
}

void GameServicesFake::ShowAchievementsUI() { calls_.push_back({{"op", "ShowAchievements"}}); }

// ---- Boards

void GameServicesFake::SetScores(const std::string& boardId, ScoreStart start, std::vector<GameServicesScore> scores) {
    // Top and player-centred lists of one board are stored apart, and each set replaces the whole
    // list under its key.
    scores_[{boardId, start}] = std::move(scores);
}

void GameServicesFake::SetUser(const std::string& userId, const std::string& userName) {
    userNames_[userId] = userName;
}

// Replaces every known name; an empty list makes LoadUsers answer with no profiles.
void GameServicesFake::SetProfiles(const std::vector<GameServicesProfile>& profiles) {
    userNames_.clear();
    for (const auto& profile : profiles) userNames_[profile.userId] = profile.userName;
}

// An unknown player goes by the id here, whereas LoadUsers gives an empty name.
std::string GameServicesFake::NameOf(const std::string& userId) const {
    auto it = userNames_.find(userId);
    return it == userNames_.end() ? userId : it->second;
}

void GameServicesFake::Answer(std::function<void()> answer) {
    if (holdLoads_) {
        held_.push_back(std::move(answer));
    } else {
        answer();
    }
}

bool GameServicesFake::ReleaseLoad(size_t index) {
    if (index >= held_.size()) return false;
    // Moved out and erased before it runs, so the callback may start or release other loads
    // without upsetting held_. Later entries shift down: after releasing 0 of three, the former 1
    // is the new 0.
    auto answer = std::move(held_[index]);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
    answer();
    return true;
}

void GameServicesFake::LoadScores(const ScoreQuery& query, ScoresLoaded loaded) {
    calls_.push_back({{"op", "LoadScores"},
                      {"board", query.boardId},
                      {"start", StartName(query.start)},
                      {"rows", query.rowCount},
                      {"span", SpanName(query.span)}});
    // The rows are copied at the time of the request, so SetScores or SignOut doesn't alter an
    // answer already held. The span is logged but doesn't affect which rows are chosen.
    std::vector<GameServicesScore> rows;
    if (signedIn_) {
        auto it = scores_.find({query.boardId, query.start});
        if (it != scores_.end()) rows = it->second;
        // A negative count means no limit. With 5 stored rows, a count of 3 keeps the first 3 and
        // a count of 0 keeps none.
        if (query.rowCount >= 0 && rows.size() > static_cast<size_t>(query.rowCount)) rows.resize(query.rowCount);
    }
    Answer([loaded = std::move(loaded), rows = std::move(rows)] {
        if (loaded) loaded(rows);
    });
}

void GameServicesFake::LoadUsers(const std::vector<std::string>& userIds, ProfilesLoaded loaded) {
    calls_.push_back({{"op", "LoadUsers"}, {"ids", Ids(userIds)}});
    // One profile per id, as a platform gives them: an unknown player has an empty name. With no
    // player known at all the answer is empty, as from a platform that has none to give.
    std::vector<GameServicesProfile> profiles;
    if (!userNames_.empty()) {
        for (const auto& id : userIds) {
            auto it = userNames_.find(id);
            profiles.push_back({id, it == userNames_.end() ? std::string() : it->second});
        }
    }
    Answer([loaded = std::move(loaded), profiles = std::move(profiles)] {
        if (loaded) loaded(profiles);
    });
}

void GameServicesFake::LoadFilteredScores(const std::string& boardId, const std::vector<std::string>& userIds,
                                          FilteredScoresLoaded loaded) {
    calls_.push_back({{"op", "LoadFilteredScores"}, {"board", boardId}, {"ids", Ids(userIds)}});
    FilteredScores result;
    result.done = signedIn_;
    if (signedIn_) {
        // Top is read first, so a player in both lists keeps the Top row. If Top holds a and the
        // centred list holds a and b, asking for both gives a from Top, then b. Rows follow list
        // order, not the order of userIds.
        for (ScoreStart start : {ScoreStart::Top, ScoreStart::PlayerCentred}) {
            auto it = scores_.find({boardId, start});
            if (it == scores_.end()) continue;
            for (const auto& row : it->second) {
                bool wanted = std::find(userIds.begin(), userIds.end(), row.userId) != userIds.end();
                bool seen = std::any_of(result.scores.begin(), result.scores.end(),
                                        [&](const GameServicesScore& s) { return s.userId == row.userId; });
                if (wanted && !seen) result.scores.push_back(row);
            }
        }
        // Looks only at the filtered rows, so the local fields are filled only when the local
        // player's id was among those asked for.
        for (const auto& row : result.scores) {
            if (row.userId != userId_) continue;
            result.localUserValue = row.value;
            result.rangeStart = row.rank;
        }
    }
    Answer([loaded = std::move(loaded), result = std::move(result)] {
        if (loaded) loaded(result);
    });
}

// ---- The room

void GameServicesFake::Deliver(std::function<void(RoomListener&)> event) {
    pending_.push_back(std::move(event));
    // An event raised inside a handler is only queued; the outer loop runs it after that handler
    // returns, so handlers never nest and events keep their order.
    if (delivering_) return;
    delivering_ = true;
    while (!pending_.empty()) {
        auto next = std::move(pending_.front());
        pending_.pop_front();
        // With no listener the event is dropped and not counted as handled. The listener is read
        // anew for each event, so one set by a handler receives the events still queued.
        if (!listener_) continue;
        next(*listener_);
        roomTrace().Handled();
    }
    delivering_ = false;
}

void GameServicesFake::CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                       RoomListener* listener) {
    calls_.push_back({{"op", "CreateQuickGame"}, {"min", minOpponents}, {"max", maxOpponents}, {"variant", variant}});
    // The pointer is kept for later events and stays set after leaving, so the listener must
    // outlive them or be replaced. Nothing is delivered until a room event is raised.
    listener_ = listener;
    participants_.clear();
}

void GameServicesFake::CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                                  RoomListener* listener) {
    calls_.push_back(
        {{"op", "CreateWithInvitationScreen"}, {"min", minOpponents}, {"max", maxOpponents}, {"variant", variant}});
    listener_ = listener;
    participants_.clear();
}

void GameServicesFake::LeaveRoom() {
    calls_.push_back({{"op", "LeaveRoom"}});
    participants_.clear();
    Deliver([](RoomListener& l) { l.OnLeftRoom(); });
}

RoomParticipant GameServicesFake::GetSelf() const {
    for (const auto& p : participants_) {
        if (p.participantId == userId_) return p;
    }
    return {};
}

void GameServicesFake::SendReliableMessageToAll(const std::vector<uint8_t>& data) {
    calls_.push_back({{"op", "Send"}, {"bytes", RoomTrace::Hex(data)}});
    // GetSelf is empty while the player isn't in participants_, and the trace then takes userId_
    // as the sender.
    std::string self = GetSelf().participantId;
    roomTrace().Sent(self.empty() ? userId_ : self, data);
}

// Raises no event. A list set before RoomConnected should include the local player, who is added
// there only when the list is empty.
void GameServicesFake::SetParticipants(std::vector<RoomParticipant> participants) {
    participants_ = std::move(participants);
}

void GameServicesFake::RoomConnected(bool success) {
    if (success && participants_.empty()) participants_.push_back({userId_, NameOf(userId_)});
    if (!success) participants_.clear();
    Deliver([success](RoomListener& l) { l.OnRoomConnected(success); });
}

void GameServicesFake::PeersJoined(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        // Checked against the growing list, so an id given twice is added once; the event still
        // carries ids exactly as given.
        bool present = std::any_of(participants_.begin(), participants_.end(),
                                   [&](const RoomParticipant& p) { return p.participantId == id; });
        if (!present) participants_.push_back({id, NameOf(id)});
    }
    Deliver([ids](RoomListener& l) { l.OnPeersConnected(ids); });
}

void GameServicesFake::PeersLeft(const std::vector<std::string>& ids) {
    std::erase_if(participants_, [&](const RoomParticipant& p) {
        return std::find(ids.begin(), ids.end(), p.participantId) != ids.end();
    });
    Deliver([ids](RoomListener& l) { l.OnPeersDisconnected(ids); });
}

void GameServicesFake::ParticipantLeft(const RoomParticipant& participant) {
    std::erase_if(participants_,
                  [&](const RoomParticipant& p) { return p.participantId == participant.participantId; });
    Deliver([participant](RoomListener& l) { l.OnParticipantLeft(participant); });
}

void GameServicesFake::MessageFrom(const std::string& senderId, const std::vector<uint8_t>& data) {
    roomTrace().Received(senderId, data);
    // Sender and data are captured by copy because a queued event can run after the caller's
    // arguments are gone.
    Deliver([senderId, data](RoomListener& l) { l.OnRealTimeMessageReceived(true, senderId, data); });
}

// Ends the room as LeaveRoom does, but without logging a call, since the game didn't ask for it.
void GameServicesFake::LeftRoom() {
    participants_.clear();
    Deliver([](RoomListener& l) { l.OnLeftRoom(); });
}
