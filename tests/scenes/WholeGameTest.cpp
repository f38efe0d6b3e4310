// Whole games over the real Game scene, played as a player would: taps on the screen's
// controls and time passing, read back as texts, triggers, sounds and stored totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "menu/MainMenu.h"
#include "online/LeaderboardsGP.h"
#include "platform/ads/AdsFake.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameLogic.h"
#include "quiz/GameUI.h"
#include "quiz/MoneyFormatter.h"
#include "quiz/QuestionsHolder.h"
#include "support/TestWorld.h"

namespace {

// The suffixes of the four answer buttons. AnswerButton scans them in this order, so with the
// right answer on A the wrong one it returns is B, and otherwise it is A.
const char* kLetters[] = {"A", "B", "C", "D"};

// Two questions on each rung; the right answer's text starts with "right", so the screen
// tells which button to tap.
QuestJson SmallBank(int perRung = 2) {
    QuestJson db;
    // Ids run on through the rungs as 100 + (d - 1) * perRung + k: with two per rung, rung 1 holds
    // 100 and 101 and rung 15 holds 128 and 129.
    int id = 100;
    for (int d = 1; d <= 15; ++d)
        for (int k = 0; k < perRung; ++k, ++id) {
            Quest q;
            q.id = id;
            q.Question = "question " + std::to_string(id);
            q.Answer1 = "a" + std::to_string(id);
            // This text and correctAnswer = 2 must name the same slot. AnswerButton goes by the
            // text and the game by the number, so if they disagreed the helpers would tap the
            // wrong button.
            q.Answer2 = "right " + std::to_string(id);
            q.Answer3 = "c" + std::to_string(id);
            q.Answer4 = "d" + std::to_string(id);
            q.difficulty = d;
            q.correctAnswer = 2;
            // Shown after a verdict as "40% answered correctly", which the question seven test
            // reads back.
            q.percent = "40";
            db.questions.push_back(q);
        }
    return db;
}

// The fixture loads the scene with a small known bank, and the tests then drive it in a fixed
// round: StartFromMenu, AnswerRight for the question, ContinueFromLadder to the next one. The last
// question opens no ladder, so that step is left out there. Triggers, Sounds and the fakes' Take
// calls empty what they read, so a check covers the time since the previous look, and the order of
// checks matters. googletest builds a new fixture for each test.
class WholeGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        // The tests compare English texts, so the language is set before the scene loads.
        PlayerPrefs::SetString("language", "EN");
        // Both fakes go in before the scene loads, so that its objects meet the fakes from their
        // first frame.
        ads = &AdsFake::Install();
        services = &GameServicesFake::Install();
        // The start-up offers would cover the menu: the daily reward is taken and the rate prompt answered.
        EncryptedPrefs::SetString("rewardTime", "2099-01-01T00:00:00");
        PlayerPrefs::SetInt("dontShowRate", 1);
        // A fatal failure here ends SetUp, and googletest then skips the test body, so the tests
        // can use logic, ui and bank without a null check.
        ASSERT_TRUE(tw->LoadScene("Game"));
        tw.Frames(2);
        logic = tw->FindObjectOfType<GameLogic>(true);
        ui = tw->FindObjectOfType<GameUI>(true);
        ASSERT_TRUE(logic && ui);
        bank = tw->FindObjectOfType<QuestionsHolder>(true);
        ASSERT_TRUE(bank);
        // The bank is swapped after the load, which would otherwise bring its own questions. The
        // per-difficulty store is emptied with it, so that no entry from the earlier bank is left
        // there to be drawn.
        bank->questions = SmallBank();
        bank->questionsForDiff.clear();
        // Drops the sounds of loading and the menu, so that a test's first Sounds() call starts
        // from here.
        tw->audio().Take();
    }

    // Taps through the event system, so a refused tap fails the test with its reason. The check is
    // non-fatal because googletest's ASSERT macros need a void function; callers that can't go on
    // wrap the call in ASSERT_TRUE.
    bool Click(const std::string& path) {
        std::string reason;
        bool ok = tw->events().ClickObject(tw->Find(path), &reason);
        EXPECT_TRUE(ok) << path << ": " << reason;
        return ok;
    }
    // Asks whether a tap would land, without tapping. The button must be active, interactable and
    // allowed by its canvas groups, and the raycast at its centre must hit this very button, so a
    // window lying over it gives false.
    bool CanClick(const std::string& path) {
        auto* o = tw->Find(path);
        if (!o || !o->activeInHierarchy()) return false;
        auto* b = o->GetComponent<Button>();
        if (!b || !b->interactable || !GroupsAllowInteraction(o)) return false;
        return tw->events().Raycast(o->WorldRect().center()).button == b;
    }
    // A missing object or label gives a marker with the path in it, so a failed comparison shows
    // which path was wrong instead of an empty string.
    std::string TextOf(const std::string& path) {
        auto* o = tw->Find(path);
        auto* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<no text " + path + ">";
    }
    // A path that finds nothing counts as inactive.
    bool Active(const std::string& path) {
        auto* o = tw->Find(path);
        return o && o->activeInHierarchy();
    }
    std::vector<std::string> Triggers(const std::string& path) {
        auto* o = tw->Find(path);
        auto* a = o ? o->GetComponent<Animator>() : nullptr;
        return a ? a->TakeReceivedTriggers() : std::vector<std::string>{};
    }
    // Whether the animator was sent the trigger since the last look; forgets what it was sent.
    bool Sent(const std::string& path, const std::string& trigger) {
        // Takes the whole list, so other triggers on the same animator are lost with it. To count
        // one trigger or look for several, call Triggers once and search the result, as the
        // classic game test does.
        auto t = Triggers(path);
        return std::find(t.begin(), t.end(), trigger) != t.end();
    }
    // Used before a timed or repeated check, so that a "Show" left from an earlier window can't
    // satisfy it.
    void ForgetTriggers() {
        for (auto* a : tw->FindObjectsOfType<Animator>(true)) a->TakeReceivedTriggers();
    }
    // Clip names of everything that started to play, in order; the taps' clicks aside.
    std::vector<std::string> Sounds() {
        // Stops are left out as well as the click source, so a test can compare the exact list of
        // clips the game itself started.
        std::vector<std::string> out;
        for (auto& e : tw->audio().Take())
            if (e.op != "Stop" && e.source != "Systems/SoundControl/Click") out.push_back(e.clip);
        return out;
    }
    // The button whose text reads as the right answer, or the first that does not.
    std::string AnswerButton(bool right) {
        for (auto* l : kLetters) {
            // The comparison with the flag turns one prefix test into both searches. With the
            // right answer on C, true gives AnswerC and false gives AnswerA. It reads the current
            // labels, so the path must be looked up again for each question.
            std::string path = "Canvas/Game/Quest/Answer" + std::string(l);
            if ((TextOf(path + "/Text").rfind("right", 0) == 0) == right) return path;
        }
        // Reached when no label matches, for example when no question is on the screen.
        return "";
    }
    std::string RightAnswer() { return AnswerButton(true); }
    std::string WrongAnswer() { return AnswerButton(false); }
    // Uses the game's own formatter, so the tests check the amount and not the way it is written.
    std::string Money(int amount) { return MoneyFormatter::GetMoneyString(amount); }
    int64_t Total(const std::string& key) { return Money::ReadTotal(key, "0"); }
    // Seconds between the tap and the verdict, by question number: 0.6 up to question 5, 2.0 up to
    // 10 and 3.0 from 11 on. The waits in this fixture build on it;
    // SuspenseAndVerdictTakeTheirTimeByTheClock checks one question of each band to within 0.05 s.
    static double Suspense(int q) { return q <= 5 ? 0.6 : q <= 10 ? 2.0 : 3.0; }

    // Taps the right answer of question q and waits out the suspense and the verdict.
    void AnswerRight(int q) {
        // Makes sure the test and the game agree on the question before tapping: for q = 3 it
        // expects "3 / 15", or "3 / 12" in the original mode. A fatal failure returns from this
        // helper but not from the calling test.
        ASSERT_EQ(TextOf("Canvas/Game/Status/Counter"),
                  std::to_string(q) + (logic->gameMode == "original" ? " / 12" : " / 15"));
        ASSERT_TRUE(Click(RightAnswer())) << "question " << q;
        // Two seconds of verdict plus 0.05 s of margin: 2.65 s in all for question 1 and 4.05 s
        // for question 7. On return the ladder is opening, or after the last question the closing
        // windows are.
        tw.Seconds(Suspense(q) + 2.05);
    }
    // On the ladder window: waits for the count-up, checks the prize, goes on.
    void ContinueFromLadder(int prize) {
        // The prize label counts up, so reading it earlier could give a value on the way to the
        // prize.
        tw.Seconds(1.7);
        EXPECT_EQ(TextOf("Canvas/Ladder/MoneyRect/Prize"), Money(prize));
        ASSERT_TRUE(Click("Canvas/Ladder/Continue"));
        // Lets the next question come up before the caller reads the counter or taps an answer.
        tw.Seconds(0.5);
    }

    // From the menu into a game of the mode, past the first-time tutorial.
    void StartFromMenu(const std::string& mode) {
        // The daily game starts straight from the menu; the others go through the list of modes. A
        // mode other than "daily", "classic" or "original" ends up as Time.
        if (mode == "daily") {
            Click("Canvas/Menu/Daily");
        } else {
            Click("Canvas/Menu/Play");
            tw.Seconds(0.5);
            Click("Canvas/Menu/Modes/" + std::string(mode == "classic"    ? "Classic"
                                                     : mode == "original" ? "Original"
                                                                          : "Time"));
        }
        tw.Seconds(0.5);
        // Either cover may be absent, for example when a test sets tutorialShown first or starts a
        // second game, so each is closed only if it is up.
        if (Active("Canvas/Game/Tutorial")) Click("Canvas/Game/Tutorial/Close");
        if (Active("Canvas/Game/DailyNotice")) Click("Canvas/Game/DailyNotice/Close");
        tw.Seconds(0.1);
        EXPECT_TRUE(Sent("Canvas/Game", "Show"));
        // Triggers of the start are dropped, so tests see what comes after it. Sounds are kept,
        // which is why the classic test can still read "GameStart".
        ForgetTriggers();
    }

    // The world comes first and the pointers below are borrowed from it or from the fakes. They
    // are looked up once in SetUp, so they hold as long as the same scene stays loaded.
    TestWorld tw;
    AdsFake* ads = nullptr;
    GameServicesFake* services = nullptr;
    GameLogic* logic = nullptr;
    GameUI* ui = nullptr;
    QuestionsHolder* bank = nullptr;
};

