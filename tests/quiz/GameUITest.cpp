/*
 * Drives the quiz's game screen inside a loaded Game scene and checks what a player would notice:
 * texts, button pictures, colours, active objects, sounds and animator triggers. The fixture loads
 * the scene, swaps in named pictures and empties the animators' trigger lists. Tests then set
 * fields of GameLogic or stored preferences where they need them, call GameUI directly and read
 * the widgets back. Count-ups, growing bars and delayed calls are brought on by stepping the
 * TestWorld in frames or seconds. Answers are numbered 1 to 4 for A to D, with 0 for none, while
 * the fixture's lists start at index 0.
 */
#include "quiz/GameUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "menu/MainMenu.h"
#include "menu/MenuUI.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameLogic.h"
#include "quiz/MoneyFormatter.h"
#include "support/TestWorld.h"

namespace {

// Looks are compared by sprite name, so a sprite that carries nothing but a name is enough.
std::shared_ptr<Sprite> Picture(const std::string& name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    return s;
}

// The game screen as the Game scene builds it, with pictures that tell the looks apart.
class GameUITest : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths and the language go in before the scene is loaded, so whatever reads them
        // while the scene starts finds them in place.
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        PlayerPrefs::SetString("language", "EN");
        ASSERT_TRUE(tw->LoadScene("Game"));
        tw.Frames(2);
        ui = tw->FindObjectOfType<GameUI>(true);
        logic = tw->FindObjectOfType<GameLogic>(true);
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs on with
        // a null ui or logic.
        ASSERT_TRUE(ui && logic);
        ui->normalButton = Picture("normal");
        ui->pressedButton = Picture("pressed");
        ui->winButton = Picture("win");
        ui->looseButton = Picture("loose");
        ui->wrongButton = Picture("wrong");
        ui->percentBackBlue = Picture("blue");
        ui->percentBackYellow = Picture("yellow");
        ui->winSprite = Picture("winPicture");
        ui->looseSprite = Picture("loosePicture");
        // Both lists run from A to D, so answer number n sits at index n - 1.
        answers = {ui->answerAButton, ui->answerBButton, ui->answerCButton, ui->answerDButton};
        animators = {ui->answerAnimatorA, ui->answerAnimatorB, ui->answerAnimatorC, ui->answerAnimatorD};
        // Taking the triggers empties the lists. What the scene sent while starting is dropped
        // here, because later checks compare whole lists and must see only what the test caused.
        for (auto* a : tw->FindObjectsOfType<Animator>(true)) a->TakeReceivedTriggers();
    }

    // Disabled picture of each answer button, "-" where the button is interactable.
    std::vector<std::string> Looks() {
        std::vector<std::string> out;
        // A disabled button with no picture reads "none". No expected list contains that word, so
        // a missing picture fails the comparison instead of dereferencing null.
        for (auto* b : answers)
            out.push_back(b->interactable ? "-" : (b->disabledSprite ? b->disabledSprite->name : "none"));
        return out;
    }
    // Expected amounts come from the formatter itself, so these tests check which amount is shown
    // and not how a currency is written.
    std::string Money(int amount) { return MoneyFormatter::GetMoneyString(amount); }
    // The mark beside each answer's colour: "right", "wrong" or "-" for none.
    std::vector<std::string> Marks() {
        std::vector<std::string> out;
        // An active mark is compared with rightMark alone, and any other picture reads as "wrong".
        // A test that reads marks must therefore first give rightMark and wrongMark different
        // pictures.
        for (Image* m : ui->answerMarks)
            out.push_back(!m->gameObject->activeSelf() ? "-" : m->sprite == ui->rightMark ? "right" : "wrong");
        return out;
    }

    // The raw pointers below refer to objects in this world, so they are good only while its scene
    // stays loaded.
    TestWorld tw;
    GameUI* ui = nullptr;
    GameLogic* logic = nullptr;
    std::vector<Button*> answers;
    std::vector<Animator*> animators;
};

