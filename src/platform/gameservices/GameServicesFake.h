#pragma once
// The scripted game-services platform for tests and the console: the sign-in state is set
// by hand, every call is recorded, and completions come back at once.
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
    void ReportProgress(const std::string& achievementId, double progress, Done done) override;
    void ShowAchievementsUI() override;

private:
    bool signedIn_ = false;
    bool reportsSucceed_ = true;
    std::string userId_ = "player-1";
    nlohmann::json calls_ = nlohmann::json::array();
};
