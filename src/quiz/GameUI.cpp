/*
 * Drives the quiz panel: it puts the round's state on labels, buttons, bars and animators, and
 * passes a few taps and delayed steps back to the round controller. GameLogic holds the numbers,
 * and the methods here read its mode, question number and passed rung when they draw. ShowGame
 * prepares the panel and holds back question animations for three seconds; ShowQuestion,
 * HighlightAnswer and ShowCheckAnswer then carry a question from its text to its verdict.
 * Lifelines, the ladder and the end offer run partly in coroutines, so their handles and pending
 * Invokes must be stopped when a newer screen takes over.
 */
#include "quiz/GameUI.h"

#include <algorithm>
#include <array>
#include <vector>

#include "menu/Localisation.h"
#include "menu/MainMenu.h"
#include "menu/MenuUI.h"
#include "online/LeaderboardsGP.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Particles.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/engine/UI.h"
#include "platform/prefs/PlayerPrefs.h"
#include "progress/ProducerSingleton.h"
#include "quiz/GameLogic.h"
#include "quiz/MoneyFormatter.h"
#include "quiz/SoundControl.h"
#include "services/AdsSingleton.h"

// Binds names to members for the engine. The compiler checks the member pointer but not the string
// beside it, so renaming a member leaves its old name here until it is changed by hand.
VANTARO_COMPONENT(GameUI) {
    t.Field("scoreText", &GameUI::scoreText);
    t.Field("questionNoText", &GameUI::questionNoText);
    t.Field("questionText", &GameUI::questionText);
    t.Field("answerAText", &GameUI::answerAText);
    t.Field("answerBText", &GameUI::answerBText);
    t.Field("answerCText", &GameUI::answerCText);
    t.Field("answerDText", &GameUI::answerDText);
    t.Field("answerAButton", &GameUI::answerAButton);
    t.Field("answerAnimatorA", &GameUI::answerAnimatorA);
    t.Field("answerBButton", &GameUI::answerBButton);
    t.Field("answerAnimatorB", &GameUI::answerAnimatorB);
    t.Field("answerCButton", &GameUI::answerCButton);
    t.Field("answerAnimatorC", &GameUI::answerAnimatorC);
    t.Field("answerDButton", &GameUI::answerDButton);
    t.Field("answerAnimatorD", &GameUI::answerAnimatorD);

    t.Field("percentBackBlue", &GameUI::percentBackBlue);
    t.Field("percentBackYellow", &GameUI::percentBackYellow);
    t.Field("answerAPercentObj", &GameUI::answerAPercentObj);
    t.Field("answerAPercentImage", &GameUI::answerAPercentImage);
    t.Field("answerAPercentText", &GameUI::answerAPercentText);
    t.Field("answerASageObj", &GameUI::answerASageObj);
    t.Field("answerBPercentObj", &GameUI::answerBPercentObj);
    t.Field("answerBPercentImage", &GameUI::answerBPercentImage);
    t.Field("answerBPercentText", &GameUI::answerBPercentText);
    t.Field("answerBSageObj", &GameUI::answerBSageObj);
    t.Field("answerCPercentObj", &GameUI::answerCPercentObj);
    t.Field("answerCPercentImage", &GameUI::answerCPercentImage);
    t.Field("answerCPercentText", &GameUI::answerCPercentText);
    t.Field("answerCSageObj", &GameUI::answerCSageObj);
    t.Field("answerDPercentObj", &GameUI::answerDPercentObj);
    t.Field("answerDPercentImage", &GameUI::answerDPercentImage);
    t.Field("answerDPercentText", &GameUI::answerDPercentText);
    t.Field("answerDSageObj", &GameUI::answerDSageObj);

    t.Field("normalButton", &GameUI::normalButton);
    t.Field("pressedButton", &GameUI::pressedButton);
    t.Field("winButton", &GameUI::winButton);
    t.Field("looseButton", &GameUI::looseButton);
    t.Field("wrongButton", &GameUI::wrongButton);

    t.Field("zalButton", &GameUI::zalButton);
    t.Field("noSignZal", &GameUI::noSignZal);
    t.Field("secondChanceButton", &GameUI::secondChanceButton);
    t.Field("noSignChance", &GameUI::noSignChance);
    t.Field("fiftyButton", &GameUI::fiftyButton);
    t.Field("noSignFifty", &GameUI::noSignFifty);
    t.Field("callButton", &GameUI::callButton);
    t.Field("noSignCall", &GameUI::noSignCall);
    t.Field("chanceButtonImage", &GameUI::chanceButtonImage);
    t.Field("secondChanceSprite", &GameUI::secondChanceSprite);
    t.Field("replaceQuestionSprite", &GameUI::replaceQuestionSprite);
    t.Field("freezeTimerSprite", &GameUI::freezeTimerSprite);
    t.Field("secondChanceImage", &GameUI::secondChanceImage);

    t.Field("gameAnimator", &GameUI::gameAnimator);
    t.Field("menuButton", &GameUI::menuButton);
    t.Field("moneyButton", &GameUI::moneyButton);
    t.Field("tutorialButton", &GameUI::tutorialButton);
    t.Field("ladderButton", &GameUI::ladderButton);

    t.Field("takeMoneyAnimator", &GameUI::takeMoneyAnimator);
    t.Field("takeMoneyText", &GameUI::takeMoneyText);

    t.Field("endGameButtonAnimator", &GameUI::endGameButtonAnimator);
    t.Field("badQuestButtonAnimator", &GameUI::badQuestButtonAnimator);
    t.Field("continueGameAdAnimator", &GameUI::continueGameAdAnimator);
    t.Field("continueGameFbAnimator", &GameUI::continueGameFbAnimator);
    t.Field("continueGameTimerObj", &GameUI::continueGameTimerObj);
    t.Field("continueGameTimerText", &GameUI::continueGameTimerText);

    t.Field("likeHolder", &GameUI::likeHolder);
    t.Field("rightAnswersPercent", &GameUI::rightAnswersPercent);
    t.Field("rightAnswersPercent2", &GameUI::rightAnswersPercent2);
    t.Field("likeButton", &GameUI::likeButton);
    t.Field("likeButton2", &GameUI::likeButton2);
    t.Field("dislikeButton", &GameUI::dislikeButton);
    t.Field("dislikeButton2", &GameUI::dislikeButton2);

    t.Field("alertAnimator", &GameUI::alertAnimator);
    t.Field("replayButton", &GameUI::replayButton);
    t.Field("winText", &GameUI::winText);
    t.Field("winImage", &GameUI::winImage);
    t.Field("winSprite", &GameUI::winSprite);
    t.Field("looseSprite", &GameUI::looseSprite);
    t.Field("moneyParticles", &GameUI::moneyParticles);
    t.Field("fireworksParticles1", &GameUI::fireworksParticles1);
    t.Field("fireworksParticles2", &GameUI::fireworksParticles2);
    t.Field("quoteText", &GameUI::quoteText);

    t.Field("badQuestWindowAnimator", &GameUI::badQuestWindowAnimator);
    t.Field("commentField", &GameUI::commentField);

    t.Field("progressAnimator", &GameUI::progressAnimator);
    t.Field("progressRect", &GameUI::progressRect);
    t.Field("moneyRect", &GameUI::moneyRect);
    t.Field("questMoneyText", &GameUI::questMoneyText);
    t.Field("safeMoneyText", &GameUI::safeMoneyText);
    t.Field("continueButton", &GameUI::continueButton);
    t.Field("takeMoneyButton", &GameUI::takeMoneyButton);

    t.Field("callAnimator", &GameUI::callAnimator);
    t.Field("callText", &GameUI::callText);
    t.Field("callQuestText", &GameUI::callQuestText);
    t.Field("callAnswerText", &GameUI::callAnswerText);
    t.Field("callOkButton", &GameUI::callOkButton);
    t.Field("callParticles", &GameUI::callParticles);

    t.Field("zalAnimator", &GameUI::zalAnimator);
    t.Field("questionZalText", &GameUI::questionZalText);
    t.Field("zalOkButton", &GameUI::zalOkButton);
    t.Field("rectHeight", &GameUI::rectHeight);
    t.Field("aPercantage", &GameUI::aPercantage);
    t.Field("aRect", &GameUI::aRect);
    t.Field("bPercantage", &GameUI::bPercantage);
    t.Field("bRect", &GameUI::bRect);
    t.Field("cPercantage", &GameUI::cPercantage);
    t.Field("cRect", &GameUI::cRect);
    t.Field("dPercantage", &GameUI::dPercantage);
    t.Field("dRect", &GameUI::dRect);

    t.Field("gameIconObj", &GameUI::gameIconObj);
    t.Field("timerObj", &GameUI::timerObj);
    t.Field("timerAnimator", &GameUI::timerAnimator);
    t.Field("timerImage", &GameUI::timerImage);
    t.Field("timerText", &GameUI::timerText);
    t.Field("multiplayerTimerObj", &GameUI::multiplayerTimerObj);
    t.Field("multiplayerTimerImage", &GameUI::multiplayerTimerImage);
    t.Field("multiplayerTimerText", &GameUI::multiplayerTimerText);

    t.Field("insurancePopup", &GameUI::insurancePopup);
    t.Field("insuranceAnswerText", &GameUI::insuranceAnswerText);
    t.Field("timeUpObj", &GameUI::timeUpObj);
    t.Field("answerMarks", &GameUI::answerMarks);
    t.Field("rightMark", &GameUI::rightMark);
    t.Field("wrongMark", &GameUI::wrongMark);
    t.Field("lifelinesGroup", &GameUI::lifelinesGroup);
    t.Field("ladderRungBars", &GameUI::ladderRungBars);
    t.Field("ladderRungNumbers", &GameUI::ladderRungNumbers);
    t.Field("ladderRungPrizes", &GameUI::ladderRungPrizes);

    t.Field("menuUiScript", &GameUI::menuUiScript);
    t.Field("logicScript", &GameUI::logicScript);
    t.Field("soundScript", &GameUI::soundScript);

    t.Field("dailyChallengeNotice", &GameUI::dailyChallengeNotice);
    t.Field("dailyRulesText", &GameUI::dailyRulesText);
    t.Field("dailyCloseText", &GameUI::dailyCloseText);

    t.Field("tutorialWindow", &GameUI::tutorialWindow);
    t.Field("confettiAnimation", &GameUI::confettiAnimation);
    t.Field("snowAnimation", &GameUI::snowAnimation);
    t.Field("safeIconObj", &GameUI::safeIconObj);

    t.Field("canShowQuestAnimation", &GameUI::canShowQuestAnimation);
    t.Field("firstTimeTutorial", &GameUI::firstTimeTutorial);
    t.Field("showButtonsCoroutine", &GameUI::showButtonsCoroutine);

    // Operations are registered under string names too. Invoke and CancelInvoke further down pass
    // "CanShowAnim" and "ContinueGame" as plain strings, so a rename has to reach those calls as
    // well as this table.
    t.Op("ShowGame", &GameUI::ShowGame);
    t.Op("CanShowAnim", &GameUI::CanShowAnim);
    t.Op("GoMenu", &GameUI::GoMenu);
    t.Op("ShowTutorial", &GameUI::ShowTutorial);
    t.Op("ShowDailyChallengeNotice", &GameUI::ShowDailyChallengeNotice);
    t.Op("ShowMenuMoneyButtons", &GameUI::ShowMenuMoneyButtons);
    t.Op("SetQuestionNo", &GameUI::SetQuestionNo);
    t.Op("ShowQuestion", &GameUI::ShowQuestion);
    t.Op("ShowRightAnswersPercent", &GameUI::ShowRightAnswersPercent);
    t.Op("ActivateButtons", &GameUI::ActivateButtons);
    t.Op("HighlightAnswer", &GameUI::HighlightAnswer);
    t.Op("ShowCheckAnswer", &GameUI::ShowCheckAnswer);
    t.Op("ShowInsurancePopup", &GameUI::ShowInsurancePopup);
    t.Op("InsuranceClosed", &GameUI::InsuranceClosed);
    t.Op("SetScore", &GameUI::SetScore);
    t.Op("ShowTimeUp", &GameUI::ShowTimeUp);
    t.Op("SetTimer", &GameUI::SetTimer);
    t.Op("SetUnlimitedTimer", &GameUI::SetUnlimitedTimer);
    t.Op("SetTimerStay", &GameUI::SetTimerStay);
    t.Op("ShowTimer", &GameUI::ShowTimer);
    t.Op("ShowSafeIcon", &GameUI::ShowSafeIcon);
    t.Op("ShowProgress", &GameUI::ShowProgress);
    t.Op("ShowMoneyProgress", &GameUI::ShowMoneyProgress);
    t.Op("SetDividers", &GameUI::SetDividers);
    t.Op("ShowRungs", &GameUI::ShowRungs);
    t.Op("ContinueGame", &GameUI::ContinueGame);
    t.Op("HideProgress", &GameUI::HideProgress);
    t.Op("ShowMoneyAlert", &GameUI::ShowMoneyAlert);
    t.Op("HideMoneyAlert", &GameUI::HideMoneyAlert);
    t.Op("HideAllWindows", &GameUI::HideAllWindows);
    t.Op("ActivateHintsButton", &GameUI::ActivateHintsButton);
    t.Op("HideLifelinesOnAnswers", &GameUI::HideLifelinesOnAnswers);
    t.Op("ShowLifeLines", &GameUI::ShowLifeLines);
    t.Op("SetChanceButtonSprite", &GameUI::SetChanceButtonSprite);
    t.Op("UseFiftyFifty", &GameUI::UseFiftyFifty);
    t.Op("UseZal", &GameUI::UseZal);
    t.Op("UseCall", &GameUI::UseCall);
    t.Op("CallImmediatly", &GameUI::CallImmediatly);
    t.Op("UseSecondChance", &GameUI::UseSecondChance);
    t.Op("UseReplaceQuestion", &GameUI::UseReplaceQuestion);
    t.Op("UseFreezeTimer", &GameUI::UseFreezeTimer);
    t.Op("ShowZal", &GameUI::ShowZal);
    t.Op("HideZal", &GameUI::HideZal);
    t.Op("ShowCall", &GameUI::ShowCall);
    t.Op("HideCall", &GameUI::HideCall);
    t.Op("ShowEndGameButton", &GameUI::ShowEndGameButton);
    t.Op("ShowEndButtons", &GameUI::ShowEndButtons);
    t.Op("HideEndGameButton", &GameUI::HideEndGameButton);
    t.Op("HideEndGameButtons", &GameUI::HideEndGameButtons);
    t.Op("ShowWin", &GameUI::ShowWin);
    t.Op("HideWin", &GameUI::HideWin);
    t.Op("ActivateLikeButtons", &GameUI::ActivateLikeButtons);
    t.Op("HideLikeButtons", &GameUI::HideLikeButtons);
    t.Op("ShowBadQuestionAlert", &GameUI::ShowBadQuestionAlert);
}