TEST_F(GameUITest, CountUpShowsTruncatedStepsAndEndsOnTheExactAmount) {
    logic->gameMode = "classic";
    ui->SetDividers(9, true, false);  // 25 000 to 50 000; the safe amount stays 5 000
    std::vector<std::string> prize{ui->questMoneyText->text};
    std::vector<std::string> safe{ui->safeMoneyText->text};
    // A text is recorded only when it changes, so each list holds the sequence of amounts shown,
    // however many frames each one stays up.
    for (int frame = 0; frame < 120; ++frame) {
        tw.Frames(1);
        if (ui->questMoneyText->text != prize.back()) prize.push_back(ui->questMoneyText->text);
        if (ui->safeMoneyText->text != safe.back()) safe.push_back(ui->safeMoneyText->text);
        // By this point 47 frames have run, and the list must still hold nothing but the starting
        // amount.
        if (frame == 46) {
            EXPECT_EQ(prize.size(), 1u) << "the count waits 0.8 s first";
        }
    }
    // The gain of 25 000 over 45 steps is 555.55 a step, cut to 555. The steps therefore reach 25
    // 000 + 45 * 555 = 49 975, and a last write of exactly 50 000 makes up the missing 25. With
    // the starting amount that is 47 entries.
    std::vector<std::string> expected{Money(25000)};
    for (int i = 1; i <= 45; ++i) expected.push_back(Money(25000 + 555 * i));
    expected.push_back(Money(50000));
    EXPECT_EQ(prize, expected);
    EXPECT_EQ(safe, std::vector<std::string>{Money(5000)});
}

TEST_F(GameUITest, CounterAndSafeMarkFollowTheLadderOfTheMode) {
    struct Case {
        const char* mode;
        int questNo;
        const char* counter;
        int prize;
        bool safe;
    };
    // The same question number means different things in the two modes: question 7 is worth 15 000
    // of a 15-step ladder in classic and 50 000 of a 12-step one in original. Safe steps are 5, 10
    // and 15 in classic but 3, 8 and 12 in original, so 5 and 10 appear in both modes with
    // opposite results.
    const Case cases[] = {
        {"classic", 7, "7 / 15", 15000, false},     {"original", 7, "7 / 12", 50000, false},
        {"classic", 5, "5 / 15", 5000, true},       {"classic", 10, "10 / 15", 100000, true},
        {"classic", 15, "15 / 15", 3000000, true},  {"classic", 6, "6 / 15", 10000, false},
        {"original", 3, "3 / 12", 2000, true},      {"original", 8, "8 / 12", 75000, true},
        {"original", 12, "12 / 12", 1000000, true}, {"original", 5, "5 / 12", 10000, false},
        {"original", 10, "10 / 12", 250000, false},
    };
    for (auto& c : cases) {
        logic->gameMode = c.mode;
        ui->SetQuestionNo(c.questNo);
        ui->ShowSafeIcon(c.questNo);
        EXPECT_EQ(ui->questionNoText->text, c.counter);
        EXPECT_EQ(ui->scoreText->text, Money(c.prize)) << c.mode << " " << c.questNo;
        EXPECT_EQ(ui->safeIconObj->activeSelf(), c.safe) << c.mode << " " << c.questNo;
    }
}