// Prizes indexed by question number, with 0 in front for a game without a right answer. The tests
// use it for the classic and daily modes; the safe steps are 5, 10 and 15.
const int kStandard[] = {0,     500,   1000,   2000,   3000,   5000,   10000,   15000,
                         25000, 50000, 100000, 200000, 400000, 800000, 1500000, 3000000};
// The twelve-question ladder, indexed the same way, with safe steps at 3, 8 and 12.
const int kOriginal[] = {0, 500, 1000, 2000, 5000, 10000, 20000, 50000, 75000, 150000, 250000, 500000, 1000000};

// Plays the longest path and checks at each question the prize, safe icon, sounds and entry
// animation, then the order of the closing windows.
TEST_F(WholeGameTest, ClassicGameIsWonAtTheFifteenthQuestionAfterTheLevelUpWindow) {
    StartFromMenu("classic");
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GameStart"});
    // The label is set to the infinity sign although the timer itself is hidden in this mode.
    EXPECT_EQ(TextOf("Canvas/Game/Status/Timer/Text"), "\u221E");
    EXPECT_TRUE(Active("Canvas/Game/Status/GameIcon"));
    EXPECT_FALSE(Active("Canvas/Game/Status/Timer"));

    for (int q = 1; q <= 15; ++q) {
        // The status line shows the prize being played for, not the one already won: question 1
        // shows 500.
        EXPECT_EQ(TextOf("Canvas/Game/Status/Score"), Money(kStandard[q])) << q;
        EXPECT_EQ(Active("Canvas/Game/Status/SafeIcon"), q == 5 || q == 10 || q == 15) << q;
        EXPECT_EQ(TextOf("Canvas/Game/Quest/Question/Text").rfind("question ", 0), 0u);
        // The record keeps its right answer second; the shuffle never leaves it there.
        EXPECT_NE(RightAnswer(), "Canvas/Game/Quest/AnswerB") << q;
        // Question 1 is left out because its jingle was read above. From then on the list must
        // hold the new question's cue alone, so the ladder may add no sound of its own.
        if (q > 1) {
            const char* stage = q <= 5    ? "Question1_5"
                                : q <= 10 ? "Question6_10"
                                : q <= 14 ? "Question11"
                                          : "Question15";
            EXPECT_EQ(Sounds(), std::vector<std::string>{stage}) << q;
        }
        // Taken once per question, so the count below is for this question alone.
        auto triggers = Triggers("Canvas/Game");
        // The first question comes without its entry animation; the rest slide in.
        EXPECT_EQ(std::count(triggers.begin(), triggers.end(), "ShowQuest"), q == 1 ? 0 : 1) << q;
        AnswerRight(q);
        // The tap's cue changes at question 6, the same place where the suspense grows from 0.6 to
        // 2 seconds.
        EXPECT_EQ(Sounds(), (std::vector<std::string>{q < 6 ? "chooseAnswer" : "AnswerAccepted", "RightAnswer"})) << q;
        if (q < 15) ContinueFromLadder(kStandard[q]);
    }

    // 460 points from fifteen answers: the level-up window comes before the result.
    EXPECT_TRUE(Sent("Canvas/LevelUp", "Show"));
    EXPECT_FALSE(Sent("Canvas/EndWindow", "Show"));
    // The two waits bracket the delay: nothing after 0.9 s, the new level after 1.1 s.
    tw.Seconds(0.9);
    EXPECT_FALSE(Sent("Canvas/LevelUp/NewLevel", "Show"));
    tw.Seconds(0.2);
    EXPECT_TRUE(Sent("Canvas/LevelUp/NewLevel", "Show"));
    tw.Seconds(3);
    EXPECT_EQ(TextOf("Canvas/LevelUp/NewLevel/LevelNo"), "4");
    ASSERT_TRUE(Click("Canvas/LevelUp/Close"));
    tw.Seconds(0.5);

    EXPECT_TRUE(Sent("Canvas/EndWindow", "Show"));
    auto sounds = Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "win"), sounds.end());
    EXPECT_TRUE(Active("Canvas/EndWindow/MoneyParticles"));
    // Either set of fireworks will do; the test doesn't depend on which one is shown.
    EXPECT_TRUE(Active("Canvas/EndWindow/Fireworks1") || Active("Canvas/EndWindow/Fireworks2"));
    EXPECT_TRUE(CanClick("Canvas/EndWindow/Replay"));
    EXPECT_EQ(TextOf("Canvas/EndWindow/WinText"), "Congratulations! You won " + Money(3000000) + "!");
    // The full win leaves the quote empty, while the lost game further down must have one.
    EXPECT_EQ(TextOf("Canvas/EndWindow/Quote"), "");
    EXPECT_EQ(Total("newHighscore"), 3000000);
    EXPECT_EQ(Total("newPlayerMoney"), 3000000);
}