namespace {

// The small helpers here accept null and do nothing, so a scene that leaves a widget unbound loses
// that one effect instead of crashing the whole step.
void SetShown(GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

void Trigger(Animator* animator, const char* trigger) {
    if (animator) animator->SetTrigger(trigger);
}

void SetText(Text* text, const std::string& value) {
    if (text) text->text = value;
}

// Effects are shown by activating their object; a system that played before needs a new start.
void ShowParticles(GameObject* object, bool on) {
    // Switching off ends here, since an inactive object needs no restart. Switching on activates
    // the object before Play is called on its system.
    if (!object) return;
    object->SetActive(on);
    if (!on) return;
    if (auto* ps = object->GetComponent<ParticleSystem>()) ps->Play();
}

// Swaps the first "%d" for money that is already formatted, so this is a text replacement and not
// a printf. "You take %d" with "500" gives "You take 500"; a text without the mark comes back
// unchanged.
std::string ReplaceMoney(std::string text, const std::string& money) {
    auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, money);
    return text;
}

// Without a logic object each mode test is false, so callers fall through to their default branch,
// such as the 15-rung ladder.
bool IsMode(const GameLogic* logic, const char* mode) { return logic && logic->gameMode == mode; }

// The ladder length by mode. It has to agree with the " / 12" and " / 15" that SetQuestionNo
// writes and with the top safe rung in IsSafeRung.
int RungCount(const GameLogic* logic) { return IsMode(logic, "original") ? 12 : 15; }

// Decides the green marking and the safe icon and nothing more; the amount that is kept comes from
// GetSafeMoneyForQuestion. The two must name the same rungs, or the ladder would promise a
// different floor from the one paid.
bool IsSafeRung(const GameLogic* logic, int questNo) {
    return IsMode(logic, "original") ? (questNo == 3 || questNo == 8 || questNo == 12)
                                     : (questNo == 5 || questNo == 10 || questNo == 15);
}

}  // namespace