TEST_F(GameUITest, TimerShowsSecondsAndFillOnBothDisplays) {
    // 15 of 30 gives a fill of 0.5. One call has to update both displays, whichever of them is
    // visible.
    ui->SetTimer(15, 30);
    EXPECT_FLOAT_EQ(ui->timerImage->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(ui->multiplayerTimerImage->fillAmount, 0.5f);
    EXPECT_EQ(ui->timerText->text, "15");
    EXPECT_EQ(ui->multiplayerTimerText->text, "15");
    ui->SetUnlimitedTimer();
    EXPECT_EQ(ui->timerText->text, "\u221E");
    EXPECT_FLOAT_EQ(ui->timerImage->fillAmount, 1.0f);

    struct Case {
        const char* mode;
        bool match, timer, icon, matchTimer;
    };
    // Each row has exactly one of the three objects showing. The last row repeats classic inside a
    // match, where the match timer takes the place of the icon.
    for (auto c : {Case{"classic", false, false, true, false}, Case{"original", false, false, true, false},
                   Case{"time", false, true, false, false}, Case{"daily", false, true, false, false},
                   Case{"classic", true, false, false, true}}) {
        logic->gameMode = c.mode;
        ui->ShowTimer(c.match);
        EXPECT_EQ(ui->timerObj->activeSelf(), c.timer) << c.mode << c.match;
        EXPECT_EQ(ui->gameIconObj->activeSelf(), c.icon) << c.mode << c.match;
        EXPECT_EQ(ui->multiplayerTimerObj->activeSelf(), c.matchTimer) << c.mode << c.match;
    }
}

TEST_F(GameUITest, AnswerLooksMarkTheTapTheVerdictAndTheRuledOutAnswer) {
    ui->ActivateButtons(true, 0, true);
    EXPECT_EQ(Looks(), (std::vector<std::string>{"-", "-", "-", "-"}));
    tw.Frames(1);
    // With true as its last argument, ActivateButtons also sends every answer its Stay trigger.
    for (auto* a : animators) EXPECT_EQ(a->TakeReceivedTriggers(), std::vector<std::string>{"Stay"});

    ui->HighlightAnswer(2, 0);
    EXPECT_EQ(Looks(), (std::vector<std::string>{"normal", "pressed", "normal", "normal"}));
    // The arguments are the tapped answer, the right answer and whether a second try follows. A
    // tapped wrong answer reads "loose" when the game is lost and "wrong" when the player may try
    // again.
    ui->ShowCheckAnswer(2, 3, false);
    EXPECT_EQ(Looks(), (std::vector<std::string>{"normal", "loose", "win", "normal"}));

    ui->HighlightAnswer(2, 0);
    ui->ShowCheckAnswer(2, 3, true);
    EXPECT_EQ(Looks(), (std::vector<std::string>{"normal", "wrong", "win", "normal"}));

    // Time up and money taken mark only the right answer.
    ui->HighlightAnswer(0, 0);
    ui->ShowCheckAnswer(0, 4, false);
    EXPECT_EQ(Looks(), (std::vector<std::string>{"normal", "normal", "normal", "win"}));

    // Second try: the ruled-out answer keeps its mark through a tap and a cancelled confirmation.
    ui->ActivateButtons(true, 0, false);
    ui->HighlightAnswer(2, 0);
    ui->ShowCheckAnswer(2, 3, true);
    // The second argument names the ruled-out answer: B stays disabled with its picture while the
    // other three can be tapped again.
    ui->ActivateButtons(true, 2, false);
    EXPECT_EQ(Looks(), (std::vector<std::string>{"-", "wrong", "-", "-"}));
    // InsuranceClosed takes no arguments, so the ruled-out answer has to be in the logic before
    // the confirmation is closed.
    logic->secondChanceChoosenAnswer = 2;
    ui->HighlightAnswer(4, 2);
    EXPECT_EQ(Looks(), (std::vector<std::string>{"normal", "wrong", "normal", "pressed"}));
    ui->ShowMenuMoneyButtons(false);
    ui->InsuranceClosed();
    EXPECT_EQ(Looks(), (std::vector<std::string>{"-", "wrong", "-", "-"}));
    // Closing the confirmation must leave the money button usable, even though
    // ShowMenuMoneyButtons(false) came before it.
    EXPECT_TRUE(ui->moneyButton->interactable);
}

TEST_F(GameUITest, QuestionEntryAnimationFollowsTheFirstTapAndTheLadderSetting) {
    struct Case {
        int progressAnimation;
        bool canShow;
        std::vector<std::string> triggers;
    };
    // With the ladder setting at 0 the question goes straight to its resting state, whatever
    // canShowQuestAnimation says. With it at 1 the flag decides between the entry animation and no
    // trigger at all.
    const Case cases[] = {
        {1, false, {}}, {1, true, {"ShowQuest"}}, {0, false, {"StayQuestion"}}, {0, true, {"StayQuestion"}}};
    for (auto& c : cases) {
        PlayerPrefs::SetInt("progressAnimation", c.progressAnimation);
        ui->canShowQuestAnimation = c.canShow;
        ui->ShowQuestion("Q?", "a", "b", "c", "d");
        EXPECT_EQ(ui->gameAnimator->TakeReceivedTriggers(), c.triggers) << c.progressAnimation << c.canShow;
    }
    EXPECT_EQ(ui->questionText->text, "Q?");
    EXPECT_EQ(ui->questionZalText->text, "Q?");
    EXPECT_EQ(ui->answerDText->text, "d");
    EXPECT_FLOAT_EQ(ui->questionText->material->GetFloat("_Level"), 1.0f);

    // The panel lets the entry animation play three seconds after it opens, counted from the
    // last opening.
    ui->ShowGame(false);
    // The second opening comes 2 s after the first. The next check is then 3.5 s after the first
    // opening but only 1.5 s after the second, so it fails if the earlier countdown is still
    // running. The last two checks fall 2.9 s and 3.1 s after the second opening, on either side
    // of the limit.
    tw.Seconds(2);
    ui->ShowGame(false);
    EXPECT_FALSE(ui->canShowQuestAnimation);
    tw.Seconds(1.5);
    EXPECT_FALSE(ui->canShowQuestAnimation);
    tw.Seconds(1.4);
    EXPECT_FALSE(ui->canShowQuestAnimation);
    tw.Seconds(0.2);
    EXPECT_TRUE(ui->canShowQuestAnimation);
}

TEST_F(GameUITest, FiftyFiftySlidesOffTwoWrongAnswers) {
    struct Case {
        int right;
        int draw;
        std::vector<std::vector<std::string>> triggers;  // per answer A to D
    };
    // In both rows the scripted draw matches the position, among the wrong answers, of the one
    // that stays. With C right the wrong ones are A, B and D, and draw 0 keeps A, so B and D
    // leave. With A right, draw 2 out of B, C and D keeps D, so B and C leave.
    const Case cases[] = {{3, 0, {{}, {"GoRight"}, {}, {"GoLeft"}}}, {1, 2, {{}, {"GoRight"}, {"GoLeft"}, {}}}};
    for (auto& c : cases) {
        // The previous row left the lifeline used and two answers disabled, so both are restored
        // before the next draw.
        ui->ActivateHintsButton();
        ui->ActivateButtons(true, 0, false);
        tw->random.Script(c.draw);
        ui->UseFiftyFifty(c.right);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(animators[i]->TakeReceivedTriggers(), c.triggers[i]) << c.right << " " << i;
            // An answer that slides off must also stop taking taps, and one that stays must still
            // take them.
            EXPECT_EQ(answers[i]->interactable, c.triggers[i].empty()) << c.right << " " << i;
        }
        EXPECT_FALSE(ui->fiftyButton->interactable);
        EXPECT_TRUE(ui->noSignFifty->activeSelf());
    }
}