// Six right answers reach 10 000, but a wrong one falls back to the last safe step, question 5, so
// 5 000 is what gets booked.
TEST_F(WholeGameTest, WrongAnswerAtQuestionSevenEndsWithTheFirstSafeAmount) {
    StartFromMenu("classic");
    for (int q = 1; q <= 6; ++q) {
        AnswerRight(q);
        ContinueFromLadder(kStandard[q]);
    }
    // Clears the six answers' sounds, so that the list read after the verdict belongs to question
    // 7.
    Sounds();
    ASSERT_TRUE(Click(WrongAnswer()));
    tw.Seconds(Suspense(7) + 0.05);
    auto sounds = Sounds();
    EXPECT_EQ(sounds.back(), "WrongAnswer");
    // No video is ready, so the end control shows at once after the verdict.
    tw.Seconds(2);
    EXPECT_TRUE(Sent("Canvas/Game/EndControls/EndGame", "Show"));
    // The continue offer needs a rewarded video to be ready, and this test never gives the fake
    // one.
    EXPECT_FALSE(Sent("Canvas/Game/EndControls/ContinueAd", "Animate"));
    EXPECT_TRUE(Active("Canvas/Game/Rating"));
    EXPECT_EQ(TextOf("Canvas/Game/Rating/RightPercent"), "40% answered correctly");
    tw.Seconds(0.5);
    EXPECT_FALSE(CanClick("Canvas/Game/Top/MoneyButton"));
    ASSERT_TRUE(Click("Canvas/Game/EndControls/EndGame"));
    tw.Seconds(0.5);

    EXPECT_TRUE(Sent("Canvas/EndWindow", "Show"));
    sounds = Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "win"), sounds.end()) << "5 000 won is a win picture";
    EXPECT_TRUE(Active("Canvas/EndWindow/MoneyParticles"));
    // Fireworks are kept for the full win; a safe amount gets the money particles alone.
    EXPECT_FALSE(Active("Canvas/EndWindow/Fireworks1") || Active("Canvas/EndWindow/Fireworks2"));
    EXPECT_EQ(Total("newHighscore"), 5000);

    // Another game straight from the end window.
    ASSERT_TRUE(Click("Canvas/EndWindow/Replay"));
    tw.Seconds(0.5);
    EXPECT_EQ(TextOf("Canvas/Game/Status/Counter"), "1 / 15");
    EXPECT_TRUE(CanClick(RightAnswer()));
}

// No safe step was reached, so the game pays kStandard[0], the sound is applause and a quote
// appears.
TEST_F(WholeGameTest, WrongFirstAnswerEndsWithNothingAndApplause) {
    StartFromMenu("classic");
    ASSERT_TRUE(Click(WrongAnswer()));
    tw.Seconds(Suspense(1) + 2.05);
    ASSERT_TRUE(Click("Canvas/Game/EndControls/EndGame"));
    tw.Seconds(0.5);
    EXPECT_TRUE(Sent("Canvas/EndWindow", "Show"));
    auto sounds = Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "claps"), sounds.end());
    EXPECT_FALSE(Active("Canvas/EndWindow/MoneyParticles"));
    EXPECT_EQ(TextOf("Canvas/EndWindow/WinText"),
              "Game over! You're leaving with " + Money(0) + ". Better luck next time!");
    EXPECT_NE(TextOf("Canvas/EndWindow/Quote"), "");
    EXPECT_EQ(Total("newHighscore"), 0);
}

