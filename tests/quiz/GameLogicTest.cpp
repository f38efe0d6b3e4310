/*
 * Plays quiz rounds through GameLogic on simulated time and checks prizes, pauses, timers,
 * lifelines and the booking of money. A small made-up bank replaces the questions, Start sets the
 * mode and opens a game, and AnswerRight and AnswerWrong tap and then wait until the verdict is
 * over. Results are read from the controller's fields and the stored totals. A derived fixture
 * adds a GameUI and a SoundControl for the tests that need widgets or the jingle.
 */
#include "quiz/GameLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/engine/Animator.h"
#include "platform/engine/UI.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameUI.h"
#include "quiz/QuestionsHolder.h"
#include "quiz/SoundControl.h"
#include "support/TestWorld.h"

namespace {

// One or two questions on each rung; the right answer's text starts with "right".
QuestJson SmallBank(int lastRung = 15) {
    // Rung d gets the ids 98 + 2d and 99 + 2d, so rung 1 holds 100 and 101 and rung 3 holds 104
    // and 105. A smaller lastRung leaves the rungs above it empty.
    QuestJson db;
    int id = 100;
    for (int d = 1; d <= lastRung; ++d)
        for (int k = 0; k < 2; ++k) {
            Quest q;
            q.id = id++;
            q.Question = "question " + std::to_string(q.id);
            q.Answer1 = "a" + std::to_string(q.id);
            q.Answer2 = "right " + std::to_string(q.id);
            q.Answer3 = "c" + std::to_string(q.id);
            q.Answer4 = "d" + std::to_string(q.id);
            q.difficulty = d;
            q.correctAnswer = 2;
            q.percent = "50";
            db.questions.push_back(q);
        }
    return db;
}

// The round controller over a bank, with no screen or sound attached: what it decides is
// read from its fields, the stored totals and the log.
class GameLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* root = tw.Make("Game");
        bank = root->AddComponent<QuestionsHolder>();
        logic = root->AddComponent<GameLogic>();
        tw.Wake(root);
        tw.Frames(1);
        // The bank goes in after the wake and the first frame, so start-up work cannot replace it.
        UseBank(SmallBank());
        PlayerPrefs::SetInt("progressAnimation", 0);  // straight on to the next question
    }

    void UseBank(QuestJson db) {
        bank->questions = std::move(db);
        // The lists by difficulty belong to the former questions and must be emptied together with
        // them, or picks could still come from the old bank.
        bank->questionsForDiff.clear();
    }

    void Start(const std::string& mode) {
        // The mode comes first because the new game opens its first question at once, and the mode
        // decides whether that question has a timer.
        logic->SetGameMode(mode);
        logic->NewGame(false);
    }

    double Pause() const { return logic->questionNo <= 5 ? 0.6 : logic->questionNo <= 10 ? 2.0 : 3.0; }

    // Taps the right answer and waits through the suspense and the verdict.
    void AnswerRight() {
        // Read before the tap, because questionNo moves on during the wait. At question 5 the
        // pause is 0.6 s, but read afterwards at question 6 it would be 2.0 s.
        double pause = Pause();
        logic->ChooseAnswer(logic->correctAnswer);
        // Suspense, 2 s of verdict and a margin of 0.1 s: 2.7 s at question 3 and 5.1 s at
        // question 11. With the ladder window switched off, the next question is open by then.
        tw.Seconds(pause + 2.1);
    }
    void AnswerWrong() {
        double pause = Pause();
        // Takes the next place round, so 1 gives 2 and 4 gives 1. The result stays within 1 to 4
        // and is never the right answer.
        logic->ChooseAnswer(logic->correctAnswer % 4 + 1);
        tw.Seconds(pause + 2.1);
    }

    int64_t Total(const std::string& key) { return Money::ReadTotal(key, "0"); }

    TestWorld tw;
    QuestionsHolder* bank = nullptr;
    GameLogic* logic = nullptr;
};