TEST_F(GameUITest, AudienceBarsGrowToTheirSharesAndMarkTheFavourite) {
    struct Case {
        std::array<int, 4> shares;
        int steps;
        std::array<const char*, 4> backs;
    };
    // The step count is the largest share plus one: 62 gives 63 and 50 gives 51. In the second row
    // two answers tie for the largest share, and both get the yellow back.
    const Case cases[] = {{{20, 62, 10, 8}, 63, {"blue", "yellow", "blue", "blue"}},
                          {{50, 0, 0, 50}, 51, {"yellow", "blue", "blue", "yellow"}}};
    for (auto& c : cases) {
        ui->HideLifelinesOnAnswers();
        ui->UseZal(c.shares[0], c.shares[1], c.shares[2], c.shares[3]);
        EXPECT_FALSE(ui->zalOkButton->activeSelf());
        EXPECT_EQ(ui->aPercantage->text, "1%") << "the first step runs at once";
        // One step per wait of 0.02 s: the window's OK control comes after the last one.
        int frames = 0;
        // The cap of 600 frames keeps a window that never finishes from hanging the test; the
        // check on the OK control after the loop then reports it.
        while (!ui->zalOkButton->activeSelf() && frames < 600) {
            tw.Frames(1);
            ++frames;
        }
        // The first step has already run inside UseZal, so at least steps - 1 frames must pass.
        // This is only a lower bound, since a wait may take more than one frame.
        EXPECT_GE(frames, c.steps - 1) << c.steps;
        EXPECT_TRUE(ui->zalOkButton->activeSelf());
        Text* bars[] = {ui->aPercantage, ui->bPercantage, ui->cPercantage, ui->dPercantage};
        GameObject* rects[] = {ui->aRect, ui->bRect, ui->cRect, ui->dRect};
        Image* backs[] = {ui->answerAPercentImage, ui->answerBPercentImage, ui->answerCPercentImage,
                          ui->answerDPercentImage};
        Text* badges[] = {ui->answerAPercentText, ui->answerBPercentText, ui->answerCPercentText,
                          ui->answerDPercentText};
        for (int i = 0; i < 4; ++i) {
            std::string pct = std::to_string(c.shares[i]) + "%";
            EXPECT_EQ(bars[i]->text, pct);
            // Bars are three units high for each percent, so a share of 62 ends at 186.
            EXPECT_FLOAT_EQ(rects[i]->rect.sizeDelta.y, 3.0f * c.shares[i]);
            EXPECT_EQ(backs[i]->sprite->name, c.backs[i]) << i;
            EXPECT_EQ(badges[i]->text, pct);
            EXPECT_TRUE(backs[i]->gameObject->activeSelf());
        }
    }
}