// ---- helpers ------------------------------------------------------------------------

Button* GameUI::AnswerButton(int answerNo) const {
    // Answers are numbered 1 to 4 throughout. Any other number gives null, which lets callers pass
    // 0 for "no answer" as long as they check the result.
    switch (answerNo) {
        case 1: return answerAButton;
        case 2: return answerBButton;
        case 3: return answerCButton;
        case 4: return answerDButton;
        default: return nullptr;
    }
}

Animator* GameUI::AnswerAnimator(int answerNo) const {
    switch (answerNo) {
        case 1: return answerAnimatorA;
        case 2: return answerAnimatorB;
        case 3: return answerAnimatorC;
        case 4: return answerAnimatorD;
        default: return nullptr;
    }
}

void GameUI::SetMark(int answerNo, const std::shared_ptr<Sprite>& mark) {
    // The marks come from a list whose length is not fixed here, so the bound is its real size and
    // not 4. Answer 1 is at index 0.
    if (answerNo < 1 || answerNo > int(answerMarks.size())) return;
    Image* image = answerMarks[size_t(answerNo - 1)];
    if (!image) return;
    // A null mark means hide: the old sprite stays on the image, and its object is switched off. A
    // real mark is set before the object is shown, so the previous one does not flash up.
    if (mark) image->sprite = mark;
    SetShown(image->gameObject, mark != nullptr);
}

// Locks or frees the lifelines as a group and leaves the single buttons alone. A lifeline already
// used keeps its own interactable flag at false, so freeing the group for the next question does
// not hand it back.
void GameUI::SetLifelinesLive(bool live) {
    if (!lifelinesGroup) return;
    lifelinesGroup->interactable = live;
    lifelinesGroup->alpha = live ? 1.0f : 0.4f;
}

std::string GameUI::Money(int amount) const { return MoneyFormatter::GetMoneyString(amount); }

std::string GameUI::Dictionary(const std::string& key) const {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key) : std::string();
}

// ---- the panel ----------------------------------------------------------------------

void GameUI::ShowGame(bool multiplayer) {
    // Clears what an earlier game may have left up before the mode decides which window covers the
    // board.
    SetShown(likeHolder, false);
    ShowTimeUp(false);
    if (!IsMode(logicScript, "daily")) {
        SetShown(dailyChallengeNotice, false);
        // Releases a hold that a daily notice may have set earlier; otherwise the hold would carry
        // over into a game that has no notice to close.
        if (logicScript) logicScript->HoldTimer(false);
        if (!PlayerPrefs::HasKey("tutorialShown")) {
            // The key is written as the window opens, not when it is closed, so the tutorial comes
            // up by itself in the first non-daily game and not again while the preference is kept.
            PlayerPrefs::SetInt("tutorialShown", 1);
            // Tells ShowTutorial(false) that a question's clock is waiting behind the window.
            // Without the flag, closing the tutorial would start no timer.
            firstTimeTutorial = true;
            SetShown(tutorialWindow, true);
        } else {
            SetShown(tutorialWindow, false);
        }
        ShowLifeLines(true);
    } else {
        SetShown(tutorialWindow, false);
        // The daily game opens under its rules. This call also holds the clock, and the lifelines
        // are taken off the board for this mode.
        ShowDailyChallengeNotice(true);
        ShowLifeLines(false);
    }
    HideLifelinesOnAnswers();
    ShowMenuMoneyButtons(true);
    ShowTimer(multiplayer);

    // ShowQuestion checks this flag, so a question that arrives during the panel's own opening
    // does not send a second trigger to the same animator. CanShowAnim lifts it three seconds
    // later.
    canShowQuestAnimation = false;
    Trigger(gameAnimator, "Show");
    // A call left from a panel opened moments ago would end this game's quiet start early.
    CancelInvoke("CanShowAnim");
    Invoke("CanShowAnim", 3);
}