// After the game, no top control takes a tap, and each looks it: faded, label and all.
TEST_F(WholeGameTest, TheTopControlsLookLockedOnceTheGameEnds) {
    const char* top[] = {"Canvas/Game/Top/MenuButton", "Canvas/Game/Top/TutorialButton", "Canvas/Game/Top/LadderButton",
                         "Canvas/Game/Top/MoneyButton"};
    auto look = [&](const char* path) {
        auto* group = tw->Find(path)->GetComponent<CanvasGroup>();
        // A control without a canvas group counts as unlocked and fully opaque, the same pair
        // expected during a question.
        return group ? std::make_pair(group->interactable, group->alpha) : std::make_pair(true, 1.0f);
    };
    // Both endings run in one test on purpose: the second pass also shows that a new game unlocks
    // the controls the first one faded.
    for (bool takeMoney : {false, true}) {
        SCOPED_TRACE(takeMoney ? "money taken" : "wrong answer");
        StartFromMenu("classic");
        for (auto* path : top) EXPECT_EQ(look(path), std::make_pair(true, 1.0f)) << path << " during the question";
        if (takeMoney) {
            ASSERT_TRUE(Click("Canvas/Game/Top/MoneyButton"));
            tw.Seconds(0.5);
            ASSERT_TRUE(Click("Canvas/TakeMoney/Confirm"));
            // Taken money is booked about two seconds after the confirmation, so the end window
            // needs this longer wait.
            tw.Seconds(2.5);
        } else {
            ASSERT_TRUE(Click(WrongAnswer()));
            tw.Seconds(Suspense(1) + 2.05);
            ASSERT_TRUE(Click("Canvas/Game/EndControls/EndGame"));
            tw.Seconds(0.5);
        }
        ASSERT_TRUE(Sent("Canvas/EndWindow", "Show"));
        for (auto* path : top) {
            EXPECT_FALSE(look(path).first) << path;
            EXPECT_LT(look(path).second, 0.5f) << path;
        }
        ASSERT_TRUE(Click("Canvas/EndWindow/Menu"));
        tw.Seconds(1);
    }
}

TEST_F(WholeGameTest, OriginalGameIsWonAtTheTwelfthQuestion) {
    StartFromMenu("original");
    for (int q = 1; q <= 12; ++q) {
        EXPECT_EQ(TextOf("Canvas/Game/Status/Score"), Money(kOriginal[q])) << q;
        EXPECT_EQ(Active("Canvas/Game/Status/SafeIcon"), q == 3 || q == 8 || q == 12) << q;
        AnswerRight(q);
        if (q < 12) ContinueFromLadder(kOriginal[q]);
    }
    // Whether the points reach a new level is not this test's concern, so the window is closed if
    // it came. It stands before the result and must go first.
    if (Sent("Canvas/LevelUp", "Show")) {
        tw.Seconds(1.5);
        ASSERT_TRUE(Click("Canvas/LevelUp/Close"));
    }
    tw.Seconds(0.5);
    EXPECT_TRUE(Sent("Canvas/EndWindow", "Show"));
    // A win here counts under the mode's own key and in the general total as well.
    EXPECT_EQ(Total("newHighscoreoriginal"), 1000000);
    EXPECT_EQ(Total("newHighscore"), 1000000);
    EXPECT_EQ(Total("newPlayerMoney"), 1000000);
}

TEST_F(WholeGameTest, TimeModeRunsOutAndIsContinuedByAFinishedVideo) {
    // Set before the time runs out, because the continue offer appears only when a video is ready.
    ads->SetFill(AdKind::Rewarded, true);
    StartFromMenu("time");
    EXPECT_TRUE(Active("Canvas/Game/Status/Timer"));
    EXPECT_FALSE(Active("Canvas/Game/Status/GameIcon"));
    AnswerRight(1);
    ContinueFromLadder(500);
    EXPECT_EQ(TextOf("Canvas/Game/Status/Timer/Text"), "60");
    tw.Seconds(29.6);
    EXPECT_EQ(TextOf("Canvas/Game/Status/Timer/Text"), "30");
    Sounds();
    // Together with the 29.6 s above this makes 60.6 s, just past the 60 second limit.
    tw.Seconds(31);
    auto sounds = Sounds();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), "time_up");
    EXPECT_EQ(TextOf("Canvas/Game/Status/Timer/Text"), "0");
    // Question 1's 500 lies below the first safe step, so running out of time on question 2 leaves
    // nothing.
    EXPECT_EQ(logic->wonMoney, 0);

    // The continue offer stands alone for three seconds, counting down.
    EXPECT_TRUE(Sent("Canvas/Game/EndControls/ContinueAd", "Animate"));
    EXPECT_EQ(TextOf("Canvas/Game/EndControls/ContinueTimer/Text"), "3");
    tw.Seconds(1);
    EXPECT_EQ(TextOf("Canvas/Game/EndControls/ContinueTimer/Text"), "2");
    tw.Seconds(1);
    EXPECT_EQ(TextOf("Canvas/Game/EndControls/ContinueTimer/Text"), "1");
    EXPECT_FALSE(Sent("Canvas/Game/EndControls/EndGame", "Show"));
    // Brings the countdown to 3.05 s, just past the three seconds for which the offer stands
    // alone.
    tw.Seconds(1.05);
    EXPECT_TRUE(Sent("Canvas/Game/EndControls/EndGame", "Show"));
    EXPECT_FALSE(Active("Canvas/Game/EndControls/ContinueTimer"));

    ASSERT_TRUE(Click("Canvas/Game/EndControls/ContinueAd"));
    // Gives the video time to open before the fake ends it.
    tw.Frames(2);
    ASSERT_TRUE(ads->Finish(AdOutcome::Finish));
    tw.Seconds(0.5);
    // The game goes on at the same question number with a full clock, not from question 1.
    EXPECT_EQ(TextOf("Canvas/Game/Status/Counter"), "2 / 15");
    EXPECT_EQ(TextOf("Canvas/Game/Status/Timer/Text"), "60");
    EXPECT_TRUE(CanClick(RightAnswer()));
    // The end control has already been shown once; without this the check after the next wrong
    // answer could pass on the old trigger.
    ForgetTriggers();

    // The offer is made once a game: the next wrong answer brings the end control at once.
    ASSERT_TRUE(Click(WrongAnswer()));
    tw.Seconds(Suspense(2) + 2.05);
    EXPECT_TRUE(Sent("Canvas/Game/EndControls/EndGame", "Show"));
    EXPECT_FALSE(Sent("Canvas/Game/EndControls/ContinueAd", "Animate"));
}

