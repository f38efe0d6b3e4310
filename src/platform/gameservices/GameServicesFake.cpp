#include "platform/gameservices/GameServicesFake.h"

#include <utility>

using nlohmann::json;

GameServicesFake& GameServicesFake::Install() {
    auto fake = std::make_unique<GameServicesFake>();
    GameServicesFake& ref = *fake;
    GameServices::Install(std::move(fake));
    return ref;
}

GameServicesFake* GameServicesFake::Installed() { return dynamic_cast<GameServicesFake*>(&GameServices::Current()); }

json GameServicesFake::TakeCalls() { return std::exchange(calls_, json::array()); }

void GameServicesFake::Activate() { calls_.push_back({{"op", "Activate"}}); }

void GameServicesFake::Authenticate(Done done) {
    calls_.push_back({{"op", "Authenticate"}});
    if (done) done(signedIn_);
}

void GameServicesFake::SignOut() {
    calls_.push_back({{"op", "SignOut"}});
    signedIn_ = false;
}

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
