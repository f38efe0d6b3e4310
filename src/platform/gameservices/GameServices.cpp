#include "platform/gameservices/GameServices.h"

#include "platform/engine/Debug.h"

namespace {
// No platform installed: the player is never signed in and nothing leaves the game.
class SignedOutServices : public GameServices {
public:
    void Activate() override {}
    void Authenticate(Done done) override {
        if (done) done(false);
    }
    bool IsAuthenticated() const override { return false; }
    std::string LocalUserId() const override { return {}; }
    void SignOut() override {}
    void ReportScore(int64_t, const std::string&, Done done) override {
        if (done) done(false);
    }
    void ShowLeaderboardUI(const std::string&) override {}
    void ReportProgress(const std::string&, double, Done done) override {
        if (done) done(false);
    }
    void ShowAchievementsUI() override {}
};

std::unique_ptr<GameServices>& Slot() {
    static std::unique_ptr<GameServices> slot = std::make_unique<SignedOutServices>();
    return slot;
}
}  // namespace

void GameServices::Install(std::unique_ptr<GameServices> backend) {
    Slot() = backend ? std::move(backend) : std::make_unique<SignedOutServices>();
}

GameServices& GameServices::Current() { return *Slot(); }