// The daily mode shows its own notice instead of the tutorial, offers no replay, and keeps its
// winnings out of the general totals.
TEST_F(WholeGameTest, DailyChallengeHidesTheLifelinesAndBooksOnlyTheDailyTotal) {
    Click("Canvas/Menu/Daily");
    tw.Seconds(0.5);
    EXPECT_FALSE(Active("Canvas/Game/Tutorial"));
    ASSERT_TRUE(Active("Canvas/Game/DailyNotice"));
    EXPECT_EQ(TextOf("Canvas/Game/DailyNotice/Close/Label"), "Close");
    EXPECT_EQ(TextOf("Canvas/Game/DailyNotice/Rules").rfind("Today's challenge", 0), 0u);
    ASSERT_TRUE(Click("Canvas/Game/DailyNotice/Close"));
    EXPECT_FALSE(Active("Canvas/Game/DailyNotice"));
    EXPECT_FALSE(Active("Canvas/Game/Lifelines/Fifty"));
    EXPECT_FALSE(Active("Canvas/Game/Lifelines/Chance"));
    EXPECT_TRUE(Active("Canvas/Game/Status/Timer"));
    for (int q = 1; q <= 15; ++q) {
        AnswerRight(q);
        if (q < 15) ContinueFromLadder(kStandard[q]);
    }
    if (Sent("Canvas/LevelUp", "Show")) {
        tw.Seconds(1.5);
        ASSERT_TRUE(Click("Canvas/LevelUp/Close"));
    }
    tw.Seconds(0.5);
    EXPECT_TRUE(Sent("Canvas/EndWindow", "Show"));
    EXPECT_FALSE(Active("Canvas/EndWindow/Replay"));
    EXPECT_EQ(Total("dailyHighscore"), 3000000);
    EXPECT_EQ(Total("newHighscore"), 0);
    EXPECT_EQ(Total("newPlayerMoney"), 0);
}

// The notice covers the first question: reading the rules costs none of its 60 seconds.
TEST_F(WholeGameTest, TheDailyClockWaitsBehindItsNotice) {
    Click("Canvas/Menu/Daily");
    // Longer than the whole 60 second limit, so a clock running behind the notice would have
    // reached zero by now.
    tw.Seconds(90);
    ASSERT_TRUE(Active("Canvas/Game/DailyNotice"));
    EXPECT_EQ(TextOf("Canvas/Game/Status/Timer/Text"), "60");
    EXPECT_FALSE(Active("Canvas/Game/TimeUp"));
    ASSERT_TRUE(Click("Canvas/Game/DailyNotice/Close"));
    tw.Seconds(30);
    // One second of slack either way, since the label shows whole seconds.
    int left = std::atoi(TextOf("Canvas/Game/Status/Timer/Text").c_str());
    EXPECT_TRUE(left >= 29 && left <= 31) << left << " s left, 30 s after the close";
    Sounds();
    // Brings the time since the close to 62 s, past the limit.
    tw.Seconds(32);
    auto sounds = Sounds();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), "time_up") << "the clock runs on from the close";
}

TEST_F(WholeGameTest, SecondChanceForgivesOneWrongTap) {
    StartFromMenu("classic");
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Chance"));
    EXPECT_TRUE(Active("Canvas/Game/Lifelines/Chance/Armed"));
    // The lifeline is marked as used as soon as it is armed, not when it saves a wrong tap.
    EXPECT_TRUE(Active("Canvas/Game/Lifelines/Chance/NoSign"));
    // The path is kept so that the later check looks at the button that was tapped.
    std::string wrong = WrongAnswer();
    ASSERT_TRUE(Click(wrong));
    tw.Seconds(Suspense(1) + 0.05);
    auto sounds = Sounds();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), "SecondChance");
    EXPECT_FALSE(CanClick(wrong));
    EXPECT_TRUE(CanClick(RightAnswer()));
    // The answer locked the top controls; a forgiven tap has to give them back.
    EXPECT_TRUE(CanClick("Canvas/Game/Top/MoneyButton"));
    ASSERT_TRUE(Click(RightAnswer()));
    tw.Seconds(Suspense(1) + 0.05);
    EXPECT_EQ(Sounds().back(), "RightAnswer");
    tw.Seconds(2);
    ContinueFromLadder(500);
    EXPECT_FALSE(Active("Canvas/Game/Lifelines/Chance/Armed"));
}

// Taking the money pays the last prize won, here kStandard[3] = 2 000, even though no safe step
// has been reached.
TEST_F(WholeGameTest, MoneyTakenDuringAQuestionIsBookedTwoSecondsLater) {
    StartFromMenu("classic");
    for (int q = 1; q <= 3; ++q) {
        AnswerRight(q);
        ContinueFromLadder(kStandard[q]);
    }
    ASSERT_TRUE(Click("Canvas/Game/Top/MoneyButton"));
    tw.Seconds(0.5);
    EXPECT_TRUE(Sent("Canvas/TakeMoney", "Show"));
    EXPECT_EQ(TextOf("Canvas/TakeMoney/Text"), "Do you want to take " + Money(2000) + " and end the game?");
    ASSERT_TRUE(Click("Canvas/TakeMoney/Confirm"));
    EXPECT_FALSE(CanClick(RightAnswer()));
    // The end window must be absent at 1.9 s and present at 2.2 s, which brackets the two-second
    // delay.
    tw.Seconds(1.9);
    EXPECT_FALSE(Sent("Canvas/EndWindow", "Show"));
    tw.Seconds(0.3);
    EXPECT_TRUE(Sent("Canvas/EndWindow", "Show"));
    EXPECT_EQ(Total("newHighscore"), 2000);
}