void GameUI::CanShowAnim() {
    canShowQuestAnimation = true;
    // One stored name picks the background effect. Both calls run each time, so choosing "snow"
    // also switches confetti off, and any other name, including the default "none", leaves both
    // off.
    std::string effect = PlayerPrefs::GetString("animation", "none");
    ShowParticles(snowAnimation, effect == "snow");
    ShowParticles(confettiAnimation, effect == "confetti");
}

void GameUI::GoMenu() {
    // Lets the menu take presses again. Both links are checked because the menu UI may be bound
    // while its own menu script is not.
    if (menuUiScript && menuUiScript->menuScript) menuUiScript->menuScript->canPress = true;

    if (soundScript) {
        soundScript->StopGameSounds();
        // The jingle's routine would otherwise start a stage loop in the menu.
        soundScript->StopSoundTick();
    }
    // The clock and the pending verdict are stopped before the windows are closed, so neither can
    // act on a game the player has left.
    if (logicScript) {
        logicScript->StopTimer();
        logicScript->StopCheckAnswer();
        // Leaving abandons the game: the booking still due after taking the money must not follow.
        logicScript->CancelInvoke("GameOver");
    }
    // A match's pending continue would open a question over the menu.
    CancelInvoke("ContinueGame");

    // Takes down the result window and the end controls without ending the game:
    // HideEndGameButtons is used here and not HideEndGameButton, which would go on to call
    // GameOver.
    HideWin();
    HideEndGameButtons();
    ShowTimeUp(false);
    ShowInsurancePopup(true);
    Trigger(gameAnimator, "Hide");
    // Puts the four answers back in their resting pose. Fifty-fifty slides two of them away, and
    // they would otherwise still be off the board when the panel opens again.
    for (int i = 1; i <= 4; ++i) Trigger(AnswerAnimator(i), "Stay");
    SetShown(snowAnimation, false);
    SetShown(confettiAnimation, false);
    ShowTutorial(true);

    if (menuUiScript) menuUiScript->LoadLangValue();
    if (ProducerSingleton::_instance) ProducerSingleton::_instance->StartCheck();

    // The flag is what shows that a match was on, so it is read before it is cleared. Clearing it
    // also keeps a second call from leaving the match twice.
    if (logicScript && logicScript->multiplayer) {
        if (LeaderboardsGP::_instance) LeaderboardsGP::_instance->LeaveMultiplayerGame();
        logicScript->multiplayer = false;
    }
}

void GameUI::Start() {
    // The tutorial, the answer pop-up and the time-up notice wake with the scene, so their
    // labels take the dictionary when it loads; they start hidden.
    SetShown(tutorialWindow, false);
    SetShown(insurancePopup, false);
    ShowTimeUp(false);
}

void GameUI::ShowTutorial(bool show) {
    SetShown(tutorialWindow, show);
    // Opening the tutorial by hand later leaves the flag false, so closing it then does not touch
    // the clock. The flag is cleared before StartTimer, which makes this a one-time step.
    if (!show && firstTimeTutorial) {
        firstTimeTutorial = false;
        // The first question's timer waited behind the tutorial; start it from what is left.
        Debug::Log("starting timer here");
        if (logicScript) logicScript->StartTimer();
    }
}

void GameUI::ShowDailyChallengeNotice(bool show) {
    // The texts are looked up on each call, so the notice follows a change of language made since
    // it was last shown.
    SetText(dailyCloseText, Dictionary("closeLabel"));
    SetText(dailyRulesText, Dictionary("dailyRules"));
    SetShown(dailyChallengeNotice, show);
    // The clock is tied to the notice: shown means held, hidden means released. Hiding the object
    // directly would leave the daily question's clock held, so the notice should be closed through
    // this method.
    if (logicScript) logicScript->HoldTimer(show);
}

// The four groups are changed together, so one call locks or frees all the top controls. There is
// no count of callers: the last call wins, and a window that frees them does so even if another
// had locked them.
void GameUI::ShowMenuMoneyButtons(bool show) {
    // Faded as the lifelines are: a tint on the button alone leaves its label looking live.
    for (auto* group : {menuButton, moneyButton, tutorialButton, ladderButton}) {
        if (!group) continue;
        group->interactable = show;
        group->alpha = show ? 1.0f : 0.4f;
    }
}

// ---- question and answers -----------------------------------------------------------

void GameUI::SetQuestionNo(int questNo) {
    SetText(questionNoText, std::to_string(questNo) + (IsMode(logicScript, "original") ? " / 12" : " / 15"));
    // The score label shows what this question is worth, not what has been won. SetScore writes to
    // the same label, so whichever runs last is what the player sees.
    if (logicScript) SetText(scoreText, Money(logicScript->GetMoneyForQuestion(questNo)));
}

void GameUI::ShowQuestion(const std::string& question, const std::string& answer1, const std::string& answer2,
                          const std::string& answer3, const std::string& answer4) {
    // The number and the prize are refreshed with the text, so a caller that has changed
    // questionNo needs no separate call.
    if (logicScript) SetQuestionNo(logicScript->questionNo);
    if (questionText) {
        // The level is set on a material, so one is created for a label that has none. It is kept
        // afterwards, and later questions reuse it.
        if (!questionText->material) questionText->material = std::make_shared<Material>();
        questionText->material->SetFloat("_Level", 1);
    }
    SetText(questionText, question);
    SetText(answerAText, answer1);
    SetText(answerBText, answer2);
    SetText(answerCText, answer3);
    SetText(answerDText, answer4);
    // The audience window has its own copy of the question, filled here so that it is ready before
    // that lifeline is used.
    SetText(questionZalText, question);

    // With the preference at 0 the question is shown without movement. Otherwise the animation
    // plays only once canShowQuestAnimation is set; in a game's first three seconds neither
    // trigger is sent and the panel's opening brings the question in.
    if (PlayerPrefs::GetInt("progressAnimation", 1) == 0) Trigger(gameAnimator, "StayQuestion");
    else if (canShowQuestAnimation) Trigger(gameAnimator, "ShowQuest");
}

void GameUI::ShowRightAnswersPercent(int rightPercent) {
    std::string line = MoneyFormatter::GetPercentString(rightPercent) + " " + Dictionary("rightAnswered");
    SetText(rightAnswersPercent, line);
    SetText(rightAnswersPercent2, line);
}