TEST_F(GameUITest, CallNamesTheRightLetterAndShowsTheFriendHalfASecondLater) {
    logic->questStr = "Who?";
    ui->UseCall(3);
    EXPECT_EQ(ui->callQuestText->text, "Who?");
    EXPECT_EQ(ui->callAnswerText->text, "C");
    EXPECT_TRUE(ui->callOkButton->activeSelf());
    EXPECT_FALSE(ui->callButton->interactable);
    tw.Frames(1);
    EXPECT_EQ(ui->callAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"});
    EXPECT_EQ(ui->callParticles->TakeReceivedTriggers(), std::vector<std::string>{"Show"});
    // The checks at 0.4 s and 0.55 s, plus the one frame before them, bracket the half-second
    // delay.
    tw.Seconds(0.4);
    EXPECT_FALSE(ui->answerCSageObj->activeSelf());
    tw.Seconds(0.15);
    EXPECT_TRUE(ui->answerCSageObj->activeSelf());
    // 7 is outside the range of answers, and the expected letter is then A.
    ui->CallImmediatly(7);
    EXPECT_EQ(ui->callAnswerText->text, "A");
}

TEST_F(GameUITest, LadderInAMatchHidesItsControlsAndGoesOnByItself) {
    // The last argument marks a match. The player gets no buttons there, so a pending ContinueGame
    // call has to move the game on.
    ui->ShowProgress(false, true, true);
    EXPECT_FALSE(ui->continueButton->activeSelf());
    EXPECT_FALSE(ui->takeMoneyButton->activeSelf());
    EXPECT_TRUE(ui->IsInvoking("ContinueGame"));
    EXPECT_EQ(ui->gameAnimator->TakeReceivedTriggers(), std::vector<std::string>{"HideQuest"});
    // The delayed call has run by now, so nothing is pending that could disturb the ordinary
    // ladder opened next.
    tw.Seconds(2.1);
    EXPECT_FALSE(ui->IsInvoking("ContinueGame"));

    ui->ShowProgress(false, false, false);
    EXPECT_TRUE(ui->continueButton->activeSelf());
    EXPECT_TRUE(ui->takeMoneyButton->activeSelf());
    EXPECT_FALSE(ui->IsInvoking("ContinueGame"));
}

TEST_F(GameUITest, HideProgressActsOnlyWhileTheLadderIsShowing) {
    // Without a ladder on screen no Hide may be sent, since a trigger left waiting could close the
    // next ladder as soon as it opens.
    ui->HideProgress();
    tw.Frames(1);
    EXPECT_TRUE(ui->progressAnimator->TakeReceivedTriggers().empty());
    ui->ShowMoneyProgress();
    tw.Frames(2);
    // HideProgress depends on the animator's state, so the Show trigger needs frames to take
    // effect before hiding is tried.
    ASSERT_TRUE(ui->progressAnimator->IsInState("ProgressShow"));
    ui->HideMoneyAlert();
    // HideMoneyAlert closes the ladder along with the alert, so both animators receive Hide.
    EXPECT_EQ(ui->progressAnimator->TakeReceivedTriggers(), (std::vector<std::string>{"Show", "Hide"}));
    EXPECT_EQ(ui->takeMoneyAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Hide"});
}

TEST_F(GameUITest, EndWindowShowsLossOrWinAndHidesReplayInDailyAndMatches) {
    struct Case {
        const char* mode;
        bool loose, fireworks, match;
        const char* picture;
        const char* sound;
        bool replay;
    };
    const Case cases[] = {
        {"classic", true, false, false, "loosePicture", "claps", true},
        {"classic", false, false, false, "winPicture", "win", true},
        {"classic", false, true, true, "winPicture", "win", false},
        {"daily", false, true, false, "winPicture", "win", false},
    };
    for (auto& c : cases) {
        logic->gameMode = c.mode;
        // The window is closed and the recorded sounds are dropped before each row, so the single
        // event checked below comes from this ShowWin.
        ui->HideWin();
        tw->audio().Take();
        ui->ShowWin(c.loose, c.loose ? 0 : 5000, c.fireworks, c.match);
        EXPECT_EQ(ui->winImage->sprite->name, c.picture);
        auto events = tw->audio().Take();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].clip, c.sound);
        EXPECT_EQ(ui->moneyParticles->activeSelf(), !c.loose);
        EXPECT_EQ(ui->fireworksParticles1->activeSelf() || ui->fireworksParticles2->activeSelf(), c.fireworks);
        EXPECT_EQ(ui->replayButton->activeSelf(), c.replay) << c.mode << c.match;
        // Only the last trigger is compared, because closing the window first can leave earlier
        // ones in the list.
        EXPECT_EQ(ui->alertAnimator->TakeReceivedTriggers().back(), "Show");
    }
}