TEST_F(WholeGameTest, LeavingWhileTheTakenMoneyWaitsBooksNothing) {
    StartFromMenu("classic");
    AnswerRight(1);
    ContinueFromLadder(500);
    ASSERT_TRUE(Click("Canvas/Game/Top/MoneyButton"));
    tw.Seconds(0.5);
    ASSERT_TRUE(Click("Canvas/TakeMoney/Confirm"));
    // Leaves a quarter of the way into the two-second wait, while the booking is still pending.
    tw.Seconds(0.5);
    ui->GoMenu();  // as the match driver leaves
    // Runs well past the moment when the booking would have come.
    tw.Seconds(3);
    EXPECT_FALSE(Sent("Canvas/EndWindow", "Show"));
    EXPECT_EQ(Total("newHighscore"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("playedGames"), 0);
}

TEST_F(WholeGameTest, MoneyTakenOnTheLadderIsBookedAtOnce) {
    StartFromMenu("classic");
    AnswerRight(1);
    ContinueFromLadder(500);
    AnswerRight(2);
    // AnswerRight has left the ladder opening; the tap on its money button needs it in place.
    tw.Seconds(0.5);
    ASSERT_TRUE(Click("Canvas/Ladder/TakeMoney"));
    tw.Seconds(0.5);
    ASSERT_TRUE(Click("Canvas/TakeMoney/Confirm"));
    // Two frames are enough here, unlike the two-second wait during a question.
    tw.Frames(2);
    EXPECT_TRUE(Sent("Canvas/EndWindow", "Show"));
    EXPECT_EQ(Total("newHighscore"), 1000);
}

TEST_F(WholeGameTest, LeavingDuringTheJingleLeavesTheMenuSilent) {
    // Skips the tutorial, so the game and its jingle start at once. StartFromMenu isn't used
    // because its waits would eat into the jingle.
    PlayerPrefs::SetInt("tutorialShown", 1);
    Click("Canvas/Menu/Play");
    tw.Seconds(0.5);
    ASSERT_TRUE(Click("Canvas/Menu/Modes/Classic"));
    tw.Frames(2);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GameStart"});
    ASSERT_TRUE(Click("Canvas/Game/Top/MenuButton"));
    tw.Seconds(6);  // past the jingle's length
    // The check above took the jingle, so a cue timed to follow it would show up here.
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(CanClick("Canvas/Menu/Play"));
}

TEST_F(WholeGameTest, ConfirmationAfterTimeUpChangesNothing) {
    // With insurance on, a tap on an answer only opens the popup; the answer counts after the
    // confirmation.
    PlayerPrefs::SetInt("insurance", 1);
    StartFromMenu("time");
    ASSERT_TRUE(Click(RightAnswer()));
    EXPECT_TRUE(Active("Canvas/Game/InsurancePopup"));
    Sounds();
    // The clock keeps running behind the popup and passes its 60 seconds here.
    tw.Seconds(61.5);
    EXPECT_EQ(Sounds().back(), "time_up");
    // The popup may already have closed itself. If it still takes a tap, that tap must not count
    // as an answer.
    if (CanClick("Canvas/Game/InsurancePopup/Box/Confirm")) Click("Canvas/Game/InsurancePopup/Box/Confirm");
    tw.Seconds(3);
    auto sounds = Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "chooseAnswer"), 0);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "RightAnswer"), 0);
    EXPECT_EQ(logic->passedQuestion, 0);
    EXPECT_FALSE(Active("Canvas/Game/InsurancePopup"));
}

TEST_F(WholeGameTest, EndControlTappedTwiceBooksTheGameOnce) {
    StartFromMenu("classic");
    AnswerRight(1);
    ContinueFromLadder(500);
    ASSERT_TRUE(Click(WrongAnswer()));
    tw.Seconds(Suspense(2) + 2.5);
    ASSERT_TRUE(Click("Canvas/Game/EndControls/EndGame"));
    // One frame only, so the second tap comes while the first is still being handled.
    tw.Frames(1);
    if (CanClick("Canvas/Game/EndControls/EndGame")) Click("Canvas/Game/EndControls/EndGame");
    // Called directly, so a repeat reaches the UI even if the button itself no longer takes taps.
    ui->HideEndGameButton();
    tw.Seconds(0.5);
    auto triggers = Triggers("Canvas/EndWindow");
    EXPECT_EQ(std::count(triggers.begin(), triggers.end(), "Show"), 1);
    // One right answer is below the first safe step, so the game counts as played but adds no
    // money.
    EXPECT_EQ(Total("newHighscore"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("playedGames"), 1);
}

TEST_F(WholeGameTest, SkippedContinueVideoLeavesTheGameOverAndALaterVideoServesOnlyItsOwnPurpose) {
    ads->SetFill(AdKind::Rewarded, true);
    StartFromMenu("classic");
    ASSERT_TRUE(Click(WrongAnswer()));
    tw.Seconds(Suspense(1) + 2.1);
    ASSERT_TRUE(Click("Canvas/Game/EndControls/ContinueAd"));
    tw.Frames(2);
    ASSERT_TRUE(ads->Finish(AdOutcome::Skip));
    // Longer than the offer's three-second countdown, so the end control is up again for the tap
    // below.
    tw.Seconds(3.5);
    EXPECT_EQ(logic->questionNo, 1);
    // A skipped video doesn't use up the offer and doesn't move the game on.
    EXPECT_FALSE(logic->usedVideoAdHint);
    ASSERT_TRUE(Click("Canvas/Game/EndControls/EndGame"));
    tw.Seconds(0.5);
    ASSERT_TRUE(Sent("Canvas/EndWindow", "Show"));
    ASSERT_TRUE(Click("Canvas/EndWindow/Menu"));
    tw.Seconds(1);

    // A video for a daily attempt, watched to the end, gives the attempt and restarts nothing.
    EncryptedPrefs::SetInt(MainMenu::AttemptsKey(), 0);
    ForgetTriggers();
    Sounds();
    ASSERT_TRUE(Click("Canvas/Menu/Daily"));
    tw.Seconds(0.5);
    ASSERT_TRUE(Click("Canvas/Menu/NoAttempts/Watch"));
    tw.Frames(2);
    ASSERT_TRUE(ads->Finish(AdOutcome::Finish));
    tw.Seconds(1);
    EXPECT_EQ(MainMenu::GetTodayAttempts(), 1);
    EXPECT_FALSE(Sent("Canvas/Game", "Show"));
    EXPECT_FALSE(Sent("Canvas/Game", "ShowQuest"));
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(WholeGameTest, ContinueFlagOnTheLadderRestartsNothing) {
    StartFromMenu("classic");
    AnswerRight(1);
    logic->shouldContinueGame = true;  // as a stray reward would leave it
    tw.Seconds(1);
    // The flag is dropped while the ladder is open, so it can't fire later on the next question.
    EXPECT_FALSE(logic->shouldContinueGame);
    EXPECT_EQ(logic->questionNo, 1);
    EXPECT_FALSE(logic->usedVideoAdHint);
    ContinueFromLadder(500);
    EXPECT_EQ(TextOf("Canvas/Game/Status/Counter"), "2 / 15");
}

TEST_F(WholeGameTest, NewGameStartedDuringTheCheckIsNotTouchedByTheOldOne) {
    StartFromMenu("classic");
    // Five right answers bring the game to the two-second suspense, long enough to start another
    // game inside it, and past a safe step whose 5 000 would show if it were booked.
    for (int q = 1; q <= 5; ++q) {
        AnswerRight(q);
        ContinueFromLadder(kStandard[q]);
    }
    ASSERT_TRUE(Click(WrongAnswer()));  // question 6: two seconds of suspense
    tw.Seconds(0.5);
    EXPECT_FALSE(CanClick("Canvas/Game/Top/MenuButton")) << "the answer locks the top controls";
    Sounds();
    logic->NewGame(false);  // as the console or a match would start one
    // Drops what the new game's start sent, so later triggers can come only from what happens
    // during the wait.
    ForgetTriggers();
    // The old check had 1.5 s of suspense and 2 s of verdict to go, so five seconds would let all
    // of it through.
    tw.Seconds(5);
    auto sounds = Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "WrongAnswer"), 0);
    EXPECT_FALSE(Sent("Canvas/Game/EndControls/EndGame", "Show"));
    EXPECT_EQ(TextOf("Canvas/Game/Status/Counter"), "1 / 15");
    EXPECT_TRUE(CanClick(RightAnswer()));
    EXPECT_EQ(Total("newHighscore"), 0);
}

