/*
 * Checks how answers and finished games turn into experience, levels, counters and achievement
 * reports. Each answer or game raises a counter held by the component and stored in the prefs,
 * adds experience to the "xp" total, and reports the achievements that the new counts have reached
 * if the player is signed in. Level and bar are worked out from the stored experience, so tests
 * can write "xp" directly, while achievement tests set the component's own counters just below a
 * limit. The windows then show these values, and animator triggers tell whether they were opened
 * or closed.
 */
#include "progress/GameStats.h"

#include <gtest/gtest.h>

#include "online/LeaderboardsGP.h"
#include "platform/engine/Animator.h"
#include "platform/engine/UI.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "progress/LevelNoText.h"
#include "quiz/MoneyFormatter.h"
#include "support/TestWorld.h"

namespace {

// SetUp makes only the fake service and an empty root; a test calls MakeStats itself, so it may
// prepare the store first. Until then stats is null.
class GameStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gs = &GameServicesFake::Install();
        root = tw.Make("Stats");
    }
    // Removes the process-wide service so that the next test does not find this one's sign-in
    // state.
    void TearDown() override { GameServices::Install(nullptr); }

    template <class T>
    T* Child(const std::string& name) {
        // Parts are made under root, apart from objects such as "Again" that have to outlive it.
        return tw.Make(name, root)->AddComponent<T>();
    }

    // The statistics component with its windows; xp is stored before it wakes.
    GameStats* MakeStats() {
        stats = root->AddComponent<GameStats>();
        stats->levelNoText = Child<Text>("Level");
        stats->alertLevelNoText = Child<Text>("AlertLevel");
        stats->totalAnsweredText = Child<Text>("Total");
        stats->rightAnsweredText = Child<Text>("Right");
        stats->wrongAnsweredText = Child<Text>("Wrong");
        stats->rightPercentText = Child<Text>("Percent");
        stats->totalGamesPlayedText = Child<Text>("Played");
        stats->gamesWonText = Child<Text>("Won");
        stats->dailyPassedText = Child<Text>("Daily");
        stats->totalMoneyText = Child<Text>("Money");
        stats->statsWindowAnimator = Child<Animator>("StatsWindow");
        stats->levelAlertWindowAnimator = Child<Animator>("LevelAlert");
        stats->newLevelAnimator = Child<Animator>("NewLevel");
        return stats;
    }

    // Writes the total straight to the store, past the component, which reads it again at the next
    // level query.
    static void SetXp(int64_t xp) { Money::WriteTotal("xp", xp); }
    // A player with nothing stored starts at 25, which is exactly the threshold of level 1, so the
    // bar starts empty.
    static int64_t Xp() { return Money::ReadTotal("xp", "25"); }

    // The achievement ids reported since the last read.
    std::vector<std::string> Reported() {
        std::vector<std::string> ids;
        // Taking the calls empties the fake's list, and calls with another op are dropped along
        // with them. Each use therefore sees just what happened since the previous one.
        for (auto& c : gs->TakeCalls())
            if (c["op"] == "ReportProgress") {
                // Achievements are reported as complete in one go, never as partial progress.
                EXPECT_EQ(c["progress"], 100.0);
                ids.push_back(c["achievement"]);
            }
        return ids;
    }

    TestWorld tw;
    GameServicesFake* gs = nullptr;
    GameObject* root = nullptr;
    GameStats* stats = nullptr;
};

// Level n starts at 25 * n * n experience: 25, 100, 225 and so on up to 2500 for level 10. The bar
// is the share of the way from this level's threshold to the next: at 40 that is (40 - 25) / (100
// - 25) = 0.2.
TEST_F(GameStatsTest, LevelsAndTheBarFollowTheStoredExperience) {
    MakeStats();
    const int64_t xpForLevel[] = {25, 100, 225, 400, 625, 900, 1225, 1600, 2025, 2500};
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(stats->GetXPForLevel(n), xpForLevel[n - 1]) << n;

    struct Case {
        int64_t xp;
        int level;
        float bar;
    };
    // The pairs 99 and 100, 2499 and 2500 sit on both sides of a threshold. With 0 the level stays
    // at 1 rather than dropping to 0, and the bar goes negative: (0 - 25) / 75 = -1/3.
    for (Case c : {Case{25, 1, 0.0f}, Case{40, 1, 0.2f}, Case{99, 1, 74.0f / 75}, Case{100, 2, 0.0f},
                   Case{2499, 9, 474.0f / 475}, Case{2500, 10, 0.0f}, Case{0, 1, -1.0f / 3}}) {
        SetXp(c.xp);
        EXPECT_EQ(stats->GetCurrentLevel(), c.level) << c.xp;
        EXPECT_NEAR(stats->GetXPPartValue(), c.bar, 1e-6) << c.xp;
    }
    EXPECT_TRUE(tw.Logged("LEVEL 10: 2500", LogLevel::Info));
}