TEST_F(GameUITest, RatingKeepsTheChosenPairBrightAndFadesTheOther) {
    ui->ActivateLikeButtons();
    // 1 stands for a like and 0 for a dislike. Both pairs are disabled either way, so the choice
    // shows only in the alpha of the disabled colour: 1.0 for the chosen pair and 0.5 for the
    // other.
    ui->HideLikeButtons(1);
    for (auto* b : {ui->likeButton, ui->likeButton2}) EXPECT_FLOAT_EQ(b->disabledColor.a, 1.0f);
    for (auto* b : {ui->dislikeButton, ui->dislikeButton2}) EXPECT_FLOAT_EQ(b->disabledColor.a, 0.5f);
    for (auto* b : {ui->likeButton, ui->likeButton2, ui->dislikeButton, ui->dislikeButton2}) {
        EXPECT_FALSE(b->interactable);
        EXPECT_EQ(b->disabledColor.r, 1.0f);
    }
    ui->ActivateLikeButtons();
    ui->HideLikeButtons(0);
    EXPECT_FLOAT_EQ(ui->dislikeButton->disabledColor.a, 1.0f);
    EXPECT_FLOAT_EQ(ui->likeButton2->disabledColor.a, 0.5f);
}

TEST_F(GameUITest, ClosingTheFirstTutorialStartsTheTimerOnce) {
    // The first opening shows the tutorial by itself and stores tutorialShown, so this test needs
    // that key to be absent when it starts.
    ui->ShowGame(false);
    EXPECT_TRUE(ui->tutorialWindow->activeSelf());
    EXPECT_TRUE(PlayerPrefs::HasKey("tutorialShown"));
    ui->ShowTutorial(false);
    EXPECT_TRUE(tw.Logged("starting timer here", LogLevel::Info));
    // The log is cleared so that the next check sees only the second closing, which must not start
    // the timer again.
    tw.logs.clear();
    ui->ShowTutorial(true);
    ui->ShowTutorial(false);
    EXPECT_FALSE(tw.Logged("starting timer here", LogLevel::Info));
    ui->ShowGame(false);
    EXPECT_FALSE(ui->tutorialWindow->activeSelf()) << "shown automatically once per device";
}