// Resets the answers for a fresh question, a second try or a lock. The excepted answer is skipped
// completely, so it keeps its lock, picture and mark. After a forgiven wrong tap on answer 3,
// (true, 3, false) frees 1, 2 and 4 and leaves 3 as it was; 0 skips none.
void GameUI::ActivateButtons(bool activate, int exceptBtnNo, bool activateStayAnimation) {
    // All four share button A's look; only the disabled picture changes with the step.
    auto pressed = answerAButton ? answerAButton->pressedSprite : nullptr;
    for (int i = 1; i <= 4; ++i) {
        if (i == exceptBtnNo) continue;
        auto* button = AnswerButton(i);
        if (!button) continue;
        button->pressedSprite = pressed;
        // A locked button shows its disabled picture. Resetting it here removes the last verdict's
        // colours, and later steps overwrite it to show a choice or a result.
        button->disabledSprite = normalButton;
        button->interactable = activate;
        SetMark(i, nullptr);
    }
    // Lifelines serve a fresh question only: not a locked answer, not the second try.
    SetLifelinesLive(activate && exceptBtnNo == 0);
    if (activate) ShowTimeUp(false);
    // This loop ignores the exception: all four go back to rest, including those that fifty-fifty
    // moved away.
    if (activateStayAnimation)
        for (int i = 1; i <= 4; ++i) Trigger(AnswerAnimator(i), "Stay");
}

void GameUI::HighlightAnswer(int answerNo, int secondAnswer) {
    // The lock comes first because it sets each touched button's disabled picture back to normal;
    // done afterwards it would wipe out the pressed look. The second argument protects the wrong
    // answer of a first try, which keeps its look while the new choice is shown.
    ActivateButtons(false, secondAnswer, false);
    if (auto* button = AnswerButton(answerNo)) button->disabledSprite = pressedButton;
}

// Colours the verdict through the disabled pictures, so it shows on buttons that HighlightAnswer
// has already locked. A chosen answer of 0 matches no button, and then the right answer alone is
// marked.
void GameUI::ShowCheckAnswer(int choosenAnswer, int rightAnswer, bool secondChance) {
    if (auto* right = AnswerButton(rightAnswer)) right->disabledSprite = winButton;
    SetMark(rightAnswer, rightMark);
    // On a right answer the work is done. Going on would replace the win picture with a losing one
    // on the same button.
    if (choosenAnswer == rightAnswer) return;
    // The flag picks the picture for the wrong tap: wrongButton with a second chance in play,
    // looseButton without.
    if (auto* chosen = AnswerButton(choosenAnswer)) chosen->disabledSprite = secondChance ? wrongButton : looseButton;
    SetMark(choosenAnswer, wrongMark);
}

void GameUI::ShowInsurancePopup(bool show) {
    if (show && logicScript) {
        static const char* letters[] = {"A", "B", "C", "D"};
        const Text* answers[] = {answerAText, answerBText, answerCText, answerDText};
        int chosen = logicScript->tempChoosenAnswer;
        bool known = chosen >= 1 && chosen <= 4 && answers[chosen - 1];
        SetText(insuranceAnswerText,
                known ? std::string(letters[chosen - 1]) + " \u2013 " + answers[chosen - 1]->text : std::string());
    }
    SetShown(insurancePopup, show);
}

void GameUI::ShowTimeUp(bool show) { SetShown(timeUpObj, show); }

void GameUI::InsuranceClosed() {
    ShowMenuMoneyButtons(true);
    // Frees the answers for another choice but keeps the first wrong answer of a second try
    // locked. With that number above 0, ActivateButtons also keeps the lifelines off.
    ActivateButtons(true, logicScript ? logicScript->secondChanceChoosenAnswer : 0, false);
}

void GameUI::SetScore(int score) { SetText(scoreText, Money(score)); }

// ---- timer --------------------------------------------------------------------------

void GameUI::SetTimer(int seconds, int allSeconds) {
    // The cast matters: 15 of 60 must give 0.25, where integer division would give 0 for every
    // value below the full time. A total of 0 shows an empty ring and avoids the division.
    float fill = allSeconds != 0 ? float(seconds) / float(allSeconds) : 0.0f;
    // Both clocks are written, the hidden one too, so SetTimer need not know whether a match is
    // on. ShowTimer decides which of them is visible.
    if (timerImage) timerImage->fillAmount = fill;
    if (multiplayerTimerImage) multiplayerTimerImage->fillAmount = fill;
    SetText(timerText, std::to_string(seconds));
    SetText(multiplayerTimerText, std::to_string(seconds));
}

void GameUI::SetUnlimitedTimer() {
    SetText(timerText, "\u221E");
    if (timerImage) timerImage->fillAmount = 1;
}

void GameUI::SetTimerStay() { Trigger(timerAnimator, "Stay"); }

void GameUI::ShowTimer(bool multiplayer) {
    // A match shows its own clock whatever the mode, so this case is settled before the mode is
    // looked at. Outside a match the round clock and the game icon share one place: exactly one of
    // them is shown.
    if (multiplayer) {
        SetShown(multiplayerTimerObj, true);
        SetShown(timerObj, false);
        SetShown(gameIconObj, false);
        return;
    }
    SetShown(multiplayerTimerObj, false);
    bool timed = IsMode(logicScript, "daily") || IsMode(logicScript, "time");
    SetShown(timerObj, timed);
    SetShown(gameIconObj, !timed);
}

void GameUI::ShowSafeIcon(int curQuestNo) { SetShown(safeIconObj, IsSafeRung(logicScript, curQuestNo)); }

// ---- prize ladder and take-money alert ----------------------------------------------

void GameUI::ShowProgress(bool animated, bool questionAnswered, bool multiplayer) {
    if (LeaderboardsGP::_instance)
        LeaderboardsGP::_instance->DebugMultiplayerText(std::string("ShowProgress. Multiplayer: ") +
                                                        (multiplayer ? "True" : "False"));
    // The amounts and rungs are set before the window is triggered, so it does not open on the
    // values of the previous question.
    SetDividers(logicScript ? logicScript->passedQuestion : 0, animated, false);
    Trigger(progressAnimator, "Show");
    if (questionAnswered) {
        Trigger(gameAnimator, "HideQuest");
        HideLifelinesOnAnswers();
    }
    // In a match neither button is offered, because the ladder moves on by itself after two
    // seconds. GoMenu cancels that pending call when the player leaves first.
    SetShown(continueButton, !multiplayer);
    SetShown(takeMoneyButton, !multiplayer);
    if (multiplayer) Invoke("ContinueGame", 2);
}