TEST_F(WholeGameTest, BadQuestionIsSentFromTheEndControlsAndTheRatingGreysOut) {
    StartFromMenu("classic");
    ASSERT_TRUE(Click(WrongAnswer()));
    tw.Seconds(Suspense(1) + 2.5);
    ASSERT_TRUE(Click("Canvas/Game/Rating/Like"));
    // Rating one way locks the other button too, so a question is rated once.
    EXPECT_FALSE(CanClick("Canvas/Game/Rating/Dislike"));
    ASSERT_TRUE(Click("Canvas/Game/EndControls/BadQuest"));
    tw.Seconds(0.5);
    EXPECT_TRUE(Sent("Canvas/BadQuestion", "Show"));
    ASSERT_TRUE(Click("Canvas/BadQuestion/Send"));
    tw.Frames(1);
    EXPECT_FALSE(Sent("Canvas/BadQuestion", "Hide")) << "an empty complaint is not sent";
    tw->Find("Canvas/BadQuestion/Comment")->GetComponent<InputField>()->SetText("two answers are right");
    ASSERT_TRUE(Click("Canvas/BadQuestion/Send"));
    tw.Frames(1);
    EXPECT_TRUE(Sent("Canvas/BadQuestion", "Hide"));
}

// Looks just before and just after each moment. With suspense S the looks fall at S - 0.05, S +
// 0.05, S + 1.9 and S + 2.0 seconds after the tap.
TEST_F(WholeGameTest, SuspenseAndVerdictTakeTheirTimeByTheClock) {
    StartFromMenu("classic");
    for (int q = 1; q <= 11; ++q) {
        // One question from each band of Suspense: 0.6 s, 2 s and 3 s.
        bool timed = q == 3 || q == 6 || q == 11;
        if (!timed) {
            AnswerRight(q);
            ContinueFromLadder(kStandard[q]);
            continue;
        }
        Sounds();
        // The ladders of the untimed questions left their "Show" behind, which would break the
        // check that the ladder is still closed.
        ForgetTriggers();
        ASSERT_TRUE(Click(RightAnswer()));
        tw.Seconds(Suspense(q) - 0.05);
        auto sounds = Sounds();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "RightAnswer"), 0) << q;
        tw.Seconds(0.1);
        sounds = Sounds();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "RightAnswer"), 1) << q;
        // The verdict stands for two seconds before the ladder opens.
        tw.Seconds(1.85);
        EXPECT_FALSE(Sent("Canvas/Ladder", "Show")) << q;
        tw.Seconds(0.1);
        EXPECT_TRUE(Sent("Canvas/Ladder", "Show")) << q;
        ContinueFromLadder(kStandard[q]);
    }
}

TEST_F(WholeGameTest, StatisticsAndAchievementsFollowEachAnswerAndTheGame) {
    services->SetSignedIn(true);
    ASSERT_TRUE(LeaderboardsGP::_instance);
    LeaderboardsGP::_instance->LogIn();
    tw.Frames(2);
    // Drops the calls made by logging in, so the ones read below come from the game.
    services->TakeCalls();
    StartFromMenu("classic");
    for (int q = 1; q <= 6; ++q) {
        AnswerRight(q);
        auto calls = services->TakeCalls();
        bool reported = false;
        for (auto& c : calls) reported |= c["op"] == "ReportProgress" && c["achievement"] == "CgkIvantaro00005";
        EXPECT_TRUE(reported) << "every answer reports the first-question achievement, " << q;
        ContinueFromLadder(kStandard[q]);
    }
    ASSERT_TRUE(Click(WrongAnswer()));
    tw.Seconds(Suspense(7) + 2.5);
    ASSERT_TRUE(Click("Canvas/Game/EndControls/EndGame"));
    tw.Seconds(0.5);
    auto calls = services->TakeCalls();
    bool submitted = false;
    // The submitted score is the safe 5 000 actually won, not the 10 000 reached at question 6.
    for (auto& c : calls) submitted |= c["op"] == "ReportScore" && c["value"] == 5000;
    EXPECT_TRUE(submitted) << calls.dump();

    ASSERT_TRUE(Click("Canvas/EndWindow/Menu"));
    tw.Seconds(0.5);
    ASSERT_TRUE(Click("Canvas/Menu/StatsButton"));
    tw.Seconds(0.5);
    EXPECT_EQ(TextOf("Canvas/Stats/TotalAnswered"), "7");
    EXPECT_EQ(TextOf("Canvas/Stats/RightAnswered"), "6");
    EXPECT_EQ(TextOf("Canvas/Stats/WrongAnswered"), "1");
    // Six of seven is 85.714 percent, shown with two decimals.
    EXPECT_EQ(TextOf("Canvas/Stats/RightPercent"), "85.71%");
    EXPECT_EQ(TextOf("Canvas/Stats/GamesPlayed"), "1");
    // Leaving with a safe amount doesn't count as a won game.
    EXPECT_EQ(TextOf("Canvas/Stats/GamesWon"), "0");
    EXPECT_EQ(TextOf("Canvas/Stats/TotalMoney"), Money(5000));
    // 1+2+3+4+5+18 for the right answers and 18 for the wrong one on top of 25: level 1.
    EXPECT_EQ(TextOf("Canvas/Stats/Level"), "1");
    EXPECT_TRUE(Click("Canvas/Stats/Close"));
}