TEST_F(GameLogicTest, LaddersGiveThePrizeAndSafeAmountOfEachRung) {
    struct Row {
        int n, prize, safe, originalPrize, originalSafe;
    };
    // n right: standard prize, safe; "original" prize, safe
    const Row rows[] = {
        {-1, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {1, 500, 0, 500, 0},
        {2, 1000, 0, 1000, 0},
        {3, 2000, 0, 2000, 2000},
        {4, 3000, 0, 5000, 2000},
        {5, 5000, 5000, 10000, 2000},
        {7, 15000, 5000, 50000, 2000},
        {8, 25000, 5000, 75000, 75000},
        {9, 50000, 5000, 150000, 75000},
        {10, 100000, 100000, 250000, 75000},
        {11, 200000, 100000, 500000, 75000},
        {12, 400000, 100000, 1000000, 1000000},
        {13, 800000, 100000, 800000, 1000000},
        {14, 1500000, 100000, 1500000, 1000000},
        {15, 3000000, 3000000, 3000000, 1000000},
        {16, 0, 3000000, 0, 1000000},
    };
    // The rows -1 and 16 lie outside the ladder: the prize is 0 there, while the safe amount at 16
    // stays at the last one reached. Standard safe rungs are 5, 10 and 15, those of "original" are
    // 3, 8 and 12. From 13 on the original prizes equal the standard ones.
    for (const auto& r : rows) {
        SCOPED_TRACE("n = " + std::to_string(r.n));
        // The empty mode follows the standard ladder as well, so "original" is the one name here
        // that selects other amounts.
        for (const char* mode : {"classic", "time", "daily", ""}) {
            logic->gameMode = mode;
            EXPECT_EQ(logic->GetMoneyForQuestion(r.n), r.prize);
            EXPECT_EQ(logic->GetSafeMoneyForQuestion(r.n), r.safe);
        }
        logic->gameMode = "original";
        EXPECT_EQ(logic->GetMoneyForQuestion(r.n), r.originalPrize);
        EXPECT_EQ(logic->GetSafeMoneyForQuestion(r.n), r.originalSafe);
    }
}

TEST_F(GameLogicTest, ShuffleMovesEveryAnswerAndKeepsTheRightOneTracked) {
    Start("classic");
    Quest* q = bank->GetQuestById(100);
    ASSERT_NE(q, nullptr);
    std::set<std::string> orders;
    // Many showings are needed so that each possible order turns up at least once for the count
    // after the loop.
    for (int showing = 0; showing < 300; ++showing) {
        // From the record's own order each time: A, right, C, D.
        q->Answer1 = "A";
        q->Answer2 = "R";
        q->Answer3 = "C";
        q->Answer4 = "D";
        q->correctAnswer = 2;
        logic->GetQuestionById(100);
        // The shuffle rewrites the bank's own record, so q shows the new order without being
        // looked up again. No answer may stay in its place.
        EXPECT_NE(q->Answer1, "A");
        EXPECT_NE(q->Answer2, "R");
        EXPECT_NE(q->Answer3, "C");
        EXPECT_NE(q->Answer4, "D");
        const std::string* at[] = {&q->Answer1, &q->Answer2, &q->Answer3, &q->Answer4};
        ASSERT_GE(q->correctAnswer, 1);
        EXPECT_EQ(*at[q->correctAnswer - 1], "R");
        EXPECT_EQ(logic->correctAnswer, q->correctAnswer);
        // Of the 24 orders of four answers, nine leave none in place: six single cycles and three
        // double swaps. The expected count of six is therefore stricter than the four checks
        // above.
        orders.insert(q->Answer1 + q->Answer2 + q->Answer3 + q->Answer4);
    }
    // Only the six orders that carry the answers round in one cycle, all of them reached.
    EXPECT_EQ(orders.size(), 6u);

    // A record shown again is shuffled from its last order, and still tracks its right answer.
    std::string last = q->Answer1 + q->Answer2 + q->Answer3 + q->Answer4;
    logic->GetQuestionById(100);
    // Each text is one letter, so the first character of the joined string is the answer that
    // stood in place A before this showing.
    EXPECT_NE(q->Answer1, last.substr(0, 1));
    const std::string* at[] = {&q->Answer1, &q->Answer2, &q->Answer3, &q->Answer4};
    EXPECT_EQ(*at[q->correctAnswer - 1], "R");
}

TEST_F(GameLogicTest, AudienceAlwaysFavoursTheRightAnswer) {
    for (int right = 1; right <= 4; ++right)
        for (int draw = 0; draw < 500; ++draw) {
            auto s = GameLogic::DrawAudienceShares(right);
            EXPECT_EQ(s[0] + s[1] + s[2] + s[3], 100);
            // Compares the values and not the positions, because a wrong answer may tie with the
            // right one at 50 to 50.
            EXPECT_EQ(*std::max_element(s.begin(), s.end()), s[right - 1]);
            EXPECT_GE(s[right - 1], 50);
            EXPECT_LE(s[right - 1], 80);
            EXPECT_GE(*std::min_element(s.begin(), s.end()), 0);
        }
}

TEST_F(GameLogicTest, AudienceSharesFollowTheDrawsByTheRightPosition) {
    struct Row {
        int right, r1, r2, r3;
        std::array<int, 4> expected;
    };
    // The first draw is the right answer's share, the next two go to wrong answers, and the last
    // wrong answer gets what is left of 100. With right 2 and draws 62, 20, 10, A gets 20, C gets
    // 10 and D gets 8. The places vary: with right 3 the second draw goes to B and the third to A,
    // and with right 4 the remainder goes to A.
    const Row rows[] = {
        {2, 62, 20, 10, {20, 62, 10, 8}},
        {4, 50, 0, 0, {50, 0, 0, 50}},  // a tie: the right answer shares the top
        {1, 80, 19, 0, {80, 19, 0, 1}},
        {3, 55, 5, 30, {30, 5, 55, 10}},
    };
    for (const auto& r : rows) {
        // The scripted values are used up in the order they are queued, so these three calls must
        // match the order in which the shares are drawn.
        Chance::game().Script(r.r1);
        Chance::game().Script(r.r2);
        Chance::game().Script(r.r3);
        EXPECT_EQ(GameLogic::DrawAudienceShares(r.right), r.expected) << "right answer " << r.right;
    }
}

TEST_F(GameLogicTest, SuspensePauseGrowsWithTheRung) {
    struct Row {
        int question;
        double pause;
    };
    // One question from each band of pauses: up to 5, 6 to 10, and 11 upwards.
    for (const auto& r : {Row{3, 0.6}, Row{6, 2.0}, Row{11, 3.0}}) {
        SCOPED_TRACE("question " + std::to_string(r.question));
        Start("classic");
        while (logic->questionNo < r.question) AnswerRight();
        logic->ChooseAnswer(logic->correctAnswer);
        // For question 3 the looks come at 0.5, 0.7, 2.5 and 2.7 s after the tap. They lie on both
        // sides of the verdict at 0.6 s and of the next question at 2.6 s.
        tw.Seconds(r.pause - 0.1);
        EXPECT_EQ(logic->passedQuestion, r.question - 1);
        tw.Seconds(0.2);
        EXPECT_EQ(logic->passedQuestion, r.question);
        // The verdict stays 2 s before the next question.
        tw.Seconds(1.8);
        EXPECT_EQ(logic->questionNo, r.question);
        tw.Seconds(0.2);
        EXPECT_EQ(logic->questionNo, r.question + 1);
    }
}

TEST_F(GameLogicTest, WrongAnswerAtQuestionSixBooksTheFirstSafeAmount) {
    Start("classic");
    for (int i = 0; i < 5; ++i) AnswerRight();
    AnswerWrong();
    // Five right answers reach the first safe rung, worth 5000. The verdict sets wonMoney, and the
    // totals are written when GameOver runs.
    EXPECT_EQ(logic->wonMoney, 5000);
    EXPECT_FALSE(logic->answerNow);
    logic->GameOver();  // the end control
    EXPECT_EQ(Total("newHighscore"), 5000);
    EXPECT_EQ(Total("newPlayerMoney"), 5000);
}

TEST_F(GameLogicTest, FinishedGamesAddToTheTotalsOfTheirMode) {
    struct Row {
        const char* mode;
        int rightAnswers;  // then a wrong one, unless the game was won
        int64_t daily, bank, original, time;
    };
    // The first two rows are games won outright, at 15 in classic and at 12 in "original". The
    // others fall back to a safe amount: "original" lost after 11 keeps the 75000 of rung 8. A
    // daily game counts towards its own total alone, while the other modes also feed the shared
    // highscore and the player's money.
    const Row rows[] = {
        {"classic", 15, 0, 3000000, 0, 0},    {"original", 12, 0, 1000000, 1000000, 0},
        {"original", 11, 0, 75000, 75000, 0}, {"time", 9, 0, 5000, 0, 5000},
        {"daily", 10, 100000, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + " with " + std::to_string(r.rightAnswers) + " right");
        // Totals add up from game to game, so they are reset or one row's winnings would show in
        // the next.
        for (const char* key :
             {"dailyHighscore", "newHighscore", "newPlayerMoney", "newHighscoreoriginal", "newHighscoretime"})
            Money::WriteTotal(key, 0);
        Start(r.mode);
        for (int i = 0; i < r.rightAnswers; ++i) AnswerRight();
        // A won game has already closed and booked itself, so answerNow is false. Otherwise a
        // wrong answer and the end control are needed to book the safe amount.
        if (logic->answerNow) {
            AnswerWrong();
            logic->GameOver();
        }
        EXPECT_EQ(Total("dailyHighscore"), r.daily);
        EXPECT_EQ(Total("newHighscore"), r.bank);
        EXPECT_EQ(Total("newPlayerMoney"), r.bank);
        EXPECT_EQ(Total("newHighscoreoriginal"), r.original);
        EXPECT_EQ(Total("newHighscoretime"), r.time);
    }
}

TEST_F(GameLogicTest, TotalsBeyondThirtyTwoBitsGrowInFull) {
    PlayerPrefs::SetInt("progressAnimation", 1);
    // 4294967296 is 2 to the 32nd and would be cut to 0 in 32 bits. 2147483647 is the largest
    // signed 32-bit value, so adding 500 would overflow it.
    Money::WriteTotal("newHighscore", 4294967296LL);
    Money::WriteTotal("newPlayerMoney", 2147483647LL);
    Start("classic");
    AnswerRight();
    logic->TakeMoney();  // on the ladder: at once
    EXPECT_EQ(Total("newHighscore"), 4294967296LL + 500);
    EXPECT_EQ(Total("newPlayerMoney"), 2147483647LL + 500);
}

TEST_F(GameLogicTest, TakingTheMoneyDuringAQuestionEndsTwoSecondsLater) {
    Start("classic");
    AnswerRight();
    AnswerRight();
    logic->TakeMoney();
    EXPECT_FALSE(logic->answerNow);
    // The two looks at 1.9 and 2.1 s enclose the booking. Taking the money pays the full prize of
    // two right answers, 1000, although the safe amount there is still 0.
    tw.Seconds(1.9);
    EXPECT_EQ(Total("newHighscore"), 0);
    tw.Seconds(0.2);
    EXPECT_EQ(Total("newHighscore"), 1000);
}

TEST_F(GameLogicTest, MoneyTakenAfterTheTimeRanOutKeepsTheSafeAmount) {
    Start("time");
    for (int i = 0; i < 6; ++i) AnswerRight();
    logic->ShowTakeMoneyAlert();
    // The clock of 60 s and the second after it are over by now, so the question has already been
    // lost. Taking the money then must not raise the safe 5000 to the prize of six right answers.
    tw.Seconds(62);  // the alert stays open while the time runs out
    logic->TakeMoney();
    logic->GameOver();
    EXPECT_EQ(Total("newHighscoretime"), 5000);
}

TEST_F(GameLogicTest, AGameIsBookedOnceWhicheverPathEndsIt) {
    Start("classic");
    AnswerRight();
    logic->TakeMoney();        // delayed GameOver in 2 s
    logic->GameOver();         // the end control
    logic->GameOverShowWin();  // the level-up window's close
    // Lets the delayed end of TakeMoney fire as well, after two direct calls have already ended
    // the game. Four attempts in all must add 500 once.
    tw.Seconds(2.5);
    logic->GameOver();
    EXPECT_EQ(Total("newHighscore"), 500);
    EXPECT_EQ(logic->tillNextInterstitial, 1);  // paced once
}

TEST_F(GameLogicTest, AdsComeAtTheirPaceAndNotAfterAContinueVideo) {
    std::string shown;
    for (int game = 1; game <= 13; ++game) {
        int video = logic->tillNextVideo, inter = logic->tillNextInterstitial;
        Start("classic");
        logic->TakeMoney();
        tw.Seconds(2.1);
        // A counter that was about to reach zero and now stands at its full value means that ad
        // was shown. The value from before the game is needed, since a full counter alone could
        // mean that nothing had been counted.
        if (logic->tillNextVideo == logic->timesTillShowVideo && video - 1 <= 0) shown += "V";
        else if (logic->tillNextInterstitial == logic->timesTillShowInterstitial && inter - 1 <= 0) shown += "I";
        else shown += "-";
    }
    // Videos come at games 5 and 10, interstitials at every second game. At game 10 both are due
    // and the video wins, so the interstitial moves to game 11 and the next one to 13.
    EXPECT_EQ(shown, "-I-IVI-I-VI-I");

    // A game continued by video shows nothing but still counts down.
    int video = logic->tillNextVideo, inter = logic->tillNextInterstitial;
    Start("classic");
    AnswerWrong();
    logic->shouldContinueGame = true;
    tw.Frames(1);
    ASSERT_TRUE(logic->usedVideoAdHint);
    // The continued game ends here, and both counters must drop by exactly one without returning
    // to their full value.
    logic->TakeMoney();
    tw.Seconds(2.1);
    EXPECT_EQ(logic->tillNextVideo, video - 1);
    EXPECT_EQ(logic->tillNextInterstitial, inter - 1);
}

TEST_F(GameLogicTest, ContinueFlagActsOnlyWhileTheEndControlsAreUp) {
    Start("time");
    int question = logic->curQuestId;
    // During an open question: nothing restarts.
    logic->shouldContinueGame = true;
    tw.Frames(1);
    // The flag is used up even when it is ignored, so it cannot act later when the end controls
    // come up.
    EXPECT_FALSE(logic->shouldContinueGame);
    EXPECT_FALSE(logic->usedVideoAdHint);
    EXPECT_EQ(logic->curQuestId, question);
    EXPECT_TRUE(tw.Logged("continue flag ignored", LogLevel::Warning));

    // After a timeout the video continues with a new question of the same rung.
    tw.Seconds(62);
    ASSERT_FALSE(logic->answerNow);
    logic->shouldContinueGame = true;
    tw.Frames(1);
    EXPECT_TRUE(logic->usedVideoAdHint);
    EXPECT_TRUE(logic->answerNow);
    // The continued game stays on rung 1 with an open question, so the lost question neither
    // counts as passed nor moves the player up.
    EXPECT_EQ(logic->questionNo, 1);

    // Once the game is booked a late flag starts nothing.
    AnswerWrong();
    logic->GameOver();
    logic->shouldContinueGame = true;
    tw.Frames(1);
    EXPECT_FALSE(logic->answerNow);
    EXPECT_EQ(Total("newHighscoretime"), 0);
}

TEST_F(GameLogicTest, TimeModeCountsDownAndEndsWithTheSafeAmount) {
    Start("time");
    for (int i = 0; i < 5; ++i) AnswerRight();
    // Each question starts its own clock, so after five answers the sixth has the full 60 s.
    EXPECT_EQ(logic->answerTime, 60);
    tw.Seconds(30.5);
    // About 30 ticks in 30.5 s leave about 30. The range allows a tick to fall slightly to either
    // side of a whole second.
    EXPECT_GE(logic->answerTime, 28);  // whole seconds left, once a second
    EXPECT_LE(logic->answerTime, 30);
    tw.Seconds(29.6);
    EXPECT_EQ(logic->answerTime, 0);
    // At zero the question is still open. It closes about a second later, which is why the tests
    // that wait for a timeout let 61.5 or 62 s pass.
    EXPECT_TRUE(logic->answerNow);
    tw.Seconds(1.1);
    EXPECT_FALSE(logic->answerNow);
    EXPECT_EQ(logic->wonMoney, 5000);
}

TEST_F(GameLogicTest, ClassicModeHasNoTimer) {
    Start("classic");
    tw.Seconds(200);
    EXPECT_TRUE(logic->answerNow);
    EXPECT_FALSE(logic->timerCoroutine);
}

TEST_F(GameLogicTest, FreezeTimerHoldsTheClockForThisQuestionOnly) {
    Start("time");
    tw.Seconds(37);
    int left = logic->answerTime;
    logic->UseHintFreezeTimer();
    // About 23 s were left, so a clock that still ran would have closed the question long before
    // these 100 s are over.
    tw.Seconds(100);
    EXPECT_EQ(logic->answerTime, left);
    EXPECT_TRUE(logic->answerNow);
    AnswerRight();
    EXPECT_EQ(logic->questionNo, 2);
    EXPECT_EQ(logic->answerTime, 60);
    EXPECT_TRUE(logic->timerCoroutine.IsRunning());
}

TEST_F(GameLogicTest, WithInsuranceOnTheAnswerWaitsForItsConfirmation) {
    PlayerPrefs::SetInt("insurance", 1);
    Start("classic");
    logic->ChooseAnswer(logic->correctAnswer);
    // Far longer than the 0.6 s of suspense at question 1: the tap alone must not start the check.
    tw.Seconds(3);
    EXPECT_TRUE(logic->answerNow);
    EXPECT_EQ(logic->passedQuestion, 0);
    logic->AgreedAnswer(true);
    logic->AgreedAnswer(true);  // a double tap on confirm checks once
    // 0.6 s of suspense, 2 s of verdict and 0.1 s to spare, counted from the confirmation and not
    // from the tap.
    tw.Seconds(2.7);
    EXPECT_EQ(logic->passedQuestion, 1);
    EXPECT_EQ(logic->questionNo, 2);
}

TEST_F(GameLogicTest, ConfirmationAfterTimeUpChangesNothing) {
    PlayerPrefs::SetInt("insurance", 1);
    Start("time");
    logic->ChooseAnswer(logic->correctAnswer);
    // The answer is still waiting for its confirmation when the time runs out. Neither the late
    // confirmation nor a new tap may start a check after that.
    tw.Seconds(61.5);
    ASSERT_FALSE(logic->answerNow);
    logic->AgreedAnswer(true);
    tw.Seconds(5);
    EXPECT_EQ(logic->passedQuestion, 0);
    EXPECT_FALSE(logic->checkAnswerCoroutine);
    logic->ChooseAnswer(logic->correctAnswer);
    tw.Seconds(5);
    EXPECT_EQ(logic->passedQuestion, 0);
}

TEST_F(GameLogicTest, SecondChanceForgivesOneWrongTap) {
    Start("classic");
    logic->UseHintSecondChance();
    ASSERT_TRUE(logic->secondChance);
    int wrong = logic->correctAnswer % 4 + 1;
    logic->ChooseAnswer(wrong);
    // Just past the 0.6 s of suspense, when the wrong tap is forgiven and its place is remembered.
    tw.Seconds(0.7);
    EXPECT_FALSE(logic->secondChance);
    EXPECT_EQ(logic->secondChanceChoosenAnswer, wrong);
    // The second try runs with answerNow false, yet ChooseAnswer still accepts a tap. Code that
    // reads answerNow as "no tap possible" would break this state.
    EXPECT_FALSE(logic->answerNow);
    // No lifeline for the second try.
    logic->UseHintSecondChance();
    EXPECT_FALSE(logic->secondChance);

    // A second wrong tap is an ordinary wrong answer.
    int other = 1;
    while (other == wrong || other == logic->correctAnswer) ++other;
    // The loop before picks the lowest place that is neither right nor already tried: with 1 right
    // and 2 tried it is 3.
    logic->ChooseAnswer(other);
    tw.Seconds(2.7);
    EXPECT_EQ(logic->passedQuestion, 0);
    EXPECT_EQ(logic->wonMoney, 0);
    logic->GameOver();
    EXPECT_EQ(Total("newHighscore"), 0);
}

TEST_F(GameLogicTest, SecondTryAnsweredRightGoesOn) {
    Start("classic");
    logic->UseHintSecondChance();
    logic->ChooseAnswer(logic->correctAnswer % 4 + 1);
    tw.Seconds(0.7);
    AnswerRight();
    EXPECT_EQ(logic->passedQuestion, 1);
    EXPECT_EQ(logic->questionNo, 2);
    // Moving on resets the remembered place to 0, so the next question does not begin in the
    // middle of a second try.
    EXPECT_EQ(logic->secondChanceChoosenAnswer, 0);
}

TEST_F(GameLogicTest, LifelinesDoNothingOnceTheAnswerIsLockedIn) {
    Start("classic");
    logic->ChooseAnswer(logic->correctAnswer);
    // Insurance is not switched on here, so the tap locks the answer at once. A second chance
    // taken during the suspense must not rescue it.
    logic->UseHintSecondChance();
    EXPECT_FALSE(logic->secondChance);
}

TEST_F(GameLogicTest, NewGameClearsAnArmedUnusedSecondChance) {
    Start("classic");
    logic->UseHintSecondChance();
    // The hint is armed but no answer has used it up, and the new game starts before the delayed
    // end of this one.
    logic->TakeMoney();
    Start("classic");
    EXPECT_FALSE(logic->secondChance);
}

TEST_F(GameLogicTest, NewGameIsNotTouchedByTheRoutinesOfTheOldOne) {
    // Mid-check: the old verdict must not land on the new game.
    Start("classic");
    logic->ChooseAnswer(logic->correctAnswer);
    // Halfway through the 0.6 s of suspense, so the old check is still pending when the new game
    // starts.
    tw.Seconds(0.3);
    Start("classic");
    logic->choosenAnswer = logic->correctAnswer;  // an old verdict would now read as right
    tw.Seconds(3);
    EXPECT_EQ(logic->passedQuestion, 0);
    EXPECT_TRUE(logic->answerNow);

    // Money taken during a question: the delayed end must not end the new game.
    logic->TakeMoney();
    // One of the two seconds before the delayed end has passed. The 2 s waited in the new game run
    // beyond that moment, so an end left pending would show.
    tw.Seconds(1);
    Start("classic");
    int paced = logic->tillNextInterstitial;
    tw.Seconds(2);
    EXPECT_TRUE(logic->answerNow);
    EXPECT_EQ(logic->tillNextInterstitial, paced);  // not booked

    // The old timer must not time out the new question.
    Start("time");
    // The old clock would run out about 11 s into the new game. The 30 s that follow pass that
    // point but stay within the new question's own 60 s.
    tw.Seconds(50);
    logic->SetGameMode("time");
    logic->NewGame(false);
    tw.Seconds(30);
    EXPECT_TRUE(logic->answerNow);
}

TEST_F(GameLogicTest, AnEmptyRungEndsTheGameAsIfTheMoneyWereTaken) {
    UseBank(SmallBank(2));
    Start("classic");
    AnswerRight();
    AnswerRight();
    // The third question finds no record because the bank stops at rung 2. The game then pays the
    // prize reached, 1000, and not the safe amount, which is still 0.
    tw.Frames(2);
    EXPECT_TRUE(logic->tookMoney);
    EXPECT_FALSE(logic->answerNow);
    EXPECT_EQ(Total("newHighscore"), 1000);
    EXPECT_TRUE(tw.Logged("no question for difficulty 3", LogLevel::Warning));
}

TEST_F(GameLogicTest, AMatchEndedByItsLastPlayerLeavingBooksThePrizeReached) {
    // The previous game leaves its result behind.
    Start("classic");
    for (int i = 0; i < 5; ++i) AnswerRight();
    AnswerWrong();
    logic->GameOver();
    ASSERT_EQ(Total("newHighscore"), 5000);

    logic->NewGame(true);
    // In a match the test picks the question and starts the check by separate calls, where a
    // single game does both by itself.
    logic->ChooseQuestion();  // as the device that picks questions
    logic->ChooseAnswer(logic->correctAnswer);
    logic->StartTickToCheckAnswers();  // everybody has answered
    tw.Seconds(2.7);
    ASSERT_EQ(logic->curMoney, 500);
    logic->GameOver();  // the last player leaves
    // The 5000 booked before plus the 500 reached in the match. If the result of the earlier game
    // were booked again, the total would be 10000.
    EXPECT_EQ(Total("newHighscore"), 5500);
}

TEST_F(GameLogicTest, ContinueTappedTwiceAdvancesOneQuestion) {
    PlayerPrefs::SetInt("progressAnimation", 1);
    Start("classic");
    AnswerRight();
    ASSERT_EQ(logic->questionNo, 1);  // the ladder window waits for the continue control
    logic->ContinueGame(true);
    // The second tap comes before any frame has run, so the first must already have closed the way
    // on. Otherwise questionNo would be 3.
    logic->ContinueGame(true);
    EXPECT_EQ(logic->questionNo, 2);
}

TEST_F(GameLogicTest, DailyQuestionsChangeAtSevenUtc) {
    struct Row {
        const char* utc;
        int dayNo;
    };
    // The number is the day of the year after taking off seven hours. One second before 07:00 on 1
    // January 2026 still counts as 31 December 2025, day 365. 1 March is 31 + 28 + 1 = 60, and the
    // leap year 2024 ends on 366.
    for (const auto& r : {Row{"2026-01-01T06:59:59Z", 365}, Row{"2026-01-01T07:00:00Z", 1},
                          Row{"2026-03-01T12:00:00Z", 60}, Row{"2024-12-31T23:00:00Z", 366}}) {
        EXPECT_EQ(GameLogic::GetDayNo(*ParseIsoUtc(r.utc)), r.dayNo) << r.utc;
    }
}

// The same over a bare screen and sound player: just the widgets the lifelines, the
// confirmation and the jingle touch.
class GameLogicScreenTest : public GameLogicTest {
protected:
    void SetUp() override {
        // Runs first because it creates the logic object that is linked to the screen and sound
        // further down.
        GameLogicTest::SetUp();
        auto* root = tw.Make("Screen");
        ui = root->AddComponent<GameUI>();
        sound = root->AddComponent<SoundControl>();
        // These arrays hold the addresses of the GameUI's own pointer fields, so the loop below
        // fills the fields themselves and not copies.
        Button** buttons[] = {&ui->answerAButton, &ui->answerBButton, &ui->answerCButton, &ui->answerDButton};
        Animator** animators[] = {&ui->answerAnimatorA, &ui->answerAnimatorB, &ui->answerAnimatorC,
                                  &ui->answerAnimatorD};
        for (int i = 0; i < 4; ++i) {
            auto* answer = tw.Make(std::string("Answer") + char('A' + i), root);
            *buttons[i] = answer->AddComponent<Button>();
            *animators[i] = answer->AddComponent<Animator>();
        }
        ui->fiftyButton = tw.Make("Fifty", root)->AddComponent<Button>();
        ui->noSignFifty = tw.Make("NoSignFifty", root);
        ui->callButton = tw.Make("Call", root)->AddComponent<Button>();
        ui->callAnswerText = tw.Make("CallAnswer", root)->AddComponent<Text>();
        ui->insurancePopup = tw.Make("Insurance", root);
        ui->logicScript = logic;
        ui->soundScript = sound;
        auto jingle = std::make_shared<AudioClip>();
        // Long enough that the jingle would still be playing when the game ends about 2 s after
        // its start.
        jingle->length = 8;
        sound->gameStart = jingle;
        // Screen, sound and logic are linked to one another before the wake, so the first frame
        // already finds the links set.
        logic->uiScript = ui;
        logic->soundScript = sound;
        tw.Wake(root);
        tw.Frames(1);
    }

    // Places count from 1, as correctAnswer does, hence the shift by one for the array.
    Button* AnswerButton(int n) const {
        Button* b[] = {ui->answerAButton, ui->answerBButton, ui->answerCButton, ui->answerDButton};
        return b[n - 1];
    }
    Animator* AnswerAnimator(int n) const {
        Animator* a[] = {ui->answerAnimatorA, ui->answerAnimatorB, ui->answerAnimatorC, ui->answerAnimatorD};
        return a[n - 1];
    }

    GameUI* ui = nullptr;
    SoundControl* sound = nullptr;
};

TEST_F(GameLogicScreenTest, FiftyFiftyTakesAwayExactlyTwoWrongAnswers) {
    // The draw chooses which of the three wrong answers stays. With 2 right the wrong ones are 1,
    // 3 and 4, so draw 1 keeps 3 and removes 1 and 4. The eight games for each draw let the right
    // answer fall on different places.
    for (int draw = 0; draw < 3; ++draw)
        for (int game = 0; game < 8; ++game) {
            Start("classic");
            int right = logic->correctAnswer;
            std::vector<int> wrong;
            for (int n = 1; n <= 4; ++n)
                if (n != right) wrong.push_back(n);
            int kept = wrong[draw];
            wrong.erase(wrong.begin() + draw);
            // Empties the triggers that starting the game sent to the animators, so those read
            // later come from the lifeline.
            for (int n = 1; n <= 4; ++n) AnswerAnimator(n)->TakeReceivedTriggers();

            // Queued after the game has started, so that the shuffle and the choice of question
            // cannot use up the value meant for the lifeline.
            Chance::game().Script(draw);
            logic->UseHintFiftyFifty();
            SCOPED_TRACE("right " + std::to_string(right) + ", draw " + std::to_string(draw));
            EXPECT_TRUE(AnswerButton(right)->interactable);
            EXPECT_TRUE(AnswerButton(kept)->interactable);
            EXPECT_FALSE(AnswerButton(wrong[0])->interactable);
            EXPECT_FALSE(AnswerButton(wrong[1])->interactable);
            // The lower of the two removed places leaves to the right and the higher one to the
            // left.
            EXPECT_EQ(AnswerAnimator(wrong[0])->TakeReceivedTriggers(), std::vector<std::string>{"GoRight"});
            EXPECT_EQ(AnswerAnimator(wrong[1])->TakeReceivedTriggers(), std::vector<std::string>{"GoLeft"});
            EXPECT_TRUE(AnswerAnimator(right)->TakeReceivedTriggers().empty());
            EXPECT_FALSE(ui->fiftyButton->interactable);
        }
}

TEST_F(GameLogicScreenTest, TheFriendNamesTheRightAnswer) {
    for (int game = 0; game < 12; ++game) {
        Start("classic");
        logic->UseHintCall();
        // Place 1 becomes "A" and place 3 becomes "C". The letter names the place after the
        // shuffle, not the one in the bank's record.
        EXPECT_EQ(ui->callAnswerText->text, std::string(1, char('A' + logic->correctAnswer - 1)));
    }
}

TEST_F(GameLogicScreenTest, TimeUpClosesTheConfirmationPopup) {
    PlayerPrefs::SetInt("insurance", 1);
    Start("time");
    logic->ChooseAnswer(logic->correctAnswer);
    ASSERT_TRUE(ui->insurancePopup->activeSelf());
    tw.Seconds(61.5);
    EXPECT_FALSE(ui->insurancePopup->activeSelf());
}

TEST_F(GameLogicScreenTest, AConfirmationLeftUpInTheMenuAnswersNothing) {
    PlayerPrefs::SetInt("insurance", 1);
    Start("classic");
    logic->ChooseAnswer(logic->correctAnswer);
    ui->GoMenu();
    // Going to the menu leaves the popup open, so its confirm button can still be tapped. That tap
    // must not start a check on the game left behind.
    ASSERT_TRUE(ui->insurancePopup->activeSelf());
    logic->AgreedAnswer(true);
    tw.Seconds(3);
    EXPECT_EQ(logic->passedQuestion, 0);
    EXPECT_FALSE(logic->checkAnswerCoroutine);
}

TEST_F(GameLogicScreenTest, GameOverStopsTheStartJingle) {
    Start("classic");
    ASSERT_TRUE(sound->soundTickCoroutine.IsRunning());  // question 1 starts with the jingle
    logic->TakeMoney();
    tw.Seconds(2.1);
    // The 8 s jingle would still have about 6 s to run, so the routine has stopped because the
    // game ended and not because the clip was over.
    EXPECT_FALSE(sound->soundTickCoroutine.IsRunning());
}

}  // namespace