void GameUI::SetDividers(int curQuestNo, bool animated, bool /*multiplayer*/) {
    if (!logicScript) return;
    // Here curQuestNo is the last rung passed, not the question being asked; ShowRungs works out
    // the next one from it.
    int prize = logicScript->GetMoneyForQuestion(curQuestNo);
    int safe = logicScript->GetSafeMoneyForQuestion(curQuestNo);
    ShowRungs(curQuestNo);
    // A count-up still running from an earlier opening would overwrite the new amounts.
    if (moneyCountUp_) StopCoroutine(moneyCountUp_);
    if (safeCountUp_) StopCoroutine(safeCountUp_);
    // The handles are emptied as well as stopped. The unanimated branch starts nothing new, and a
    // handle left behind would be stopped again at the next opening.
    moneyCountUp_.Reset();
    safeCountUp_.Reset();
    if (animated) {
        // The count-up runs from the rung below to this one, so the window shows what the last
        // answer added.
        moneyCountUp_ = StartCoroutine(AnimateMoney(logicScript->GetMoneyForQuestion(curQuestNo - 1), prize));
        safeCountUp_ = StartCoroutine(AnimateSafeMoney(logicScript->GetSafeMoneyForQuestion(curQuestNo - 1), safe));
    } else {
        SetText(questMoneyText, Money(prize));
        SetText(safeMoneyText, Money(safe));
    }
}

// A plain function that hands back CountUp's routine; it does not wait itself. The two wrappers
// differ in the label they pass, which lets the prize and the safe amount run side by side.
Routine GameUI::AnimateMoney(int prevAmount, int targetAmount) {
    return CountUp(questMoneyText, prevAmount, targetAmount);
}

Routine GameUI::AnimateSafeMoney(int prevAmount, int targetAmount) {
    return CountUp(safeMoneyText, prevAmount, targetAmount);
}

// The parameters are a pointer and two numbers taken by value, so they stay valid in the coroutine
// after the caller has returned. Passing references to the caller's variables here would leave
// them dangling at the first wait.
Routine GameUI::CountUp(Text* target, int prevAmount, int targetAmount) {
    SetText(target, Money(prevAmount));
    co_await WaitForSeconds{0.8f};
    // Integer steps: the remainder shows only in the last update.
    int step = (targetAmount - prevAmount) / 45;
    int amount = prevAmount;
    for (int i = 0; i < 45; ++i) {
        amount += step;
        SetText(target, Money(amount));
        co_await NextFrame{};
    }
    SetText(target, Money(targetAmount));
}

void GameUI::ShowRungs(int passedQuestNo) {
    const Color plain{1, 1, 1, 1}, passed{0.54f, 0.61f, 0.78f, 1}, safe{0.23f, 0.85f, 0.42f, 1};
    const Color lit{0.95f, 0.76f, 0.19f, 1}, onLit{0.08f, 0.13f, 0.42f, 1}, safeBar{0.23f, 0.85f, 0.42f, 0.16f};
    int count = RungCount(logicScript);
    // The rung to play next is one above the last one passed, capped at the top. With 5 passed,
    // rung 6 is lit; with 15 of 15 passed, rung 15 itself is lit rather than one that does not
    // exist.
    int next = std::min(passedQuestNo + 1, count);
    // The three lists are filled separately, so the shortest one sets the limit and no index runs
    // past the end of another.
    size_t rows = std::min({ladderRungBars.size(), ladderRungNumbers.size(), ladderRungPrizes.size()});
    for (size_t row = 0; row < rows; ++row) {
        // Row 0 is the top of the ladder. With 12 rungs and 15 rows, row 0 is rung 12 and row 11
        // is rung 1; rows 12 to 14 come out at 0 and below and have their bars switched off.
        int rung = count - int(row);
        Image* bar = ladderRungBars[row];
        if (bar) SetShown(bar->gameObject, rung >= 1);
        if (rung < 1) continue;
        bool isSafe = IsSafeRung(logicScript, rung);
        // The order of the tests is the order of importance: the next rung wins over a safe one,
        // and a safe one over a passed one. With 5 passed on the 15-rung ladder, 6 is lit, 5 stays
        // green although passed, and 1 to 4 are dimmed.
        Color text = rung == next ? onLit : isSafe ? safe : rung <= passedQuestNo ? passed : plain;
        if (bar) bar->color = rung == next ? lit : isSafe ? safeBar : Color{0, 0, 0, 0};
        for (Text* t : {ladderRungNumbers[row], ladderRungPrizes[row]})
            if (t) t->color = text;
        SetText(ladderRungNumbers[row], std::to_string(rung));
        SetText(ladderRungPrizes[row], logicScript ? Money(logicScript->GetMoneyForQuestion(rung)) : std::string());
    }
}

// Opens the ladder for a look in the middle of a question: no count-up, no hiding of the question
// and no timed continue, unlike ShowProgress.
void GameUI::ShowMoneyProgress() {
    SetDividers(logicScript ? logicScript->passedQuestion : 0, false, false);
    Trigger(progressAnimator, "Show");
}

void GameUI::ContinueGame() {
    if (LeaderboardsGP::_instance) LeaderboardsGP::_instance->DebugMultiplayerText("ContinueGame Invoked");
    if (!logicScript) {
        ShowMenuMoneyButtons(true);
        return;
    }
    // A continue the round refuses (the answer is still being checked, the game is over)
    // leaves the top controls as locked as they were.
    int before = logicScript->questionNo;
    logicScript->ContinueGame(true);
    // A changed question number is taken as proof that the round moved on, so ContinueGame must
    // have updated questionNo by the time it returns.
    if (logicScript->questionNo != before) ShowMenuMoneyButtons(true);
}

void GameUI::HideProgress() {
    // The state is checked first because HideMoneyAlert calls this whether or not the ladder is
    // open; a ladder that is not showing gets no Hide trigger.
    if (progressAnimator && progressAnimator->IsInState("ProgressShow")) progressAnimator->SetTrigger("Hide");
}

void GameUI::ShowMoneyAlert(int moneyTake) {
    // The top controls are locked while the question is up, so the menu or a second request cannot
    // be opened over it.
    ShowMenuMoneyButtons(false);
    SetText(takeMoneyText, ReplaceMoney(Dictionary("takeMoneyQuestion"), Money(moneyTake)));
    Trigger(takeMoneyAnimator, "Show");
}

void GameUI::HideMoneyAlert() {
    HideProgress();
    Trigger(takeMoneyAnimator, "Hide");
}

void GameUI::HideAllWindows() {
    Trigger(callAnimator, "Hidden");
    Trigger(zalAnimator, "Hidden");
    Trigger(progressAnimator, "Hidden");
    Trigger(takeMoneyAnimator, "Hide");
}

// ---- lifelines ----------------------------------------------------------------------

void GameUI::ActivateHintsButton() {
    for (auto* button : {zalButton, secondChanceButton, fiftyButton, callButton})
        if (button) button->interactable = true;
    for (auto* mark : {noSignZal, noSignChance, noSignFifty, noSignCall}) SetShown(mark, false);
}