// The gain is the question number times a factor that grows by block of five: 1 up to question 5,
// 3 from 6 to 10 and 5 from 11 to 15. So question 5 gives 5, question 6 gives 18 and question 11
// gives 55.
TEST_F(GameStatsTest, EachAnswerAddsExperienceByTheQuestionsPassed) {
    MakeStats();
    struct Case {
        bool right;
        int questNo;
        int gain;
        int firstQuest;  // counted in "firstQuest"
    };
    for (Case c :
         {Case{false, 0, 0, 0}, Case{true, 1, 1, 1}, Case{false, 1, 1, 1}, Case{true, 2, 2, 0}, Case{true, 5, 5, 0},
          Case{true, 6, 18, 0}, Case{true, 10, 30, 0}, Case{true, 11, 55, 0}, Case{true, 15, 75, 0}}) {
        // The cases share one running store, so each compares the change and not the total.
        int64_t before = Xp();
        int first = PlayerPrefs::GetInt("firstQuest");
        stats->AddAnsweredQuest(c.right, c.questNo);
        EXPECT_EQ(Xp() - before, c.gain) << c.questNo;
        EXPECT_EQ(PlayerPrefs::GetInt("firstQuest") - first, c.firstQuest) << c.questNo;
    }
    EXPECT_EQ(PlayerPrefs::GetInt("questAnswered"), 9);
    EXPECT_EQ(PlayerPrefs::GetInt("rightQuestAnswered"), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("wrongQuestAnswered"), 2);
}

// Five right answers add 1 + 2 + 3 + 4 + 5 = 15 to the starting 25, and 15 of the 75 needed for
// level 2 is a fifth.
TEST_F(GameStatsTest, AFreshPlayerAnsweringFiveQuestionsFillsAFifthOfTheBar) {
    MakeStats();
    EXPECT_EQ(stats->GetCurrentLevel(), 1);
    EXPECT_FLOAT_EQ(stats->GetXPPartValue(), 0.0f);
    for (int q = 1; q <= 5; ++q) stats->AddAnsweredQuest(true, q);
    EXPECT_EQ(Xp(), 40);
    EXPECT_FLOAT_EQ(stats->GetXPPartValue(), 0.2f);
}

