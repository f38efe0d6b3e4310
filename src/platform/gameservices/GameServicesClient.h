#pragma once
// The real game-services platform: a client of the hub over one TCP connection. It signs in
// silently at start (the first start registers a new key pair, every later one signs the
// hub's nonce) and keeps retrying in the background, with a growing pause, while it cannot.
// Every completion and room event is handed to the game inside Pump, on the main thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Json.h"
#include "platform/gameservices/GameServices.h"
#include "platform/gameservices/HubConnection.h"

struct GameServicesClientOptions {
    std::string hubAddress = "127.0.0.1:8788";
    std::string playerName;  // the setting; empty: one made at the first sign-in and kept
    std::chrono::milliseconds requestTimeout{10000};
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds longestRetry{60000};
    // Where the installation keeps its signing key and player id: the encrypted store, which
    // the program hands in (this folder sees only the engine). Absent keys read as "".
    std::function<std::string(const std::string& key)> readSecret;
    std::function<bool(const std::string& key, const std::string& value)> writeSecret;
    // A score as the edition shows it (digit-grouped); plain decimal when not given.
    std::function<std::string(int64_t value)> formatScore;
    // Asked once when the hub's address is on this machine and nothing answers there: may
    // start a hub in-process; true when one now listens at the address.
    std::function<bool()> startLocalHub;
};

class GameServicesClient : public GameServices {
public:
    using Clock = std::chrono::steady_clock;
    // The answer's JSON, or null when no answer came (not connected, lost, timed out).
    using Answered = std::function<void(const Json* answer)>;

    explicit GameServicesClient(GameServicesClientOptions options);
    ~GameServicesClient() override;

    // Makes a new client the platform, starts signing in, and returns it.
    static GameServicesClient& Install(GameServicesClientOptions options);
    static GameServicesClient* Installed();

    // Once a frame on the main thread: takes in what the connection brought, runs the
    // completions and events, expires requests and retries the sign-in when it is due.
    void Pump();
    // Starts the connection and sign-in unless they are under way.
    void Connect();
    // Sends a control request; `answered` runs in a later Pump.
    void Request(const Json& request, Answered answered);
    const std::string& displayName() const { return name_; }

    void Activate() override;
    void Authenticate(Done done) override;
    bool IsAuthenticated() const override { return state_ == State::SignedIn; }
    std::string LocalUserId() const override { return IsAuthenticated() ? playerId_ : std::string(); }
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
    // The hub has no invitations: the same as a quick game.
    void CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                    RoomListener* listener) override;
    void LeaveRoom() override;
    std::vector<RoomParticipant> GetConnectedParticipants() const override;
    RoomParticipant GetSelf() const override;
    void SendReliableMessageToAll(const std::vector<uint8_t>& data) override;

    // The screens this platform draws: set by the program, which owns how they look.
    std::function<void(const std::string& boardId)> showLeaderboard;
    std::function<void()> showAchievements;

private:
    enum class State { Idle, Connecting, AwaitingHello, SigningIn, SignedIn, Waiting, SignedOut };
    struct Pending {
        Answered answered;
        Clock::time_point deadline;
    };

    void OnOpened();
    void OnFrame(const hubwire::Frame& frame);
    void OnAnswer(const Json& answer);
    void OnEvent(const Json& event);
    void OnRelay(const hubwire::Relay& relay);
    void OnClosed(const std::string& why);
    void SignInWith(const std::string& nonce);
    void SignedIn(const Json& answer);
    void SignInFailed(const std::string& why);
    void FinishAuthentication(bool success);
    void Later(std::function<void()> work);
    bool SendControl(const Json& request, Answered answered);
    void FailPending();
    // Hands one room event to the listener, counted for the console's await.
    void Deliver(const std::function<void(RoomListener&)>& event);
    void OthersLeft(const std::vector<RoomParticipant>& gone);
    std::string Format(int64_t value) const;

    GameServicesClientOptions options_;
    std::string host_;
    uint16_t port_ = 0;
    bool addressValid_ = false;
    bool triedLocalHub_ = false;

    HubConnection connection_;
    uint64_t link_ = 0;
    State state_ = State::Idle;
    int64_t nextId_ = 1;
    std::map<int64_t, Pending> pending_;
    std::vector<Done> authWaiters_;
    std::deque<std::function<void()>> later_;
    Clock::time_point retryAt_{};
    std::chrono::milliseconds retryPause_{0};

    std::string playerId_;
    std::string name_;

    RoomListener* listener_ = nullptr;
    bool inRoom_ = false;                        // between roomconnected and leftroom, or the room played on alone
    bool searching_ = false;                     // a quick match asked for and not yet answered by a room
    std::vector<RoomParticipant> participants_;  // still connected, in join order
};