void GameUI::HideLifelinesOnAnswers() {
    // ZalAnimation turns the leading share's background yellow. It goes back to blue here, or an
    // old leader would still be highlighted the next time the badges appear.
    for (auto* image : {answerAPercentImage, answerBPercentImage, answerCPercentImage, answerDPercentImage})
        if (image) image->sprite = percentBackBlue;
    for (auto* mark : {answerAPercentObj, answerBPercentObj, answerCPercentObj, answerDPercentObj, answerASageObj,
                       answerBSageObj, answerCSageObj, answerDSageObj})
        SetShown(mark, false);
}

void GameUI::ShowLifeLines(bool show) {
    // Removes or returns the button objects themselves, which is how the daily mode goes without
    // lifelines. Whether a button is used up is separate and stays as it was.
    for (auto* button : {zalButton, secondChanceButton, fiftyButton, callButton})
        if (button) SetShown(button->gameObject, show);
}

void GameUI::SetChanceButtonSprite(const std::string& gameMode) {
    if (!chanceButtonImage) return;
    // One button serves three different lifelines, so its picture has to follow the mode. An
    // unknown mode keeps the picture already there.
    if (gameMode == "classic" || gameMode == "daily") chanceButtonImage->sprite = secondChanceSprite;
    else if (gameMode == "original") chanceButtonImage->sprite = replaceQuestionSprite;
    else if (gameMode == "time") chanceButtonImage->sprite = freezeTimerSprite;
}

void GameUI::UseFiftyFifty(int correctAnswer) {
    if (fiftyButton) fiftyButton->interactable = false;
    SetShown(noSignFifty, true);
    std::vector<int> wrong;
    // Builds the list of wrong answers in board order. For a right answer of 2 it is 1, 3, 4.
    for (int i = 1; i <= 4; ++i)
        if (i != correctAnswer) wrong.push_back(i);
    // The drawn one stays on the board; the other two slide off.
    wrong.erase(wrong.begin() + Chance::game().Range(0, int(wrong.size())));
    const char* slides[] = {"GoRight", "GoLeft"};
    for (size_t k = 0; k < wrong.size() && k < 2; ++k) {
        // Moving an answer off is only visual, so its button is locked too and cannot be chosen on
        // its way out.
        if (auto* button = AnswerButton(wrong[k])) button->interactable = false;
        Trigger(AnswerAnimator(wrong[k]), slides[k]);
    }
}

void GameUI::UseZal(int aPercent, int bPercent, int cPercent, int dPercent) {
    if (zalButton) zalButton->interactable = false;
    SetShown(noSignZal, true);
    // The window cannot be confirmed until the bars have finished; ZalAnimation shows the button
    // again at that point.
    SetShown(zalOkButton, false);
    ShowZal();
    StartCoroutine(ZalAnimation(aPercent, bPercent, cPercent, dPercent));
}

Routine GameUI::ZalAnimation(int aPercent, int bPercent, int cPercent, int dPercent) {
    // These arrays live in the coroutine's own frame, so the references that setBar captures stay
    // good across the waits below.
    const std::array<int, 4> shares{aPercent, bPercent, cPercent, dPercent};
    const std::array<Text*, 4> labels{aPercantage, bPercantage, cPercantage, dPercantage};
    const std::array<GameObject*, 4> bars{aRect, bRect, cRect, dRect};
    auto setBar = [&](int i, int value) {
        SetText(labels[i], MoneyFormatter::GetPercentString(value));
        // The share is scaled to the bar area: with a rectHeight of 400, 45 percent is 180 high.
        if (bars[i]) bars[i]->rect.sizeDelta.y = float(value) * rectHeight / 100.0f;
    };
    int counter = 0;
    for (int i = 0; i < 4; ++i) setBar(i, 0);
    // All bars climb together, and each stops at its own share. With 20, 45, 20 and 15 the second
    // bar is still rising after the others have stopped; at a counter of 46 no bar moves, and the
    // next check ends the loop.
    while (std::any_of(shares.begin(), shares.end(), [&](int s) { return s >= counter; })) {
        ++counter;
        for (int i = 0; i < 4; ++i)
            if (shares[i] >= counter) setBar(i, counter);
        co_await WaitForSeconds{0.02f};
    }

    SetShown(zalOkButton, true);
    // The leading share, with a floor of 0 so that a negative share cannot count as leading.
    // Shares that tie for the lead are all coloured below.
    int most = std::max(0, *std::max_element(shares.begin(), shares.end()));
    const std::array<Image*, 4> backs{answerAPercentImage, answerBPercentImage, answerCPercentImage,
                                      answerDPercentImage};
    const std::array<GameObject*, 4> badges{answerAPercentObj, answerBPercentObj, answerCPercentObj, answerDPercentObj};
    const std::array<Text*, 4> badgeTexts{answerAPercentText, answerBPercentText, answerCPercentText,
                                          answerDPercentText};
    for (int i = 0; i < 4; ++i)
        if (shares[i] == most && backs[i]) backs[i]->sprite = percentBackYellow;
    for (int i = 0; i < 4; ++i) {
        // The shares are copied onto the answer buttons as well, so they can still be read after
        // the audience window is closed. HideLifelinesOnAnswers removes them.
        SetShown(badges[i], true);
        SetText(badgeTexts[i], MoneyFormatter::GetPercentString(shares[i]));
    }
}

void GameUI::UseCall(int correctAnswer) {
    if (callButton) callButton->interactable = false;
    SetShown(noSignCall, true);
    SetText(callQuestText, "");
    SetText(callText, "");
    SetShown(callOkButton, false);
    ShowCall();
    CallImmediatly(correctAnswer);
    // The badge on the answer comes half a second after the call window, in a routine of its own,
    // so the rest of the call does not wait for it.
    StartCoroutine(ShowSageOnAnswerButton(correctAnswer));
}

void GameUI::CallImmediatly(int correctAnswer) {
    // The question is read from the logic and not passed in, so questStr must already hold the one
    // on screen.
    SetText(callQuestText, logicScript ? logicScript->questStr : std::string());
    SetText(callText, Localisation::_instance ? Localisation::_instance->GetCallText() : std::string());
    static const char* letters[] = {"A", "B", "C", "D"};
    SetText(callAnswerText, correctAnswer >= 1 && correctAnswer <= 4 ? letters[correctAnswer - 1] : "A");
    SetShown(callOkButton, true);
}

Routine GameUI::ShowSageOnAnswerButton(int correctAnswer) {
    co_await WaitForSeconds{0.5f};
    GameObject* sages[] = {answerASageObj, answerBSageObj, answerCSageObj, answerDSageObj};
    if (correctAnswer >= 1 && correctAnswer <= 4) SetShown(sages[correctAnswer - 1], true);
}

