#pragma once
// The scripted game-services platform for tests and the console: the sign-in state, the boards'
// answers and the room are set by hand, every call is recorded, and completions come back at once.
// Room events reach the listener one at a time: one raised while another is being handled (a
// LeaveRoom from inside a message, say) waits until that one is done, as on a real platform.
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/gameservices/GameServices.h"

class GameServicesFake : public GameServices {
public:
    // Makes a new fake the platform and returns it.
    static GameServicesFake& Install();
    // The installed fake, or null when another backend is in place.
    static GameServicesFake* Installed();

    // Signed in now; an authentication succeeds exactly when this is on.
    void SetSignedIn(bool on) { signedIn_ = on; }
    // Whether score and achievement reports complete with success.
    void SetReportsSucceed(bool on) { reportsSucceed_ = on; }
    void SetLocalUserId(std::string id) { userId_ = std::move(id); }

    // What the boards answer: top or player-centred rows of a board, whatever the span and count
    // asked for. A board with none answers an empty list.
    void SetScores(const std::string& boardId, ScoreStart start, std::vector<GameServicesScore> scores);
    // Known players; LoadUsers answers a profile per id, in their order (empty names for unknown ones).
    void SetUser(const std::string& userId, const std::string& userName);
    void SetProfiles(const std::vector<GameServicesProfile>& profiles);
    // Held answers: the score and profile loads wait until ReleaseLoads, in the order asked, so a
    // test can answer two queries the other way round.
    void SetHoldLoads(bool on) { holdLoads_ = on; }
    // Answers the held load at that position (0 the oldest); false when there is none.
    bool ReleaseLoad(size_t index);
    size_t heldLoads() const { return held_.size(); }

    // The room: who is in it (self first unless listed otherwise), and its events.
    void SetParticipants(std::vector<RoomParticipant> participants);
    void RoomConnected(bool success);
    void PeersJoined(const std::vector<std::string>& ids);
    void PeersLeft(const std::vector<std::string>& ids);
    void ParticipantLeft(const RoomParticipant& participant);
    void MessageFrom(const std::string& senderId, const std::vector<uint8_t>& data);
    void LeftRoom();
    bool hasListener() const { return listener_ != nullptr; }

    // The calls made since the last read, oldest first: {"op": ..., other arguments}.
    nlohmann::json TakeCalls();
    const nlohmann::json& calls() const { return calls_; }

    void Activate() override;
    void Authenticate(Done done) override;
    bool IsAuthenticated() const override { return signedIn_; }
    std::string LocalUserId() const override { return signedIn_ ? userId_ : std::string(); }
    void SignOut() override;
    void ReportScore(int64_t value, const std::string& boardId, Done done) override;
    void ShowLeaderboardUI(const std::string& boardId) override;
    void LoadScores(const ScoreQuery& query, ScoresLoaded loaded) override;
    void LoadUsers(const std::vector<std::string>& userIds, ProfilesLoaded loaded) override;
    void LoadFilteredScores(const std::string& boardId, const std::vector<std::string>& userIds,
                            FilteredScoresLoaded loaded) override;
    void ReportProgress(const std::string& achievementId, double progress, Done done) override;
    void ShowAchievementsUI() override;

    void CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                         RoomListener* listener) override;
    void CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                    RoomListener* listener) override;
    void LeaveRoom() override;
    std::vector<RoomParticipant> GetConnectedParticipants() const override { return participants_; }
    RoomParticipant GetSelf() const override;
    void SendReliableMessageToAll(const std::vector<uint8_t>& data) override;

private:
    void Deliver(std::function<void(RoomListener&)> event);
    void Answer(std::function<void()> answer);
    std::string NameOf(const std::string& userId) const;

    bool signedIn_ = false;
    bool reportsSucceed_ = true;
    std::string userId_ = "player-1";
    nlohmann::json calls_ = nlohmann::json::array();

    std::map<std::pair<std::string, ScoreStart>, std::vector<GameServicesScore>> scores_;
    std::map<std::string, std::string> userNames_;
    bool holdLoads_ = false;
    std::vector<std::function<void()>> held_;

    RoomListener* listener_ = nullptr;
    std::vector<RoomParticipant> participants_;
    bool delivering_ = false;
    std::deque<std::function<void(RoomListener&)>> pending_;
};
