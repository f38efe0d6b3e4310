#pragma once
// The game-services platform as the game sees it: sign-in, leaderboards and achievements.
// One backend is installed when the program starts; until then every call answers as a
// platform the player is not signed in to. Completion callbacks arrive on the main thread.
// Real-time rooms join this interface when the match needs them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GameServices {
public:
    using Done = std::function<void(bool success)>;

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

    virtual void ReportProgress(const std::string& achievementId, double progress, Done done) = 0;
    virtual void ShowAchievementsUI() = 0;

    // Null puts back the signed-out stand-in.
    static void Install(std::unique_ptr<GameServices> backend);
    static GameServices& Current();
};
