#include "online/LeaderboardsGP.h"

#include <gtest/gtest.h>

#include "menu/MenuUI.h"
#include "platform/engine/Animator.h"
#include "platform/engine/UI.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/gameservices/GameServicesFakeConsole.h"
#include "platform/headless/ConsoleExtensions.h"
#include "support/TestWorld.h"

namespace {
using nlohmann::json;

class LeaderboardsGPTest : public ::testing::Test {
protected:
    void SetUp() override {
        gs = &GameServicesFake::Install();
        lb = tw.Make("Leaderboards")->AddComponent<LeaderboardsGP>();
        lb->gcAlertAnimator = tw.Make("GcAlert")->AddComponent<Animator>();
        lb->topView = tw.Make("TopView");
    }
    void TearDown() override { GameServices::Install(nullptr); }

    TestWorld tw;
    GameServicesFake* gs = nullptr;
    LeaderboardsGP* lb = nullptr;
};

TEST_F(LeaderboardsGPTest, StartingSignsInAndHidesTheTopView) {
    gs->SetSignedIn(true);
    tw.Frames(1);
    EXPECT_FALSE(lb->topView->activeSelf());
    EXPECT_EQ(gs->TakeCalls(), json::parse(R"([{"op":"Activate"},{"op":"Authenticate"}])"));
    EXPECT_TRUE(tw.Logged("Login Sucess", LogLevel::Info));

    gs->SetSignedIn(false);
    lb->LogIn();
    EXPECT_TRUE(tw.Logged("Login failed", LogLevel::Info));
}

TEST_F(LeaderboardsGPTest, EachTotalGoesToItsBoardOnlyWhileSignedIn) {
    lb->OnAddScoreToLeaderBorad(1000);
    lb->ShowDailyLeaderBoard();
    EXPECT_TRUE(gs->TakeCalls().empty());

    gs->SetSignedIn(true);
    lb->OnAddScoreToLeaderBorad(5'000'000'000LL);
    lb->OnAddScoreToDailyLeaderBorad(2);
    lb->OnAddScoreToOriginalLeaderBoard(3);
    lb->OnAddScoreToTimeBasedLeaderBoard(4);
    json expected = json::array();
    for (auto [board, value] : std::vector<std::pair<std::string, int64_t>>{{lb->leaderboard, 5'000'000'000LL},
                                                                            {lb->dailyleaderboard, 2},
                                                                            {lb->leaderboardOriginal, 3},
                                                                            {lb->leaderboardTimeBased, 4}})
        expected.push_back({{"op", "ReportScore"}, {"board", board}, {"value", value}});
    EXPECT_EQ(gs->TakeCalls(), expected);
    EXPECT_TRUE(tw.Logged("Update Score Success", LogLevel::Info));
    gs->SetReportsSucceed(false);
    lb->OnAddScoreToLeaderBorad(1);
    EXPECT_TRUE(tw.Logged("Update Score Fail", LogLevel::Info));
}

TEST_F(LeaderboardsGPTest, LeaderboardScreensOpenSignedInAndTheMainOneAsksToSignIn) {
    lb->OnShowLeaderBoard();
    lb->ShowTimeBasedLeaderBoard();
    EXPECT_EQ(lb->gcAlertAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"});
    EXPECT_TRUE(gs->TakeCalls().empty());

    gs->SetSignedIn(true);
    lb->OnShowLeaderBoard();
    lb->ShowDailyLeaderBoard();
    lb->ShowOriginalLeaderBoard();
    lb->ShowTimeBasedLeaderBoard();
    json expected = json::array();
    for (auto& board : {std::string(), lb->dailyleaderboard, lb->leaderboardOriginal, lb->leaderboardTimeBased})
        expected.push_back({{"op", "ShowLeaderboard"}, {"board", board}});
    EXPECT_EQ(gs->TakeCalls(), expected);
    EXPECT_TRUE(lb->gcAlertAnimator->receivedTriggers().empty());
}

TEST_F(LeaderboardsGPTest, AMatchNeedsASignedInPlayerAndWritesToTheStatusText) {
    auto* menu = tw.Make("Menu")->AddComponent<MenuUI>();
    menu->MenuDebugText = tw.Make("Debug")->AddComponent<Text>();
    lb->menuUiScript = menu;
    lb->CreateQuickGame();
    EXPECT_EQ(menu->MenuDebugText->text, "\nUser isn't authenticated!");
    EXPECT_EQ(lb->gcAlertAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"});

    gs->SetSignedIn(true);
    lb->answeredPlayers = 3;
    lb->CreateQuickGame();
    EXPECT_EQ(menu->MenuDebugText->text, "\nUser authenticated. Creating game...\ngameVariation: 0");
    EXPECT_EQ(gs->TakeCalls().back(), json::parse(R"({"op":"CreateQuickGame","min":1,"max":1,"variant":0})"));
    EXPECT_EQ(lb->answeredPlayers, 0);
    EXPECT_EQ(lb->state, LeaderboardsGP::States::NotConnected);
}

TEST_F(LeaderboardsGPTest, TheConsoleSwitchesSignInAndReadsTheCalls) {
    AddGameServicesFakeConsole();
    const ConsoleHandler* console = ConsoleExtensions::Fake("gs");
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE((*console)({"signin", "on"}).ok);
    EXPECT_TRUE(lb->IsSignedIn());
    lb->OnAddScoreToDailyLeaderBorad(7);
    auto calls = (*console)({"calls"});
    ASSERT_TRUE(calls.ok);
    EXPECT_EQ(calls.value.dump(), R"([{"board":")" + lb->dailyleaderboard + R"(","op":"ReportScore","value":7}])");
    EXPECT_TRUE((*console)({"signin", "off"}).ok);
    EXPECT_FALSE(lb->IsSignedIn());
    EXPECT_FALSE((*console)({"signin"}).ok);
}

}  // namespace