// Only the look of the lifeline: button used up, sign shown, and a badge that a second try is in
// hand. The forgiving itself is decided in GameLogic.
void GameUI::UseSecondChance() {
    if (secondChanceButton) secondChanceButton->interactable = false;
    SetShown(noSignChance, true);
    SetShown(secondChanceImage, true);
}

void GameUI::UseReplaceQuestion() {
    if (secondChanceButton) secondChanceButton->interactable = false;
    SetShown(noSignChance, true);
}

void GameUI::UseFreezeTimer() {
    if (secondChanceButton) secondChanceButton->interactable = false;
    SetShown(noSignChance, true);
    // Changes the clock's look alone. SetTimerStay sends "Stay" to the same animator, which is how
    // the frozen look is given up.
    Trigger(timerAnimator, "Freeze");
}

void GameUI::ShowZal() { Trigger(zalAnimator, "Show"); }

void GameUI::HideZal() { Trigger(zalAnimator, "Hide"); }

void GameUI::ShowCall() {
    Trigger(callAnimator, "Show");
    Trigger(callParticles, "Show");
}

void GameUI::HideCall() {
    Trigger(callAnimator, "Hide");
    Trigger(callParticles, "Hide");
}

// ---- end of the game ----------------------------------------------------------------

void GameUI::ShowEndGameButton(bool showContinue) {
    // The game has stopped at this point, so the top controls stay locked until HideEndGameButtons
    // frees them.
    ShowMenuMoneyButtons(false);
    // The ad controller is asked last, and only when the offer could be made at all.
    bool offer = showContinue && logicScript && !logicScript->usedVideoAdHint && AdsSingleton::_instance &&
                 AdsSingleton::_instance->CanShowRewardedAd();
    if (offer) {
        Trigger(continueGameAdAnimator, "Animate");
        SetText(continueGameTimerText, "3");
        SetShown(continueGameTimerObj, true);
        // An earlier countdown must go first, or two of them would write to the same label and the
        // older one would bring up the end buttons too soon.
        if (showButtonsCoroutine) StopCoroutine(showButtonsCoroutine);
        showButtonsCoroutine = StartCoroutine(ButtonsTick());
    } else {
        ShowEndButtons();
    }
}

Routine GameUI::ButtonsTick() {
    // Gives the continue offer a head start: the label shows 3, 2 and 1 for a second each, and the
    // end buttons follow after three seconds. If no offer can be made they come at once.
    for (int left = 3; left >= 1; --left) {
        SetText(continueGameTimerText, std::to_string(left));
        co_await WaitForSecondsRealtime{1};
    }
    ShowEndButtons();
}

void GameUI::ShowEndButtons() {
    Trigger(badQuestButtonAnimator, "Show");
    Trigger(endGameButtonAnimator, "Show");
    SetShown(continueGameTimerObj, false);
    SetShown(likeHolder, true);
}

// Hides the end controls and then ends the game, which leads on to the booking. HideEndGameButtons
// does the hiding alone, for callers that do not want the game to end.
void GameUI::HideEndGameButton() {
    HideEndGameButtons();
    if (logicScript) logicScript->GameOver();
}

void GameUI::HideEndGameButtons() {
    // A countdown still running would reach ShowEndButtons and put the controls back up after they
    // were hidden.
    if (showButtonsCoroutine) StopCoroutine(showButtonsCoroutine);
    ShowMenuMoneyButtons(true);
    Trigger(badQuestButtonAnimator, "Hide");
    Trigger(endGameButtonAnimator, "Hide");
    Trigger(continueGameAdAnimator, "Hide");
    Trigger(continueGameFbAnimator, "Hide");
    SetShown(continueGameTimerObj, false);
    SetShown(likeHolder, false);
}

void GameUI::ShowWin(bool loose, int wonMoney, bool fireworks, bool multiplayer) {
    // Cleared first because the quote is filled on a loss only; a win would otherwise show the one
    // from an earlier loss.
    SetText(quoteText, "");
    if (loose) {
        if (winImage) winImage->sprite = looseSprite;
        // The amount is shown on a loss too, since a wrong answer can still leave the player a
        // safe sum.
        SetText(winText, ReplaceMoney(Dictionary("badWin"), Money(wonMoney)));
        SetText(quoteText, Localisation::_instance ? Localisation::_instance->GetQuote() : std::string());
        if (soundScript) soundScript->PlayClap();
    } else {
        ShowParticles(moneyParticles, true);
        // Cosmetic: drawn from the effects' stream so it never takes a scripted game draw.
        GameObject* burst = Chance::effects().Range(0, 2) == 0 ? fireworksParticles1 : fireworksParticles2;
        // The burst is drawn whether or not fireworks are wanted. With fireworks false this call
        // just switches the drawn one off.
        ShowParticles(burst, fireworks);
        if (winImage) winImage->sprite = winSprite;
        SetText(winText, ReplaceMoney(Dictionary("goodWin"), Money(wonMoney)));
        if (soundScript) soundScript->PlayWin();
    }
    // A replay starts a normal game through the logic, so it is not offered after a match or after
    // the daily challenge.
    SetShown(replayButton, !multiplayer && !IsMode(logicScript, "daily"));
    Trigger(alertAnimator, "Show");
}

void GameUI::HideWin() {
    ShowMenuMoneyButtons(true);
    SetShown(moneyParticles, false);
    // Both bursts are switched off because nothing records which one ShowWin drew.
    SetShown(fireworksParticles1, false);
    SetShown(fireworksParticles2, false);
    Trigger(alertAnimator, "Hide");
    SetShown(replayButton, true);
}

void GameUI::ActivateLikeButtons() {
    for (auto* button : {likeButton, likeButton2, dislikeButton, dislikeButton2})
        if (button) button->interactable = true;
}

void GameUI::HideLikeButtons(int like) {
    auto fade = [](Button* button, float alpha) {
        if (!button) return;
        // A locked button is drawn in its disabled colour, so the colour carries the vote: full
        // for the thumb chosen, half faded for the other.
        button->disabledColor = Color{1, 1, 1, alpha};
        button->interactable = false;
    };
    // A value of 1 is a like and any other counts as a dislike. Both pairs of buttons are set
    // alike, so a vote on one also locks the other.
    float likeAlpha = like == 1 ? 1.0f : 0.5f;
    float dislikeAlpha = like == 1 ? 0.5f : 1.0f;
    fade(likeButton, likeAlpha);
    fade(likeButton2, likeAlpha);
    fade(dislikeButton, dislikeAlpha);
    fade(dislikeButton2, dislikeAlpha);
}

void GameUI::ShowBadQuestionAlert(bool show) {
    if (show) {
        // Emptied on opening, so an earlier complaint does not come up again. Closing leaves the
        // text in the field until the next opening.
        if (commentField) commentField->SetText("");
        Trigger(badQuestWindowAnimator, "Show");
    } else {
        Trigger(badQuestWindowAnimator, "Hide");
    }
}
