#pragma once
// The game-services platform as the game sees it: sign-in, leaderboards, achievements and the
// real-time rooms of a match. One backend is installed when the program starts; until then every
// call answers as a platform the player is not signed in to. Every callback and room event
// arrives on the main thread, one at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One row of a leaderboard as the platform lists it.
struct GameServicesScore {
    int64_t rank = 0;
    std::string userId;
    std::string formattedValue;  // the value as the platform shows it (digit-grouped)
    int64_t value = 0;
};

// A player as the platform names them.
struct GameServicesProfile {
    std::string userId;
    std::string userName;
};

enum class ScoreStart { Top, PlayerCentred };
enum class ScoreCollection { Public };
enum class ScoreSpan { AllTime, Daily };

struct ScoreQuery {
    std::string boardId;
    ScoreStart start = ScoreStart::Top;
    int rowCount = 1;
    ScoreCollection collection = ScoreCollection::Public;
    ScoreSpan span = ScoreSpan::AllTime;
};

// The answer of a query on one board filtered to a list of user ids.
struct FilteredScores {
    bool done = false;  // false when the query failed
    std::vector<GameServicesScore> scores;
    int64_t localUserValue = 0;  // the local user's value on the board; 0 without one
    int64_t rangeStart = 0;      // the rank the query's range starts at
};

// A player in a room.
struct RoomParticipant {
    std::string participantId;
    std::string displayName;

    bool operator==(const RoomParticipant&) const = default;
};

// What a room tells the game. The backend keeps a plain pointer: a listener outlives the rooms it
// was given to.
class RoomListener {
public:
    virtual ~RoomListener() = default;
    virtual void OnRoomSetupProgress(float percent) = 0;
    virtual void OnRoomConnected(bool success) = 0;
    virtual void OnLeftRoom() = 0;
    virtual void OnParticipantLeft(const RoomParticipant& participant) = 0;
    virtual void OnPeersConnected(const std::vector<std::string>& participantIds) = 0;
    virtual void OnPeersDisconnected(const std::vector<std::string>& participantIds) = 0;
    virtual void OnRealTimeMessageReceived(bool isReliable, const std::string& senderId,
                                           const std::vector<uint8_t>& data) = 0;
};

// What went through the room since the last read, kept by every backend so the console can follow
// a match whichever backend plays it. Safe to touch from any thread.
class RoomTrace {
public:
    void Sent(const std::string& senderId, const std::vector<uint8_t>& data);
    void Received(const std::string& senderId, const std::vector<uint8_t>& data);
    // One room event or message was handed to the listener and handled.
    void Handled();

    // [{"sender": id, "bytes": "0153"}, …] since the last read, oldest first.
    nlohmann::json TakeSent();
    nlohmann::json TakeReceived();
    // Room events and messages handled since the backend was installed.
    uint64_t handled() const;
    // The handled count a wait for "n more" counts from: each wait moves it on by what it waited for,
    // so an event that arrives before the wait starts is still counted.
    uint64_t awaitedUpTo() const;
    void SetAwaitedUpTo(uint64_t count);

    static std::string Hex(const std::vector<uint8_t>& data);
    // Reads "0153" or "01 53"; false on anything else.
    static bool ParseHex(const std::string& text, std::vector<uint8_t>& out);

private:
    mutable std::mutex mutex_;
    nlohmann::json sent_ = nlohmann::json::array();
    nlohmann::json received_ = nlohmann::json::array();
    uint64_t handled_ = 0;
    uint64_t awaitedUpTo_ = 0;
};

class GameServices {
public:
    using Done = std::function<void(bool success)>;
    using ScoresLoaded = std::function<void(const std::vector<GameServicesScore>& scores)>;
    // Profiles in the order of the ids asked for; empty when the platform had none to give.
    using ProfilesLoaded = std::function<void(const std::vector<GameServicesProfile>& profiles)>;
    using FilteredScoresLoaded = std::function<void(const FilteredScores& result)>;

    virtual ~GameServices() = default;

    // Makes this platform the one the later calls go to.
    virtual void Activate() = 0;
    virtual void Authenticate(Done done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual std::string LocalUserId() const = 0;
    virtual void SignOut() = 0;

    virtual void ReportScore(int64_t value, const std::string& boardId, Done done) = 0;
    // An empty board id opens the screen of every board.
    virtual void ShowLeaderboardUI(const std::string& boardId) = 0;
    // An empty list when the query fails or the board has no rows.
    virtual void LoadScores(const ScoreQuery& query, ScoresLoaded loaded) = 0;
    virtual void LoadUsers(const std::vector<std::string>& userIds, ProfilesLoaded loaded) = 0;
    virtual void LoadFilteredScores(const std::string& boardId, const std::vector<std::string>& userIds,
                                    FilteredScoresLoaded loaded) = 0;

    virtual void ReportProgress(const std::string& achievementId, double progress, Done done) = 0;
    virtual void ShowAchievementsUI() = 0;

    // Rooms. A search puts together only players who asked with the same variant; its events go to
    // the listener until the room is left.
    virtual void CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                 RoomListener* listener) = 0;
    // The same through the platform's invitation screen.
    virtual void CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                            RoomListener* listener) = 0;
    // OnLeftRoom follows, also when there was no room.
    virtual void LeaveRoom() = 0;
    // The players now in the room, the local one included, in the room's order; empty without a room.
    virtual std::vector<RoomParticipant> GetConnectedParticipants() const = 0;
    // The local player in the room; an empty id without a room.
    virtual RoomParticipant GetSelf() const = 0;
    // To every other participant, in order, never back to the sender.
    virtual void SendReliableMessageToAll(const std::vector<uint8_t>& data) = 0;

    RoomTrace& roomTrace() { return roomTrace_; }

    // Null puts back the signed-out stand-in.
    static void Install(std::unique_ptr<GameServices> backend);
    static GameServices& Current();

private:
    RoomTrace roomTrace_;
};