TEST_F(WholeGameTest, DailyQuestionsAreTheSameAllDayAndChangeAtSevenUtc) {
    // Twenty questions a rung, ids 100 to 399, make it far less likely than two a rung that two
    // different days agree by chance. The per-difficulty store has to be emptied again with this
    // second swap.
    bank->questions = SmallBank(20);
    bank->questionsForDiff.clear();
    // Ten minutes before the change. A game takes about a minute and a half of test time, so the
    // first two both end before 07:00.
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-23T06:50:00Z"));
    auto playDaily = [&] {
        std::vector<std::string> seen;
        StartFromMenu("daily");
        for (int q = 1; q <= 15; ++q) {
            // Read before the answer, while the question is still on the screen. The run returns
            // fifteen texts in order, so the comparison covers the order as well.
            seen.push_back(TextOf("Canvas/Game/Quest/Question/Text"));
            AnswerRight(q);
            if (q < 15) ContinueFromLadder(kStandard[q]);
        }
        if (Sent("Canvas/LevelUp", "Show")) {
            tw.Seconds(1.5);
            Click("Canvas/LevelUp/Close");
        }
        tw.Seconds(0.5);
        EXPECT_TRUE(Sent("Canvas/EndWindow", "Show"));
        Click("Canvas/EndWindow/Menu");
        tw.Seconds(0.5);
        return seen;
    };
    auto first = playDaily();
    auto second = playDaily();
    EXPECT_EQ(first, second) << "the questions of the day";
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-23T07:01:00Z"));
    auto third = playDaily();
    EXPECT_NE(first, third) << "a new set from 07:00 UTC";
    // Three wins of 3 000 000 each: the stored value is a sum over games, not the best single
    // result.
    EXPECT_EQ(Total("dailyHighscore"), 9000000);
}

TEST_F(WholeGameTest, AdsArePacedOverGameEnds) {
    ads->SetFill(AdKind::Interstitial, true);
    ads->SetFill(AdKind::Rewarded, true);
    // Set before the start, so no tutorial comes up in any of the eight games.
    PlayerPrefs::SetInt("tutorialShown", 1);
    StartFromMenu("classic");
    ads->TakeShown();
    std::vector<std::string> perGame;
    for (int game = 1; game <= 8; ++game) {
        ASSERT_TRUE(Click(WrongAnswer())) << game;
        // 5.8 s in all. The end control appears after the three-second offer, because a rewarded
        // video is ready in each game.
        tw.Seconds(Suspense(1) + 2 + 3.2);  // verdict, then the continue offer's countdown
        ASSERT_TRUE(Click("Canvas/Game/EndControls/EndGame")) << game;
        tw.Seconds(0.5);
        std::string shown;
        for (auto& s : ads->TakeShown())
            if (s != "banner") shown += shown.empty() ? s : "+" + s;
        perGame.push_back(shown);
        // An ad that opened is finished before the replay tap.
        if (!shown.empty()) ads->Finish(AdOutcome::Finish);
        tw.Seconds(0.5);
        ASSERT_TRUE(Click("Canvas/EndWindow/Replay")) << game;
        tw.Seconds(0.5);
    }
    // Eight lost games in a row: interstitials follow games 2, 4, 6 and 8, a rewarded video
    // follows game 5, and games 1, 3 and 7 end without one.
    EXPECT_EQ(perGame, (std::vector<std::string>{"", "interstitial", "", "interstitial", "rewarded", "interstitial", "",
                                                 "interstitial"}));
}

TEST_F(WholeGameTest, LifelinesFavourTheRightAnswerAndAreSpentForTheGame) {
    StartFromMenu("classic");
    std::string right = RightAnswer();
    // The path ends in the button's letter, which is compared with the audience's shares and the
    // friend's answer below.
    char letter = right.back();

    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Fifty"));
    tw.Seconds(0.5);
    int left = 0;
    // Each true adds one, so this counts the buttons that still take a tap.
    for (auto* l : kLetters) left += CanClick("Canvas/Game/Quest/Answer" + std::string(l));
    EXPECT_EQ(left, 2);
    EXPECT_TRUE(CanClick(right));

    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Zal"));
    tw.Seconds(3);
    EXPECT_TRUE(Sent("Canvas/Zal", "Show"));
    int best = -1, rightShare = -1;
    for (auto* l : kLetters) {
        // stoi reads the leading digits and ignores what follows, but throws if there are none, so
        // the removed answers need a number on their labels too.
        int share = std::stoi(TextOf("Canvas/Game/Quest/Answer" + std::string(l) + "/Percent/Text"));
        best = std::max(best, share);
        if (*l == letter) rightShare = share;
    }
    // A tie for the highest share passes as well.
    EXPECT_EQ(rightShare, best);
    EXPECT_GE(rightShare, 50);
    ASSERT_TRUE(Click("Canvas/Zal/Ok"));
    tw.Seconds(0.5);

    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Call"));
    EXPECT_EQ(TextOf("Canvas/Call/Answer"), std::string(1, letter));
    tw.Seconds(0.6);
    EXPECT_TRUE(Active(right + "/Sage"));
    ASSERT_TRUE(Click("Canvas/Call/Ok"));
    tw.Seconds(0.5);
    auto sounds = Sounds();
    // Exactly one of each cue, which also shows that no lifeline ran twice.
    for (const char* cue : {"50x50", "ZalHelp", "CallFriend"})
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), cue), 1) << cue;

    AnswerRight(1);
    ContinueFromLadder(500);
    // Checked on question 2: used lifelines stay locked for the rest of the game and don't come
    // back with a new question.
    for (const char* used : {"Fifty", "Zal", "Call"}) {
        EXPECT_FALSE(CanClick("Canvas/Game/Lifelines/" + std::string(used))) << used;
        EXPECT_TRUE(Active("Canvas/Game/Lifelines/" + std::string(used) + "/NoSign")) << used;
    }
    EXPECT_FALSE(Active(RightAnswer() + "/Percent")) << "the marks go with the question";
    // The one lifeline left unused is still open, so the locks apply one by one.
    EXPECT_TRUE(CanClick("Canvas/Game/Lifelines/Chance"));
}

}  // namespace