// The two wins lift experience from 25 to 225 and then to 325; the three losses add nothing.
TEST_F(GameStatsTest, FinishedGamesCountByModeAndWinsAddExperience) {
    MakeStats();
    stats->AddPlayedGame(true, 15, "daily");
    EXPECT_EQ(Xp(), 225);
    stats->AddPlayedGame(true, 12, "original");
    EXPECT_EQ(Xp(), 325);
    stats->AddPlayedGame(false, 1, "time");
    stats->AddPlayedGame(false, 4, "classic");
    stats->AddPlayedGame(false, 1, "multiplayer");
    EXPECT_EQ(Xp(), 325);

    EXPECT_EQ(PlayerPrefs::GetInt("playedGames"), 5);
    // Counts wins, whatever the question number: the game won at 12 is included.
    EXPECT_EQ(PlayerPrefs::GetInt("answeredAllFifteen"), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("numberOfLoosedGames"), 3);
    // Only losses passed with number 1 count here, the time and the multiplayer game; the classic
    // one ended at 4.
    EXPECT_EQ(PlayerPrefs::GetInt("numberOfLoosedFirstQuestGames"), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("numberOfDailyChallengesPlayed"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("numberOfDailyChallengesCompleted"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("numberOfOriginalPlayed"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("numberOfOriginalWon"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("numberOfTimeBasedPlayed"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("numberOfTimeBasedWon"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("numberOfClassicPlayed"), 1);
}

TEST_F(GameStatsTest, CountersComeBackFromTheStoreInANewSession) {
    MakeStats();
    stats->AddAnsweredQuest(true, 3);
    stats->AddPlayedGame(false, 2, "classic");
    // Made outside root, so that it survives the destruction of the first component's object.
    GameObject* other = tw.Make("Again");
    Destroy(root);
    // The old component has to be gone before the new one wakes, or the new one could not become
    // the instance; a frame lets the destruction take effect.
    tw.Frames(1);
    auto* again = other->AddComponent<GameStats>();
    ASSERT_EQ(GameStats::_instance, again);
    EXPECT_EQ(again->rigthAnsweredQuestionsNumber, 1);
    EXPECT_EQ(again->numberOfClassicPlayed, 1);
    EXPECT_EQ(again->numberOfLoosedGames, 1);
}

// A right answer raises the counter first and then reports, so a case of 49 is judged as 50. The
// first-question achievement is sent each time, followed by only the highest step reached: 4999
// right answers still give the thousand step, 5000 the next.
TEST_F(GameStatsTest, OnlyTheHighestRightAnswerAchievementIsReported) {
    MakeStats();
    gs->SetSignedIn(true);
    struct Case {
        int rightBefore;
        std::vector<std::string> reported;
    };
    for (const Case& c : std::vector<Case>{{0, {stats->oneQuestion}},
                                           {48, {stats->oneQuestion}},
                                           {49, {stats->oneQuestion, stats->fiftyQuestions}},
                                           {99, {stats->oneQuestion, stats->oneHundredQuestions}},
                                           {4998, {stats->oneQuestion, stats->oneKQuestions}},
                                           {4999, {stats->oneQuestion, stats->fiveKQuestions}}}) {
        stats->rigthAnsweredQuestionsNumber = c.rightBefore;
        stats->AddAnsweredQuest(true, 2);
        EXPECT_EQ(Reported(), c.reported) << c.rightBefore;
    }
    // A wrong answer still reports the count reached so far.
    stats->rigthAnsweredQuestionsNumber = 500;
    // The wrong answer leaves the count at 500, so the step for five hundred is sent again.
    stats->AddAnsweredQuest(false, 0);
    EXPECT_EQ(Reported(), (std::vector<std::string>{stats->oneQuestion, stats->fiveHundredsQuestions}));
}

// Reports missed while signed out are not queued: the win and the bank total never arrive. The
// fifty step still does, because the next answer compares the running count, now 51, with the
// limits instead of waiting for the exact 50.
TEST_F(GameStatsTest, NothingIsReportedOrKeptWhileSignedOut) {
    MakeStats();
    stats->rigthAnsweredQuestionsNumber = 49;
    stats->AddAnsweredQuest(true, 2);  // the 50th
    stats->AddPlayedGame(true, 15, "classic");
    stats->CheckBank(2'000'000'000);
    EXPECT_TRUE(Reported().empty());

    gs->SetSignedIn(true);
    stats->AddAnsweredQuest(true, 3);  // the 51st
    EXPECT_EQ(Reported(), (std::vector<std::string>{stats->oneQuestion, stats->fiftyQuestions}));
}

// Wins, losses on the first question and games played are judged separately after each game, and
// each sends its highest step. The second win replaces the first step, and the losses that follow
// still repeat the two-win step because the win count has not changed.
TEST_F(GameStatsTest, GameAchievementsFollowWinsLossesOnStartAndGamesPlayed) {
    MakeStats();
    gs->SetSignedIn(true);
    stats->AddPlayedGame(true, 15, "classic");
    EXPECT_EQ(Reported(), std::vector<std::string>{stats->winGame});
    stats->AddPlayedGame(true, 15, "classic");
    EXPECT_EQ(Reported(), std::vector<std::string>{stats->winTwoGames});

    // One below the limits, so that the single loss at question 1 makes them 5 and 30 at once.
    stats->numberOfLoosedFirstQuestGames = 4;
    stats->numberOfPlayedGames = 29;
    stats->AddPlayedGame(false, 1, "time");
    EXPECT_EQ(Reported(),
              (std::vector<std::string>{stats->winTwoGames, stats->looseFiveGamesOnStart, stats->playThirtyGames}));
    stats->numberOfPlayedGames = 9999;
    stats->AddPlayedGame(false, 3, "time");
    EXPECT_EQ(Reported(),
              (std::vector<std::string>{stats->winTwoGames, stats->looseFiveGamesOnStart, stats->playTenKGames}));
}

// Values just below a limit keep the lower step. The last case needs the full width: cut to 32
// bits, 5,000,000,000,000 would become 658,067,456 and fall below the billion.
TEST_F(GameStatsTest, BankAchievementsCompareTheWhole64BitTotal) {
    MakeStats();
    gs->SetSignedIn(true);
    struct Case {
        int64_t bank;
        std::string reported;
    };
    for (const Case& c : std::vector<Case>{{4'999'999, ""},
                                           {5'000'000, stats->fiveMillions},
                                           {50'000'000, stats->fiftyMillions},
                                           {999'999'999, stats->hundredMillions},
                                           {1'000'000'000, stats->billionDollars},
                                           {5'000'000'000'000LL, stats->billionDollars}}) {
        stats->CheckBank(c.bank);
        EXPECT_EQ(Reported(), c.reported.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reported})
            << c.bank;
    }
}

// The same total is reported a second time on purpose: CheckBank keeps no memory of what it sent,
// so the failed outcome can be seen with the same input.
TEST_F(GameStatsTest, TheReportOutcomeIsLogged) {
    MakeStats();
    gs->SetSignedIn(true);
    stats->CheckBank(5'000'000);
    EXPECT_TRUE(tw.Logged("Progress reported: True", LogLevel::Info));
    gs->SetReportsSucceed(false);
    stats->CheckBank(5'000'000);
    EXPECT_TRUE(tw.Logged("Progress reported: False", LogLevel::Info));
}

TEST_F(GameStatsTest, TheLevelUpWindowShowsTheOldLevelThenAnimatesAfterASecond) {
    MakeStats();
    auto* levelNo = tw.Make("LevelNo", root)->AddComponent<LevelNoText>();
    levelNo->alertLevelNoText = stats->alertLevelNoText;
    levelNo->confettiObject = tw.Make("Confetti", root);
    // The stored 25 gives level 1, the level the component already holds, so there is nothing to
    // announce.
    EXPECT_FALSE(stats->CheckForNewLevel());

    SetXp(230);  // level 3, two above the level last shown
    ASSERT_TRUE(stats->CheckForNewLevel());
    // The window opens with the old number; the new one is written only by ShowNewLevelNo, called
    // by hand below.
    EXPECT_EQ(stats->alertLevelNoText->text, "1");
    EXPECT_EQ(stats->levelAlertWindowAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"});
    // The second animation starts one second after the window, so it is still absent at 0.95 s and
    // present at 1.05 s.
    tw.Seconds(0.95);
    EXPECT_TRUE(stats->newLevelAnimator->receivedTriggers().empty());
    tw.Seconds(0.1);
    EXPECT_EQ(stats->newLevelAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"});

    levelNo->ShowNewLevelNo();
    EXPECT_EQ(stats->alertLevelNoText->text, "3");
    levelNo->HideConfetti();
    EXPECT_FALSE(levelNo->confettiObject->activeSelf());
    levelNo->ShowConfetti();
    EXPECT_TRUE(levelNo->confettiObject->activeSelf());

    // Closing is what records the new level: curlevel becomes 3, and the check that follows finds
    // nothing new.
    stats->ShowLevelAlertWindow(false);
    EXPECT_EQ(stats->curlevel, 3);
    EXPECT_EQ(stats->levelAlertWindowAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Hide"});
    EXPECT_EQ(stats->newLevelAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Stay"});
    EXPECT_FALSE(stats->CheckForNewLevel());
}

TEST_F(GameStatsTest, TheStatisticsWindowShowsCountsShareAndBank) {
    MakeStats();
    stats->ShowStatsWindow(true);
    // With no answers yet the share is shown as zero instead of being divided by a count of zero.
    EXPECT_EQ(stats->rightPercentText->text, "0.00%");
    EXPECT_EQ(stats->totalAnsweredText->text, "0");
    EXPECT_EQ(stats->levelNoText->text, "1");

    stats->AddAnsweredQuest(true, 1);
    stats->AddAnsweredQuest(true, 2);
    stats->AddAnsweredQuest(false, 2);
    stats->AddPlayedGame(true, 15, "daily");
    // The bank is read from the store when the window opens, so it shows only after the second
    // ShowStatsWindow call. Two right answers out of three give 66.67%.
    EncryptedPrefs::SetString("newHighscore", "1500");
    stats->ShowStatsWindow(true);
    EXPECT_EQ(stats->rightPercentText->text, "66.67%");
    EXPECT_EQ(stats->totalAnsweredText->text, "3");
    EXPECT_EQ(stats->rightAnsweredText->text, "2");
    EXPECT_EQ(stats->wrongAnsweredText->text, "1");
    EXPECT_EQ(stats->totalGamesPlayedText->text, "1");
    EXPECT_EQ(stats->gamesWonText->text, "1");
    EXPECT_EQ(stats->dailyPassedText->text, "1");
    EXPECT_EQ(stats->totalMoneyText->text, MoneyFormatter::GetMoneyStringFromString("1500"));
    EXPECT_EQ(stats->statsWindowAnimator->TakeReceivedTriggers(), (std::vector<std::string>{"Show", "Show"}));
    stats->ShowStatsWindow(false);
    EXPECT_EQ(stats->statsWindowAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Hide"});
}

TEST_F(GameStatsTest, AchievementsOpenThePlatformScreenOrAskToSignIn) {
    MakeStats();
    auto* lb = tw.Make("Leaderboards")->AddComponent<LeaderboardsGP>();
    lb->gcAlertAnimator = Child<Animator>("GcAlert");
    // Empties the list of whatever was called so far, so that the check for no calls below
    // concerns ShowAchievements alone.
    gs->TakeCalls();
    stats->ShowAchievements();
    EXPECT_EQ(lb->gcAlertAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"});
    EXPECT_TRUE(gs->TakeCalls().empty());

    gs->SetSignedIn(true);
    stats->ShowAchievements();
    EXPECT_TRUE(lb->gcAlertAnimator->receivedTriggers().empty());
    EXPECT_EQ(gs->TakeCalls(), nlohmann::json::parse(R"([{"op":"ShowAchievements"}])"));
}

}  // namespace