TEST_F(GameUITest, GoingToTheMenuLeavesTheMatchAndResetsTheScreen) {
    logic->multiplayer = true;
    // Menu presses are blocked beforehand, so that finding them allowed afterwards proves GoMenu
    // restored them.
    ui->menuUiScript->menuScript->canPress = false;
    ui->ShowProgress(false, false, true);  // a match's ladder, about to go on by itself
    ui->GoMenu();
    EXPECT_FALSE(logic->multiplayer);
    EXPECT_TRUE(ui->menuUiScript->menuScript->canPress);
    // A ContinueGame left pending would fire after the player has gone to the menu, so leaving has
    // to cancel it.
    EXPECT_FALSE(ui->IsInvoking("ContinueGame"));
    EXPECT_TRUE(ui->insurancePopup->activeSelf());
    EXPECT_TRUE(ui->tutorialWindow->activeSelf());
    EXPECT_FALSE(ui->likeHolder->activeSelf());
    EXPECT_EQ(ui->gameAnimator->TakeReceivedTriggers().back(), "Hide");
    for (auto* a : animators) EXPECT_EQ(a->TakeReceivedTriggers(), std::vector<std::string>{"Stay"});
    EXPECT_EQ(ui->alertAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Hide"});
    EXPECT_TRUE(ui->menuButton->interactable);
}

TEST_F(GameUITest, TheVerdictCarriesATickAndACrossBesideItsColours) {
    ASSERT_EQ(ui->answerMarks.size(), 4u);
    // Marks tells the two apart by comparing sprites, so they must be different objects.
    ui->rightMark = Picture("tick");
    ui->wrongMark = Picture("cross");
    using Row = std::vector<std::string>;
    ui->ActivateButtons(true, 0, true);
    ui->HighlightAnswer(2, 0);
    EXPECT_EQ(Marks(), (Row{"-", "-", "-", "-"})) << "no verdict while the answer is checked";
    ui->ShowCheckAnswer(2, 3, false);
    EXPECT_EQ(Marks(), (Row{"-", "wrong", "right", "-"}));
    ui->ActivateButtons(true, 0, true);  // the next question
    EXPECT_EQ(Marks(), (Row{"-", "-", "-", "-"}));
    ui->HighlightAnswer(4, 0);
    ui->ShowCheckAnswer(4, 4, false);
    EXPECT_EQ(Marks(), (Row{"-", "-", "-", "right"}));

    // A second try keeps the cross on the ruled-out answer only.
    ui->ActivateButtons(true, 0, true);
    ui->HighlightAnswer(1, 0);
    ui->ShowCheckAnswer(1, 3, true);
    ui->ActivateButtons(true, 1, false);
    // The tick on C is gone as well, since leaving it would give away the answer before the second
    // try.
    EXPECT_EQ(Marks(), (Row{"wrong", "-", "-", "-"}));
}

TEST_F(GameUITest, LifelinesLookAndActLockedFromTheTapUntilAFreshQuestion) {
    CanvasGroup* lifelines = ui->lifelinesGroup;
    ASSERT_TRUE(lifelines);
    // The group counts as live only if it takes taps and is fully opaque, so a group that is
    // dimmed but active, or bright but locked, fails.
    auto live = [&] { return lifelines->interactable && lifelines->alpha == 1.0f; };
    ui->ActivateButtons(true, 0, true);
    EXPECT_TRUE(live());
    ui->HighlightAnswer(2, 0);
    EXPECT_FALSE(lifelines->interactable);
    EXPECT_LT(lifelines->alpha, 0.5f);
    ui->ShowMenuMoneyButtons(false);
    ui->InsuranceClosed();  // the player took the answer back
    EXPECT_TRUE(live());
    ui->HighlightAnswer(2, 0);
    ui->ShowCheckAnswer(2, 3, true);
    // With false as the last argument the buttons come back but the lifelines stay locked. Only
    // the calls with true, which stand for a fresh question, open them again here.
    ui->ActivateButtons(true, 2, false);  // the second try takes no lifeline
    EXPECT_FALSE(live());
    ui->ShowEndGameButton(false);
    ui->ShowWin(true, 0, false, false);
    EXPECT_FALSE(live()) << "after the game ends";
    ui->ActivateButtons(true, 0, true);
    EXPECT_TRUE(live());
}

TEST_F(GameUITest, TheConfirmationShowsTheAnswerBeingConfirmed) {
    ui->ShowQuestion("Which ocean?", "Atlantic", "Indian", "Arctic", "Pacific");
    ASSERT_TRUE(ui->insuranceAnswerText);
    // The popup reads the choice from the logic and not from an argument, so the field is set
    // first. Number 3 gives the letter C and the third text passed to ShowQuestion.
    logic->tempChoosenAnswer = 3;
    ui->ShowInsurancePopup(true);
    EXPECT_TRUE(ui->insurancePopup->activeSelf());
    EXPECT_EQ(ui->insuranceAnswerText->text, "C \u2013 Arctic");
    logic->tempChoosenAnswer = 0;  // nothing chosen: nothing named
    ui->ShowInsurancePopup(true);
    EXPECT_EQ(ui->insuranceAnswerText->text, "");
}

TEST_F(GameUITest, TheLadderListsEveryRungWithTheNextOneLitAndTheSafeOnesApart) {
    // The panel has one row for each step of the longer ladder; the shorter one leaves rows over.
    ASSERT_EQ(ui->ladderRungPrizes.size(), 15u);
    struct Case {
        const char* mode;
        int passed;
        int rungs, next;
        std::vector<int> safe;
    };
    // The lit rung is the one after the last passed, so 6 gives 7, but it stops at the top: 12
    // passed out of 12 still lights 12.
    const Case cases[] = {{"classic", 6, 15, 7, {5, 10, 15}},
                          {"classic", 0, 15, 1, {5, 10, 15}},
                          {"original", 8, 12, 9, {3, 8, 12}},
                          {"original", 12, 12, 12, {3, 8, 12}}};
    for (const Case& c : cases) {
        logic->gameMode = c.mode;
        logic->passedQuestion = c.passed;
        ui->SetDividers(c.passed, false, false);
        SCOPED_TRACE(std::string(c.mode) + " after " + std::to_string(c.passed));
        std::map<std::string, int> looks;  // text colour and bar colour → rungs that show them
        for (size_t row = 0; row < 15; ++row) {
            // Row 0 is the top of the ladder. In original it shows rung 12 and row 11 shows rung
            // 1, while rows 12 to 14 work out at 0 or below and must be hidden. The cast to int
            // lets the value go negative.
            int rung = c.rungs - int(row);
            Image* bar = ui->ladderRungBars[row];
            ASSERT_EQ(bar->gameObject->activeSelf(), rung >= 1) << "row " << row;
            if (rung < 1) continue;
            EXPECT_EQ(ui->ladderRungNumbers[row]->text, std::to_string(rung));
            EXPECT_EQ(ui->ladderRungPrizes[row]->text, Money(logic->GetMoneyForQuestion(rung)));
            bool safe = std::find(c.safe.begin(), c.safe.end(), rung) != c.safe.end();
            // The order of the tests sets the priority: next beats safe, and safe beats won. After
            // 8 passed in original, rung 8 is therefore expected to look safe, not won, and at 12
            // passed the top rung looks next.
            const char* kind = rung == c.next ? "next" : safe ? "safe" : rung <= c.passed ? "won" : "ahead";
            Color t = ui->ladderRungPrizes[row]->color, b = bar->color;
            char look[128];
            // Colours are rounded to two decimals, so tiny float differences do not count as
            // separate looks. The kind comes first, up to the first space, which lets the loop
            // below split it off again.
            std::snprintf(look, sizeof look, "%s %.2f %.2f %.2f %.2f %.2f %.2f %.2f", kind, double(t.r), double(t.g),
                          double(t.b), double(b.r), double(b.g), double(b.b), double(b.a));
            ++looks[look];
        }
        // Each kind has one look, and the kinds look different from one another.
        std::map<std::string, std::string> kindLook, lookKind;
        // Filling one map in each direction catches both faults: one kind drawn in two ways, and
        // two kinds drawn alike.
        for (auto& [look, n] : looks) {
            std::string kind = look.substr(0, look.find(' ')), colours = look.substr(look.find(' ') + 1);
            EXPECT_FALSE(kindLook.count(kind)) << kind << " has two looks";
            EXPECT_FALSE(lookKind.count(colours)) << kind << " looks like " << lookKind[colours];
            kindLook[kind] = colours;
            lookKind[colours] = kind;
        }
        EXPECT_TRUE(kindLook.count("next"));
    }
}

}  // namespace
