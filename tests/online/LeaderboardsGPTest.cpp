/*
 * Runs the leaderboard component against a scripted game service and checks the service calls, log
 * lines, on-screen texts and stored preferences that result. The base fixture installs the fake
 * and wires a bare component; a derived fixture signs a player in and builds a five-row score
 * window around it. A test scripts the service's answers first, then calls the component, then
 * reads the results. Reading calls or triggers with a Take method also empties the record, so
 * later checks see only what came after. Time moves only when a test asks for frames or releases a
 * held answer.
 */
#include "online/LeaderboardsGP.h"

#include <gtest/gtest.h>

#include <limits>

#include "menu/MenuUI.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Assets.h"
#include "platform/engine/UI.h"
#include "platform/engine/Web.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/gameservices/GameServicesFakeConsole.h"
#include "platform/headless/ConsoleExtensions.h"
#include "platform/headless/WebFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Prefs.h"
#include "support/TestWorld.h"

namespace {
using nlohmann::json;

class LeaderboardsGPTest : public ::testing::Test {
protected:
    // No frame runs here, so the component has not started yet and a test can still choose the
    // sign-in state that its start will meet.
    void SetUp() override {
        gs = &GameServicesFake::Install();
        lb = tw.Make("Leaderboards")->AddComponent<LeaderboardsGP>();
        lb->gcAlertAnimator = tw.Make("GcAlert")->AddComponent<Animator>();
        lb->topView = tw.Make("TopView");
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the world still exists
    // when the shared service is taken out.
    void TearDown() override { GameServices::Install(nullptr); }

    // The world owns the objects made through it; the two pointers below only borrow the fake and
    // the component.
    TestWorld tw;
    GameServicesFake* gs = nullptr;
    LeaderboardsGP* lb = nullptr;
};

TEST_F(LeaderboardsGPTest, StartingSignsInAndHidesTheTopView) {
    gs->SetSignedIn(true);
    // One frame is enough for the component to start. The calls are compared as an ordered array,
    // so activation has to come before authentication.
    tw.Frames(1);
    EXPECT_FALSE(lb->topView->activeSelf());
    EXPECT_EQ(gs->TakeCalls(), json::parse(R"([{"op":"Activate"},{"op":"Authenticate"}])"));
    EXPECT_TRUE(tw.Logged("Login Sucess", LogLevel::Info));

    // Calling LogIn directly repeats the sign-in without a new start and reaches the failing
    // branch.
    gs->SetSignedIn(false);
    lb->LogIn();
    EXPECT_TRUE(tw.Logged("Login failed", LogLevel::Info));
}

TEST_F(LeaderboardsGPTest, EachTotalGoesToItsBoardOnlyWhileSignedIn) {
    // Signed out, reporting a score and opening a board both stop before the service: the record
    // stays empty.
    lb->OnAddScoreToLeaderBorad(1000);
    lb->ShowDailyLeaderBoard();
    EXPECT_TRUE(gs->TakeCalls().empty());

    gs->SetSignedIn(true);
    // 5,000,000,000 is above the 32-bit limit of 2,147,483,647, so it arrives unchanged only if
    // the total stays 64 bits wide all the way.
    lb->OnAddScoreToLeaderBorad(5'000'000'000LL);
    lb->OnAddScoreToDailyLeaderBorad(2);
    lb->OnAddScoreToOriginalLeaderBoard(3);
    lb->OnAddScoreToTimeBasedLeaderBoard(4);
    // The board ids are read from the component's fields, so this checks which field each method
    // uses. The pairs must stand in the order of the four calls above.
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
    // Two calls but one trigger: the main board raises the sign-in alert, while the time-based one
    // returns silently.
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
    // The main button opens the screen without naming a board, hence the empty first id; the other
    // three name their own.
    for (auto& board : {std::string(), lb->dailyleaderboard, lb->leaderboardOriginal, lb->leaderboardTimeBased})
        expected.push_back({{"op", "ShowLeaderboard"}, {"board", board}});
    EXPECT_EQ(gs->TakeCalls(), expected);
    // The earlier Take emptied the record, so a trigger found here would come from the signed-in
    // calls.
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
    // A leftover count from an earlier match, put there to show that a new one resets it to 0.
    lb->answeredPlayers = 3;
    lb->CreateQuickGame();
    // The refusal written by the first call is gone: creating a game starts the status text anew
    // instead of adding to it. MatchFlowTest's line counting has to cope with that.
    EXPECT_EQ(menu->MenuDebugText->text, "\nUser authenticated. Creating game...\ngameVariation: 0");
    EXPECT_EQ(gs->TakeCalls().back(), json::parse(R"({"op":"CreateQuickGame","min":1,"max":1,"variant":0})"));
    EXPECT_EQ(lb->answeredPlayers, 0);
    EXPECT_EQ(lb->state, LeaderboardsGP::States::NotConnected);
}

TEST_F(LeaderboardsGPTest, TheConsoleSwitchesSignInAndReadsTheCalls) {
    AddGameServicesFakeConsole();
    const ConsoleHandler* console = ConsoleExtensions::Fake("gs");
    // Fatal on purpose, because the handler is dereferenced right below.
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE((*console)({"signin", "on"}).ok);
    EXPECT_TRUE(lb->IsSignedIn());
    lb->OnAddScoreToDailyLeaderBorad(7);
    auto calls = (*console)({"calls"});
    ASSERT_TRUE(calls.ok);
    // The JSON library keeps object keys sorted, so the dump reads board, op, value whatever order
    // they were added in.
    EXPECT_EQ(calls.value.dump(), R"([{"board":")" + lb->dailyleaderboard + R"(","op":"ReportScore","value":7}])");
    EXPECT_TRUE((*console)({"signin", "off"}).ok);
    EXPECT_FALSE(lb->IsSignedIn());
    // Without on or off the command is refused.
    EXPECT_FALSE((*console)({"signin"}).ok);
}

TEST_F(LeaderboardsGPTest, AnAvatarIsDownloadedIntoItsImageAndAFailureLeavesItBlack) {
    WebFake& web = WebFake::Install();
    // Requests are answered while the web layer is pumped, so the world does it once per frame and
    // the Frames call below completes the downloads.
    tw->AddFrameHook([] { Web::Pump(); });
    // The smallest PNG header that names its size: 3 by 2 pixels.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x03\0\0\0\x02", 24);
    // The length 24 above is needed because the header contains zero bytes, where a plain C string
    // would end. It adds up as 8 bytes of signature, 4 of chunk length, 4 of chunk type, 4 of
    // width and 4 of height.
    web.Respond("good", 200, png);
    web.Respond("gone", 404, "");
    auto* good = tw.Make("Good")->AddComponent<Image>();
    auto* gone = tw.Make("Gone")->AddComponent<Image>();
    auto* none = tw.Make("None")->AddComponent<Image>();
    lb->LoadAvatar("https://pictures.example/good.png", good);
    lb->LoadAvatar("https://pictures.example/gone.png", gone);
    lb->LoadAvatar("", none);
    tw.Frames(3);
    ASSERT_TRUE(good->sprite && good->sprite->png);
    EXPECT_EQ(good->sprite->width, 3);
    EXPECT_EQ(good->sprite->height, 2);
    for (Image* black : {gone, none}) {
        ASSERT_TRUE(black->sprite && black->sprite->rgba);
        // Four bytes are a single opaque black RGBA pixel.
        EXPECT_EQ(*black->sprite->rgba, (std::vector<uint8_t>{0, 0, 0, 255}));
    }
    EXPECT_TRUE(tw.Logged("No URL found.", LogLevel::Info));
    EXPECT_TRUE(tw.Logged("Error downloading image: ", LogLevel::Info));
    std::vector<WebRequestRecord> requests = web.Requests();
    // Three avatars were asked for but only two requests went out: the one that logs "No URL
    // found." gets its black image without using the web.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].texture);
    // The fixture's TearDown removes only the game service, so the web backend is taken out here.
    Web::SetBackend(nullptr);
}

// The daily top window with its five rows, the leader line and the rank badge.
class TopWindowTest : public LeaderboardsGPTest {
protected:
    // The base set-up has to run first, since it creates the service and the component that the
    // rest fills in.
    void SetUp() override {
        LeaderboardsGPTest::SetUp();
        gs->SetSignedIn(true);
        gs->SetLocalUserId("me");
        lb->weeklyWindowAnimator = tw.Make("Weekly")->AddComponent<Animator>();
        lb->topPlayerName = tw.Make("TopName")->AddComponent<Text>();
        lb->topPlayerScore = tw.Make("TopScore")->AddComponent<Text>();
        lb->playerPlusPositionText = tw.Make("BadgeText")->AddComponent<Text>();
        lb->playerPlusPosition = tw.Make("Badge");
        // The x of 300 belongs to the badge and must survive; only its y is taken from a row.
        lb->playerPlusPosition->rect.anchoredPosition = {300, 0};
        lb->loadingText = tw.Make("Loading");
        lb->localPlayerColor = Color{1, 0.8f, 0, 1};
        lb->playerColor = Color{0, 0, 1, 1};
        for (int i = 0; i < 5; ++i) {
            lb->playerNames.push_back(tw.Make("Name" + std::to_string(i))->AddComponent<Text>());
            lb->playerScores.push_back(tw.Make("Score" + std::to_string(i))->AddComponent<Text>());
            auto* back = tw.Make("Back" + std::to_string(i))->AddComponent<Image>();
            // Rows lie 100 apart, so a y of -100 identifies row 1 and -200 row 2. The badge's
            // position thereby tells which row it was matched to.
            back->gameObject->rect.anchoredPosition = {0, -100.0f * static_cast<float>(i)};
            lb->playerBacks.push_back(back);
        }
        // The formatted text and the raw value differ, which shows that the window prints the
        // formatted one.
        gs->SetScores(lb->dailyleaderboard, ScoreStart::Top, {{1, "lead", "9,000", 9000}});
        // Score rows carry only user ids; the names on screen come from these profiles.
        gs->SetProfiles({{"lead", "Leader"}, {"x", "Xena"}, {"me", "Me"}, {"y", "Yuri"}});
    }
    // Three rows around the player, who is at this rank.
    void Around(int64_t rank) {
        // The player is the middle of the three rows, so index 1 is theirs. Around(7) gives ranks
        // 6, 7 and 8.
        gs->SetScores(lb->dailyleaderboard, ScoreStart::PlayerCentred,
                      {{rank - 1, "x", "300", 300}, {rank, "me", "200", 200}, {rank + 1, "y", "100", 100}});
    }
    std::string Name(int i) { return lb->playerNames[static_cast<size_t>(i)]->text; }
    Color Back(int i) { return lb->playerBacks[static_cast<size_t>(i)]->color; }
};

TEST_F(TopWindowTest, RowsFillAroundThePlayerAndTheBadgeTellsTheRanksGained) {
    struct Case {
        int before;  // the rank last shown; 0 when none is known yet
        int now;
        const char* badge;  // null: no badge
    };
    // The badge is the old rank minus the new one: 7 to 4 gives "+3", 4 to 6 gives "-2", and 5 to
    // 5 gives "0" without a sign. From 0 there is nothing to compare with, so the badge stays
    // hidden.
    const Case cases[] = {{0, 7, nullptr}, {7, 4, "+3"}, {4, 6, "-2"}, {5, 5, "0"}};
    for (const Case& c : cases) {
        lb->localPlayerTempRank = c.before;
        // The rows must be scripted before the window opens, because the fake answers at once
        // unless loads are held.
        Around(c.now);
        lb->ShowDailyWindow(true);
        const std::string at = std::to_string(c.before) + " to " + std::to_string(c.now);
        EXPECT_EQ(lb->localPlayerTempRank, c.now) << at;
        EXPECT_EQ(lb->playerPlusPosition->activeSelf(), c.badge != nullptr) << at;
        if (c.badge) {
            EXPECT_EQ(lb->playerPlusPositionText->text, c.badge) << at;
            EXPECT_EQ(lb->playerPlusPosition->rect.anchoredPosition, (Vector2{300, -100})) << at;
        }
        EXPECT_EQ(lb->topPlayerName->text, "1. Leader") << at;
        EXPECT_EQ(lb->topPlayerScore->text, "9,000") << at;
        EXPECT_EQ(Name(1), std::to_string(c.now) + ". Me") << at;
        EXPECT_EQ(Name(2), std::to_string(c.now + 1) + ". Yuri") << at;
        EXPECT_EQ(lb->playerScores[0]->text, "300") << at;
        EXPECT_EQ(Back(0), lb->playerColor) << at;
        EXPECT_EQ(Back(1), lb->localPlayerColor) << at;
        // Three rows: the last two stay blank and see-through.
        for (int i : {3, 4}) {
            EXPECT_EQ(Name(i), "") << at;
            EXPECT_EQ(lb->playerScores[static_cast<size_t>(i)]->text, "") << at;
            EXPECT_EQ(Back(i), (Color{0, 0, 0, 0})) << at;
        }
        EXPECT_FALSE(lb->loadingText->activeSelf()) << at;
        EXPECT_EQ(lb->weeklyWindowAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"}) << at;
    }
    auto calls = gs->TakeCalls();
    int dailyLoads = 0;
    for (const auto& call : calls)
        if (call["op"] == "LoadScores") {
            EXPECT_EQ(call["board"], lb->dailyleaderboard);
            EXPECT_EQ(call["span"], "daily");
            EXPECT_EQ(call["rows"], call["start"] == "top" ? 1 : 5);
            ++dailyLoads;
        }
    // Four openings with two loads each: one top row for the leader line and five rows centred on
    // the player.
    EXPECT_EQ(dailyLoads, 8);
}

TEST_F(TopWindowTest, APlayerOffTheRowsGetsNoColourAndNoBadgeAndEmptyListsLeaveTheWindowLoading) {
    // The player is in neither row below, so this rank must survive as the base for a later badge.
    lb->localPlayerTempRank = 9;
    gs->SetScores(lb->dailyleaderboard, ScoreStart::PlayerCentred, {{1, "x", "300", 300}, {2, "y", "100", 100}});
    // The rows scripted for the daily board are the ones this window shows too.
    lb->ShowWeeklyWindow(true);
    EXPECT_EQ(Back(0), lb->playerColor);
    EXPECT_EQ(Back(1), lb->playerColor);
    EXPECT_FALSE(lb->playerPlusPosition->activeSelf());
    EXPECT_EQ(lb->localPlayerTempRank, 9);

    gs->SetScores(lb->dailyleaderboard, ScoreStart::Top, {});
    gs->SetScores(lb->dailyleaderboard, ScoreStart::PlayerCentred, {});
    lb->ShowWeeklyWindow(true);
    EXPECT_TRUE(tw.Logged("No scores loaded", LogLevel::Info));
    // The loading text stays up when no rows come, and the leader line and row colours of the
    // opening before are cleared.
    EXPECT_TRUE(lb->loadingText->activeSelf());
    EXPECT_EQ(lb->topPlayerName->text, "");
    EXPECT_EQ(Back(0), (Color{0, 0, 0, 0}));

    // Signed out the window does not open, and no alert shows either.
    gs->SetSignedIn(false);
    // Drops the triggers of the two openings above, so that the check sees only the signed-out
    // attempt.
    lb->weeklyWindowAnimator->TakeReceivedTriggers();
    lb->ShowDailyWindow(true);
    EXPECT_TRUE(lb->weeklyWindowAnimator->receivedTriggers().empty());
    EXPECT_TRUE(lb->gcAlertAnimator->receivedTriggers().empty());
}

TEST_F(TopWindowTest, AnswersComeInEitherOrderAndThoseOfAnEarlierOpeningAreDropped) {
    // Answers now queue up until released by index. After two openings, entries 0 and 1 belong to
    // the first and entries 2 and 3 to the second, in each pair the top row before the centred
    // rows.
    gs->SetHoldLoads(true);
    Around(20);
    lb->ShowDailyWindow(true);  // the top row and the centred rows, held
    gs->SetScores(lb->dailyleaderboard, ScoreStart::Top, {{1, "x", "800", 800}});
    Around(4);
    lb->ShowDailyWindow(true);
    ASSERT_EQ(gs->heldLoads(), 4u);
    // The new opening's centred rows first, then its top row, then each one's profiles.
    ASSERT_TRUE(gs->ReleaseLoad(3));
    // Taking out entry 3 left entry 2 in place. Both answers then ask for profiles, which queue
    // behind the first opening's two loads, so the loop keeps releasing index 2 until only entries
    // 0 and 1 remain.
    ASSERT_TRUE(gs->ReleaseLoad(2));
    while (gs->heldLoads() > 2) ASSERT_TRUE(gs->ReleaseLoad(2));
    EXPECT_EQ(Name(1), "4. Me");
    EXPECT_EQ(lb->topPlayerName->text, "1. Xena");
    // The first opening's answers arrive last and change nothing.
    while (gs->heldLoads() > 0) ASSERT_TRUE(gs->ReleaseLoad(0));
    EXPECT_EQ(Name(1), "4. Me");
    EXPECT_EQ(lb->topPlayerName->text, "1. Xena");
    // A late answer must not touch the stored rank either, since the next badge is computed from
    // it.
    EXPECT_EQ(lb->localPlayerTempRank, 4);
}

TEST_F(LeaderboardsGPTest, TheHighscoreIsRestoredFromTheMainBoardOnceAndNeverWrapped) {
    struct Case {
        int stored;
        int64_t onBoard;
        bool restoredBefore;
        int expected;
    };
    // In turn: an empty store takes the board's 300; a stored 500 beats 300; 5,000,000,000 is
    // capped at 2,147,483,647 instead of wrapping; and a store already marked as restored keeps
    // its 0.
    const Case cases[] = {
        {0, 300, false, 300},
        {500, 300, false, 500},
        {0, 5'000'000'000LL, false, std::numeric_limits<int>::max()},
        {0, 300, true, 0},
    };
    gs->SetSignedIn(true);
    gs->SetLocalUserId("me");
    // Reopening in memory gives an empty store. Otherwise the mark left by one case would block
    // the restore in the next.
    auto fresh = [] {
        Prefs::Close();
        Prefs::OpenInMemory();
    };
    for (const Case& c : cases) {
        fresh();
        PlayerPrefs::SetInt("highscore", c.stored);
        if (c.restoredBefore) PlayerPrefs::SetInt("restoredHighscore", 1);
        // The formatted score is no number, so the restored value has to come from the raw one.
        gs->SetScores(lb->leaderboard, ScoreStart::Top, {{12, "me", "x", c.onBoard}});
        lb->getLocalPlayerScore();
        EXPECT_EQ(PlayerPrefs::GetInt("highscore"), c.expected) << c.onBoard;
        // Money is set to the restored score, and only when the restore changed the highscore;
        // otherwise the key is missing and reads as 0.
        EXPECT_EQ(PlayerPrefs::GetInt("playermoney"), c.expected == c.stored ? 0 : c.expected) << c.onBoard;
        EXPECT_EQ(PlayerPrefs::GetInt("restoredHighscore"), 1) << c.onBoard;
        EXPECT_EQ(lb->localPlayerTempRank, 12);
    }
    // 300 against 500 still counts as the restore: a later better value is never taken.
    fresh();
    PlayerPrefs::SetInt("highscore", 500);
    // The board still holds the 300 of the last case, so this call changes no score but sets the
    // mark that stops the next one.
    lb->getLocalPlayerScore();
    gs->SetScores(lb->leaderboard, ScoreStart::Top, {{12, "me", "x", 900}});
    lb->getLocalPlayerScore();
    EXPECT_EQ(PlayerPrefs::GetInt("highscore"), 500);

    // No row for the player: nothing is written.
    fresh();
    gs->SetScores(lb->leaderboard, ScoreStart::Top, {{1, "someone", "x", 900}});
    lb->getLocalPlayerScore();
    // With no mark written, a later call can still restore.
    EXPECT_FALSE(PlayerPrefs::HasKey("restoredHighscore"));
}

}  // namespace
