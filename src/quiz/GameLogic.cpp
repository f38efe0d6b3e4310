/*
 * Runs one quiz game, from the first question to the booked prize. NewGame clears the round's
 * flags; ChooseQuestion or GetQuestionById feeds LoadQuestion, which opens the question and may
 * start its clock. A tap passes through ChooseAnswer and AgreedAnswer to the CheckAnswer
 * coroutine, which leads to ContinueGame, a second try or the end of the game. GameOver closes the
 * round once and GameOverShowWin books it once, through SaveHighscore. Taps, timers and videos can
 * arrive late, so the methods consult shared flags for an open question, a running check, a
 * settled result and a finished game before acting.
 */
#include "quiz/GameLogic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

#include "online/LeaderboardsGP.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Prefs.h"
#include "platform/questdb/Quest.h"
#include "progress/GameStats.h"
#include "progress/RateSingleton.h"
#include "quiz/GameUI.h"
#include "quiz/QuestionsHolder.h"
#include "quiz/SoundControl.h"
#include "services/AdsSingleton.h"
#include "services/MainAnalytics.h"

VANTARO_COMPONENT(GameLogic) {
    t.Field("uiScript", &GameLogic::uiScript);
    t.Field("gameMode", &GameLogic::gameMode);
    t.Field("questionNo", &GameLogic::questionNo);
    t.Field("curQuestId", &GameLogic::curQuestId);
    t.Field("passedQuestion", &GameLogic::passedQuestion);
    t.Field("choosenAnswer", &GameLogic::choosenAnswer);
    t.Field("correctAnswer", &GameLogic::correctAnswer);
    t.Field("secondChance", &GameLogic::secondChance);
    t.Field("secondChanceChoosenAnswer", &GameLogic::secondChanceChoosenAnswer);
    t.Field("questStr", &GameLogic::questStr);
    t.Field("curMoney", &GameLogic::curMoney);
    t.Field("savedMoney", &GameLogic::savedMoney);
    t.Field("wonMoney", &GameLogic::wonMoney);
    t.Field("answerTime", &GameLogic::answerTime);
    t.Field("timerCoroutine", &GameLogic::timerCoroutine);
    t.Field("checkAnswerCoroutine", &GameLogic::checkAnswerCoroutine);
    t.Field("questionShouldBeAnsweredTime", &GameLogic::questionShouldBeAnsweredTime);
    t.Field("soundScript", &GameLogic::soundScript);
    t.Field("timesTillShowInterstitial", &GameLogic::timesTillShowInterstitial);
    t.Field("timesTillShowVideo", &GameLogic::timesTillShowVideo);
    t.Field("tillNextInterstitial", &GameLogic::tillNextInterstitial);
    t.Field("tillNextVideo", &GameLogic::tillNextVideo);
    t.Field("usedVideoAdHint", &GameLogic::usedVideoAdHint);
    t.Field("answerNow", &GameLogic::answerNow);
    t.Field("tookMoney", &GameLogic::tookMoney);
    t.Field("multiplayer", &GameLogic::multiplayer);
    t.Field("tempChoosenAnswer", &GameLogic::tempChoosenAnswer);
    t.Field("shouldContinueGame", &GameLogic::shouldContinueGame);

    t.Op("SetGameMode", &GameLogic::SetGameMode);
    t.Op("NewGame", &GameLogic::NewGame);
    t.Op("NewGameNonDaily", &GameLogic::NewGameNonDaily);
    t.Op("ChooseQuestion", &GameLogic::ChooseQuestion);
    t.Op("GetQuestionById", &GameLogic::GetQuestionById);
    t.Op("ChooseAnswer", &GameLogic::ChooseAnswer);
    t.Op("AgreedAnswer", &GameLogic::AgreedAnswer);
    t.Op("StartTickToCheckAnswers", &GameLogic::StartTickToCheckAnswers);
    t.Op("StartTimer", &GameLogic::StartTimer);
    t.Op("StopTimer", &GameLogic::StopTimer);
    t.Op("HoldTimer", &GameLogic::HoldTimer);
    t.Op("StopCheckAnswer", &GameLogic::StopCheckAnswer);
    t.Op("ContinueGame", &GameLogic::ContinueGame);
    t.Op("ShowTakeMoneyAlert", &GameLogic::ShowTakeMoneyAlert);
    t.Op("TakeMoney", &GameLogic::TakeMoney);
    t.Op("ShowEndGame", &GameLogic::ShowEndGame);
    t.Op("GameOver", &GameLogic::GameOver);
    t.Op("GameOverShowWin", &GameLogic::GameOverShowWin);
    t.Op("UseRewardedVideoToContinue", &GameLogic::UseRewardedVideoToContinue);
    t.Op("ContinueGameAfterAd", &GameLogic::ContinueGameAfterAd);
    t.Op("GetMoneyForQuestion", &GameLogic::GetMoneyForQuestion);
    t.Op("GetSafeMoneyForQuestion", &GameLogic::GetSafeMoneyForQuestion);
    t.Op("SetMoney", &GameLogic::SetMoney);
    t.Op("SetChanceButtonMode", &GameLogic::SetChanceButtonMode);
    t.Op("UseHintFiftyFifty", &GameLogic::UseHintFiftyFifty);
    t.Op("UseHintZal", &GameLogic::UseHintZal);
    t.Op("UseHintCall", &GameLogic::UseHintCall);
    t.Op("UseHintSecondChance", &GameLogic::UseHintSecondChance);
    t.Op("UseHintReplaceQuestion", &GameLogic::UseHintReplaceQuestion);
    t.Op("UseHintFreezeTimer", &GameLogic::UseHintFreezeTimer);
    t.Op("SaveHighscore", &GameLogic::SaveHighscore);
    t.Op("CheckToShowVideo", &GameLogic::CheckToShowVideo);
    t.Op("ShowLeaderboard", &GameLogic::ShowLeaderboard);
    t.Op("SendBadQuestion", &GameLogic::SendBadQuestion);
    t.Op("LikeQuestion", &GameLogic::LikeQuestion);
    t.StaticOp("GetDayNo", &GameLogic::GetDayNo);
}

namespace {
const char* TrueFalse(bool v) { return v ? "True" : "False"; }

// The index is the number of questions passed, so entry 0 is the empty-handed start and five
// passed questions are worth 5000. The rungs at 5, 10 and 15 reappear as the safe sums in
// GetSafeMoneyForQuestion and have to change together with them.
constexpr std::array<int, 16> kStandardLadder = {0,     500,   1000,   2000,   3000,   5000,   10000,   15000,
                                                 25000, 50000, 100000, 200000, 400000, 800000, 1500000, 3000000};
// In this mode a right answer to question 12 ends the game, with 1000000; the safe sums repeat the
// rungs at 3, 8 and 12.
constexpr std::array<int, 16> kOriginalLadder = {0,     500,    1000,   2000,   5000,    10000,  20000,   50000,
                                                 75000, 150000, 250000, 500000, 1000000, 800000, 1500000, 3000000};
}  // namespace

// ---- lifecycle --------------------------------------------------------------------------
void GameLogic::Start() {
    // Both countdowns begin full and are taken down by CheckToShowVideo, one step for each booked
    // game.
    tillNextInterstitial = timesTillShowInterstitial;
    tillNextVideo = timesTillShowVideo;
}

// Turns the continue flag into an action on the next frame. The flag is cleared before the checks,
// so a refused request is dropped and not tried again each frame.
void GameLogic::Update() {
    if (!shouldContinueGame) return;
    shouldContinueGame = false;
    // A video finished for another game, or after this one was decided, must not restart it.
    if (!endControlsUp_ || booked_ || gameOver_) {
        Debug::LogWarning("continue flag ignored: no game is waiting to be continued");
        return;
    }
    ContinueGameAfterAd();
}

void GameLogic::OnApplicationPause(bool paused) {
    // Only a return from being put away counts: a window restored from maximised was never away.
    const bool cameBack = !paused && putAway_;
    putAway_ = paused;
    if (!cameBack || !multiplayer) return;
    if (auto* lb = LeaderboardsGP::_instance) {
        lb->DebugMultiplayerText("Here we are leaving after app pause status == false.");
        lb->LeaveAfterWin();
    }
}

// ---- a game -------------------------------------------------------------------------------
void GameLogic::SetGameMode(const std::string& gameModeStr) { gameMode = gameModeStr; }

// Expects SetGameMode to have run, since SetChanceButtonMode and ChooseQuestion read gameMode. A
// match gets no question here: its first one comes from a later call to ChooseQuestion or
// GetQuestionById.
void GameLogic::NewGame(bool multiplayerMatch) {
    // Nothing of the game before may act on this one.
    StopGameRoutines();
    booked_ = false;
    gameOver_ = false;
    endControlsUp_ = false;
    secondTry_ = false;
    answerNow = false;
    // A second chance armed but never used would otherwise carry over while its button shows unused.
    secondChance = false;
    secondChanceChoosenAnswer = 0;
    wonMoney = 0;
    // decided_ marks wonMoney as final; while it is false GameOverShowWin books curMoney instead.
    decided_ = false;
    checking_ = false;

    multiplayer = multiplayerMatch;
    if (!multiplayer)
        if (auto* lb = LeaderboardsGP::_instance; lb && lb->playersZone) lb->playersZone->SetActive(false);
    SetChanceButtonMode();
    if (uiScript) uiScript->ShowInsurancePopup(false);
    usedVideoAdHint = false;
    tookMoney = false;
    curMoney = 0;
    savedMoney = 0;
    if (uiScript) {
        uiScript->ActivateHintsButton();
        uiScript->HideLifelinesOnAnswers();
    }
    // While a question is open, passedQuestion is one less than questionNo; after it is passed the
    // two are equal, which is what ContinueGame tests.
    passedQuestion = 0;
    questionNo = 1;
    if (uiScript) uiScript->SetQuestionNo(1);
    if (!multiplayer) ChooseQuestion();
    if (uiScript) uiScript->HideWin();
}

void GameLogic::NewGameNonDaily() { NewGame(false); }

void GameLogic::ChooseQuestion() {
    // Numbers run from 1 to 15, so 16 means the ladder is finished.
    if (questionNo == 16) return;
    auto* lb = LeaderboardsGP::_instance;
    if (multiplayer && lb) lb->answeredPlayers = 0;
    Quest* question = nullptr;
    if (auto* bank = QuestionsHolder::_instance) {
        question = gameMode == "daily" ? bank->GetDailyQuestionForDifficulty(questionNo, GetDayNo(Time::UtcNow()))
                                       : bank->GetQuestionForDifficulty(questionNo);
    }
    if (!question) {
        Debug::LogWarning("no question for difficulty " + std::to_string(questionNo) +
                          ": the game ends with the prize reached");
        EndWithoutQuestion();
        return;
    }
    if (multiplayer && lb) lb->SendQuestionNo(question->id);
    LoadQuestion(question);
}

void GameLogic::GetQuestionById(int questId) {
    Quest* question = QuestionsHolder::_instance ? QuestionsHolder::_instance->GetQuestById(questId) : nullptr;
    if (!question) {
        Debug::LogWarning("no question with id " + std::to_string(questId) + ": the game ends with the prize reached");
        EndWithoutQuestion();
        return;
    }
    LoadQuestion(question);
}

// The bank has nothing to ask: end as if the money were taken, on the next frame so that
// the start of a game can finish laying out its screen first.
void GameLogic::EndWithoutQuestion() {
    // Makes GameOverShowWin book curMoney: with five questions passed on the standard ladder and
    // no sixth to ask, the player gets 5000.
    tookMoney = true;
    answerNow = false;
    secondTry_ = false;
    StopTimer();
    if (multiplayer)
        if (auto* lb = LeaderboardsGP::_instance) lb->LeaveMultiplayerGame();
    Invoke("GameOver", 0);
}

// PrepareQuestion has to come before ShowOnScreen, because it shuffles the texts that are then
// shown. The question is opened after the screen is laid out, and the clock is started after that.
void GameLogic::LoadQuestion(Quest* question) {
    StopTimer();
    if (soundScript) soundScript->PlayNewQuestSound(questionNo);
    PrepareQuestion(*question);
    ShowOnScreen(*question);
    if (uiScript) {
        uiScript->ActivateButtons(true, 0, true);
        uiScript->SetTimerStay();
        uiScript->ShowSafeIcon(questionNo);
    }
    answerTime = 60;
    answerNow = true;
    secondTry_ = false;
    endControlsUp_ = false;
    checking_ = false;

    if (multiplayer) {
        answerTime = 30;
        StartAnswerTimer(30);
    } else if (gameMode == "daily") {
        // While the clock is held the full 60 is just displayed; HoldTimer(false) later starts it
        // from answerTime.
        if (timerHeld_) {
            if (uiScript) uiScript->SetTimer(answerTime, 60);
        } else {
            Debug::Log("starting daily timer while question is lodaing");
            StartAnswerTimer(60);
        }
    } else if (gameMode != "time") {
        if (uiScript) uiScript->SetUnlimitedTimer();
    } else {
        StartAnswerTimer(60);
    }
    if (soundScript) soundScript->PlayQuestionTick(questionNo, false, gameMode == "original");
}

// Id, texts, the shuffle and the right answer: what a new and a replaced question share.
void GameLogic::PrepareQuestion(Quest& question) {
    secondChanceChoosenAnswer = 0;
    curQuestId = question.id;
    if (uiScript && uiScript->secondChanceImage) uiScript->secondChanceImage->SetActive(false);
    questStr = question.Question;
    ShuffleAnswers(question);
    // Read after the shuffle, which rewrites the number to the answer's new place.
    correctAnswer = question.correctAnswer;
    Debug::Log("correct answer no: " + std::to_string(correctAnswer));
}

// Works on the texts: remembers the right one, moves the four around and looks up where it landed.
// Both the order and correctAnswer are written back into the record, so a record shuffled again
// starts from a matching pair.
void GameLogic::ShuffleAnswers(Quest& question) {
    std::array<std::string*, 4> fields = {&question.Answer1, &question.Answer2, &question.Answer3, &question.Answer4};
    std::string right;
    if (question.correctAnswer >= 1 && question.correctAnswer <= 4) right = *fields[question.correctAnswer - 1];
    std::array<std::string, 4> answers = {question.Answer1, question.Answer2, question.Answer3, question.Answer4};
    // j never reaches i: every answer leaves its place (one cycle through all four).
    for (int i = 3; i >= 1; --i) {
        // From A B C D with draws 0, 1, 0 the swaps give D B C A, then D C B A, then C D B A; if A
        // was right, correctAnswer goes from 1 to 4.
        int j = Chance::game().Range(0, i);
        std::swap(answers[i], answers[j]);
    }
    for (int pos = 1; pos <= 4; ++pos)
        if (answers[pos - 1] == right) question.correctAnswer = pos;
    for (int k = 0; k < 4; ++k) *fields[k] = answers[k];
}

void GameLogic::ShowOnScreen(Quest& question) {
    if (!uiScript) return;
    // The share is kept as text in the record; anything but digits shows as 0.
    int percent = 0;
    // On text that does not start with a number from_chars leaves percent at 0, and it stops at
    // the first other character, so "37%" gives 37.
    std::from_chars(question.percent.data(), question.percent.data() + question.percent.size(), percent);
    uiScript->ShowRightAnswersPercent(percent);
    uiScript->ActivateLikeButtons();
    uiScript->ShowQuestion(question.Question, question.Answer1, question.Answer2, question.Answer3, question.Answer4);
}

// Fixes an absolute deadline, then replaces a tick started earlier, so that two do not run side by
// side.
void GameLogic::StartAnswerTimer(int seconds) {
    questionShouldBeAnsweredTime = Time::UtcNow() + std::chrono::seconds(seconds);
    if (timerCoroutine) StopCoroutine(timerCoroutine);
    timerCoroutine = StartCoroutine(AnswerTick());
}

Routine GameLogic::AnswerTick() {
    while (answerTime > 0) {
        // Wall-clock deadline: time in the background counts.
        auto left = std::chrono::duration_cast<std::chrono::seconds>(questionShouldBeAnsweredTime - Time::UtcNow());
        // The cast drops fractions: with 12.9 s left the clock shows 12, and with 0.9 s it shows 0
        // and waits one more second before time is up. A return long after the deadline gives a
        // negative number, held at 0.
        answerTime = std::max<int>(0, static_cast<int>(left.count()));
        if (uiScript) uiScript->SetTimer(answerTime, multiplayer ? 30 : 60);
        co_await WaitForSecondsRealtime{1};
    }
    if (multiplayer)
        if (auto* lb = LeaderboardsGP::_instance) lb->LeaveMultiplayerGame();
    if (uiScript) {
        uiScript->SetTimer(0, 60);
        // An answer waiting for confirmation is too late now.
        uiScript->ShowInsurancePopup(false);
        uiScript->HighlightAnswer(0, 0);
        uiScript->ShowCheckAnswer(0, correctAnswer, false);
        uiScript->ShowTimeUp(true);
    }
    // Time-up costs the player the climb since the last safe sum: seven passed on the standard
    // ladder stand at 15000 and fall to 5000. The prize is settled here but booked later, when
    // GameOver runs.
    wonMoney = savedMoney;
    decided_ = true;
    answerNow = false;
    secondTry_ = false;
    ShowEndGame(true);
    if (soundScript) soundScript->PlayOutOfTime();
}

// answerNow stands for a first try, secondTry_ for the tap allowed after a forgiven mistake.
// Lifelines ask for answerNow alone, so they are closed during the second try.
bool GameLogic::QuestionOpen() const { return answerNow || secondTry_; }

bool GameLogic::IsLastQuestion() const {
    // Counts passed questions, not the one on screen, so it turns true only after the last
    // question has been added to the count.
    return passedQuestion == 15 || (gameMode == "original" && passedQuestion == 12);
}

void GameLogic::ChooseAnswer(int answerNo) {
    if (!QuestionOpen()) return;
    if (uiScript) {
        uiScript->canShowQuestAnimation = true;
        uiScript->HighlightAnswer(answerNo, secondChanceChoosenAnswer);
        uiScript->ShowMenuMoneyButtons(false);
    }
    // Kept apart from choosenAnswer until it is confirmed. With the insurance setting on, the
    // question stays open and its clock runs on behind the popup, and another tap replaces the
    // choice.
    tempChoosenAnswer = answerNo;
    if (PlayerPrefs::GetInt("insurance", 0) == 1) {
        if (uiScript) uiScript->ShowInsurancePopup(true);
        return;
    }
    AgreedAnswer(false);
}

void GameLogic::AgreedAnswer(bool tempAnswer) {
    // A late confirmation (after time-up, after leaving) must not answer a closed question.
    if (!QuestionOpen()) return;
    answerNow = false;
    secondTry_ = false;
    checking_ = true;
    if (soundScript) soundScript->StopGameSounds();
    if (tempAnswer && uiScript) uiScript->HighlightAnswer(tempChoosenAnswer, secondChanceChoosenAnswer);
    choosenAnswer = tempChoosenAnswer;
    // Time must not run out while the verdict is pending. The deadline itself is kept for a
    // possible second try.
    StopTimer();
    if (soundScript) soundScript->PlayChooseQuest(questionNo);
    if (!multiplayer) {
        StartTickToCheckAnswers();
    } else if (auto* lb = LeaderboardsGP::_instance) {
        lb->SendAnswered();
        lb->PlayerAnswered("", true);
    }
}

void GameLogic::StartTickToCheckAnswers() {
    if (auto* lb = LeaderboardsGP::_instance) lb->DebugMultiplayerText("StartTickToCheckAnswers");
    if (checkAnswerCoroutine) StopCoroutine(checkAnswerCoroutine);
    checkAnswerCoroutine = StartCoroutine(CheckAnswer());
}

// Gives the verdict in steps with pauses between them. A right answer raises the prize and goes on
// or ends the game, a wrong one with the second chance armed is forgiven, and any other wrong one
// settles the game at the safe sum.
Routine GameLogic::CheckAnswer() {
    if (questionNo == 1 && soundScript) soundScript->StopSoundTick();
    co_await WaitForSeconds{questionNo <= 5 ? 0.6f : questionNo <= 10 ? 2.f : 3.f};
    if (uiScript) uiScript->ShowCheckAnswer(choosenAnswer, correctAnswer, secondChance);
    auto* lb = LeaderboardsGP::_instance;
    auto* stats = GameStats::_instance;

    if (choosenAnswer == correctAnswer) {
        if (multiplayer && lb) lb->SendAnswerChecked(true);
        if (soundScript) soundScript->PlayRight();
        ++passedQuestion;
        if (auto* a = MainAnalytics::_instance) a->SendQuestionPassed(passedQuestion);
        secondChance = false;
        co_await WaitForSeconds{2};
        checking_ = false;
        // Has to run before the last-question branch, which copies curMoney into the prize.
        SetMoney(passedQuestion);
        if (IsLastQuestion()) {
            wonMoney = curMoney;
            // Set before GameOver, since that may book at once and picks wonMoney on this flag.
            decided_ = true;
            GameOver();
            if (auto* rate = RateSingleton::_instance) rate->SignificantEventsHappened(true);
        } else {
            if (uiScript) uiScript->ShowMenuMoneyButtons(true);
            if (PlayerPrefs::GetInt("progressAnimation", 1) == 1) {
                if (uiScript) uiScript->ShowProgress(true, true, multiplayer);
            } else {
                ContinueGame(false);
            }
        }
        if (stats) stats->AddAnsweredQuest(true, passedQuestion);
        co_return;
    }

    if (secondChance) {
        checking_ = false;
        if (uiScript) uiScript->ShowMenuMoneyButtons(true);
        secondChance = false;
        if (!multiplayer) {
            if (soundScript) soundScript->PlayQuestionTick(questionNo, true, false);
            secondChanceChoosenAnswer = choosenAnswer;
            if (uiScript) uiScript->ActivateButtons(true, choosenAnswer, false);
            // Resumes the old tick with the old deadline, so the check has used up time: tapped
            // with 20 s left, question 7 comes back with about 18.
            if ((gameMode == "time" || gameMode == "daily") && timerCoroutine) StartCoroutine(timerCoroutine);
            // No lifeline for the second try, but the next tap answers again.
            secondTry_ = true;
            co_return;
        }
        if (lb) lb->SendAnswerChecked(false);
        if (soundScript) soundScript->PlayWrong();
        ++passedQuestion;  // passed, but the prize does not rise
        if (passedQuestion == 15) {
            wonMoney = curMoney;
            decided_ = true;
            GameOver();
            if (auto* rate = RateSingleton::_instance) rate->SignificantEventsHappened(true);
        } else if (uiScript) {
            uiScript->ShowProgress(true, true, true);
        }
        co_return;
    }

    if (multiplayer && lb) {
        lb->SendAnswerChecked(false);
        lb->LeaveMultiplayerGame();
    }
    if (soundScript) soundScript->PlayWrong();
    // The result is fixed before the pause, and decided_ goes on refusing TakeMoney once checking_
    // is cleared.
    wonMoney = savedMoney;
    decided_ = true;
    co_await WaitForSeconds{2};
    checking_ = false;
    ShowEndGame(true);
    if (stats) stats->AddAnsweredQuest(false, passedQuestion);
}

void GameLogic::StartTimer() {
    if (gameMode != "time") {
        if (uiScript) uiScript->SetUnlimitedTimer();
        return;
    }
    // Only an open question has a clock to restart; a tutorial closed later must not start one.
    if (!QuestionOpen()) return;
    // A fresh deadline is made from the seconds last shown: 42 left gives 42 more from now,
    // however long the clock stood still.
    StartAnswerTimer(answerTime);
}

// Halts the tick and leaves answerTime and the deadline as they are. StartAnswerTimer sets a new
// deadline, while CheckAnswer resumes the old one.
void GameLogic::StopTimer() {
    Debug::Log("stop timer");
    // The handle is kept so that a second try can resume the same deadline.
    if (timerCoroutine) StopCoroutine(timerCoroutine);
}

// The player reading the daily rules is not yet playing: the clock starts when the notice closes.
void GameLogic::HoldTimer(bool hold) {
    // A release without a hold before it must not restart a clock that is running.
    bool wasHeld = timerHeld_;
    timerHeld_ = hold;
    if (hold) {
        if (timerCoroutine) StopCoroutine(timerCoroutine);
        return;
    }
    if (wasHeld && gameMode == "daily" && !multiplayer && QuestionOpen()) StartAnswerTimer(answerTime);
}

// The screen calls this when the player leaves for the menu: the game is abandoned, so the
// confirmation popup left up there, a late tap or a late continue video must find no open question.
void GameLogic::StopCheckAnswer() {
    if (checkAnswerCoroutine) StopCoroutine(checkAnswerCoroutine);
    answerNow = false;
    secondTry_ = false;
    endControlsUp_ = false;
    checking_ = false;
    // An abandoned game is never booked, not even by a level-up window closed later.
    gameOver_ = true;
    booked_ = true;
}

// Stops the routines and, unlike StopTimer, drops their handles, so nothing can resume a tick of
// the old game. The cancelled GameOver may be the one delayed by TakeMoney or by
// EndWithoutQuestion; arriving late it would end the new game.
void GameLogic::StopGameRoutines() {
    if (timerCoroutine) StopCoroutine(timerCoroutine);
    timerCoroutine.Reset();
    if (checkAnswerCoroutine) StopCoroutine(checkAnswerCoroutine);
    checkAnswerCoroutine.Reset();
    CancelInvoke("GameOver");
}

// Takes the step to the next question. After question 4 is passed both counters are 4 and the
// number goes to 5; a second call then finds 4 against 5 and does nothing, so a double tap skips
// no question.
void GameLogic::ContinueGame(bool animated) {
    if (animated && uiScript) uiScript->HideMoneyAlert();
    // During a right answer's verdict the question counts as passed, but the check still has
    // the prize to set and the last rung to end on.
    if (gameOver_ || checking_ || passedQuestion != questionNo) return;
    ++questionNo;
    if (uiScript) uiScript->SetQuestionNo(questionNo);
    auto* lb = LeaderboardsGP::_instance;
    if (lb) lb->DebugMultiplayerText(std::string("Continue game. Multiplayer: ") + TrueFalse(multiplayer));
    if (multiplayer) {
        if (lb) lb->ChooseQuestion();
    } else {
        ChooseQuestion();
    }
}

void GameLogic::ShowTakeMoneyAlert() {
    // The prize on offer is not known until the verdict is through.
    if (gameOver_ || decided_ || checking_) return;
    if (uiScript) uiScript->ShowMoneyAlert(curMoney);
}

void GameLogic::TakeMoney() {
    // A take-money alert still open when the time ran out must not turn the loss into the prize.
    // Nor may one confirmed while an answer is checked book the prize from before it.
    if (gameOver_ || tookMoney || decided_ || checking_) return;
    // Sends curMoney to the booking in place of the safe sum, and blocks a second confirmation
    // during the delay below.
    tookMoney = true;
    StopTimer();
    if (uiScript) uiScript->HideMoneyAlert();
    // A second try after a forgiven wrong tap is still an open question.
    if (QuestionOpen()) {
        if (uiScript) {
            uiScript->HighlightAnswer(0, 0);
            if (gameMode != "daily") uiScript->ShowCheckAnswer(0, correctAnswer, false);
        }
        // Leaves two seconds to see the answer; StopGameRoutines cancels the call if a new game
        // starts meanwhile.
        Invoke("GameOver", 2);
    } else {
        GameOver();
    }
    // Cleared after the branch, which still has to know whether a question was open.
    answerNow = false;
    secondTry_ = false;
    if (multiplayer)
        if (auto* lb = LeaderboardsGP::_instance) lb->LeaveMultiplayerGame();
}

void GameLogic::ShowEndGame(bool showContinue) {
    // Update asks for this flag before it lets a video continue the game. In a match the continue
    // offer is passed as false whatever the caller wants.
    endControlsUp_ = true;
    if (uiScript) uiScript->ShowEndGameButton(multiplayer ? false : showContinue);
}

void GameLogic::GameOver() {
    if (booked_ || gameOver_) return;
    // gameOver_ closes the round here, booked_ follows in GameOverShowWin. Between them a level-up
    // window may be open, so booking must stay possible with gameOver_ already true.
    gameOver_ = true;
    endControlsUp_ = false;
    secondTry_ = false;
    checking_ = false;
    StopTimer();
    // Until the end window closes, the menu control would leave a level-up window or the
    // booking behind it.
    if (uiScript) uiScript->ShowMenuMoneyButtons(false);
    // A jingle still running would start a stage loop behind the end window.
    if (soundScript) soundScript->StopSoundTick();
    if (uiScript) uiScript->HideAllWindows();
    bool levelUp = GameStats::_instance && GameStats::_instance->CheckForNewLevel();
    // On a level-up the statistics call GameOverShowWin when their window closes.
    if (!levelUp) GameOverShowWin();
}

void GameLogic::GameOverShowWin() {
    if (booked_) return;
    booked_ = true;
    gameOver_ = true;
    endControlsUp_ = false;
    bool won = IsLastQuestion();
    if (auto* stats = GameStats::_instance) stats->AddPlayedGame(won, questionNo, gameMode);
    // A match left by its last player ends undecided: it keeps the prize reached so far.
    int amount = tookMoney || !decided_ ? curMoney : wonMoney;
    // With seven passed on the standard ladder, taking the money books 15000, a wrong answer or
    // time-up books 5000, and a match that ends undecided books 15000.
    SaveHighscore(amount);
    // The game's statistics go from the log into the main file now, not at some later save.
    Prefs::Checkpoint();
    if (uiScript) uiScript->ShowWin(amount <= 0, amount, won, multiplayer);
    CheckToShowVideo();
}

// Just asks for the video; the game goes on when shouldContinueGame is set and Update accepts it.
void GameLogic::UseRewardedVideoToContinue() {
    if (auto* ads = AdsSingleton::_instance) ads->ShowRewardedAdToContinueGame();
}

// questionNo is unchanged, so a question of the same difficulty is asked, and curMoney still
// stands. usedVideoAdHint spares this game the advert in CheckToShowVideo.
void GameLogic::ContinueGameAfterAd() {
    usedVideoAdHint = true;
    endControlsUp_ = false;
    decided_ = false;  // the game goes on
    if (uiScript) uiScript->HideEndGameButtons();
    ChooseQuestion();
}

// ---- prize ladder -------------------------------------------------------------------------
int GameLogic::GetMoneyForQuestion(int questNo) const {
    if (questNo < 1 || questNo > 15) return 0;
    return gameMode == "original" ? kOriginalLadder[questNo] : kStandardLadder[questNo];
}

// Tested from the top down so that the highest rung reached wins: nine passed give 75000 in
// original mode and 5000 elsewhere.
int GameLogic::GetSafeMoneyForQuestion(int questNo) const {
    if (gameMode == "original") {
        if (questNo >= 12) return 1000000;
        if (questNo >= 8) return 75000;
        if (questNo >= 3) return 2000;
        return 0;
    }
    if (questNo >= 15) return 3000000;
    if (questNo >= 10) return 100000;
    if (questNo >= 5) return 5000;
    return 0;
}

void GameLogic::SetMoney(int question) {
    curMoney = GetMoneyForQuestion(question);
    savedMoney = GetSafeMoneyForQuestion(question);
}

// ---- lifelines ----------------------------------------------------------------------------
void GameLogic::SetChanceButtonMode() {
    if (!uiScript) return;
    if (auto* button = uiScript->secondChanceButton) {
        // NewGame comes here for each game; without the removal the listeners would pile up and
        // one tap would act several times. A mode not named below leaves the button without an
        // action.
        button->RemoveAllListeners();
        if (gameMode == "classic" || gameMode == "daily") button->AddListener([this] { UseHintSecondChance(); });
        else if (gameMode == "original") button->AddListener([this] { UseHintReplaceQuestion(); });
        else if (gameMode == "time") button->AddListener([this] { UseHintFreezeTimer(); });
    }
    uiScript->SetChanceButtonSprite(gameMode);
}

// A match number of 0 keeps the lifeline out of the match messages, as for replacing the question
// and freezing the timer; analytics still gets the name.
void GameLogic::ReportLifeline(int matchNumber, const std::string& name) {
    if (multiplayer && matchNumber > 0)
        if (auto* lb = LeaderboardsGP::_instance) lb->SendUsedLifeline(matchNumber);
    if (auto* a = MainAnalytics::_instance) a->SendUsedClue(name);
}

void GameLogic::UseHintFiftyFifty() {
    if (!answerNow) return;
    if (uiScript) uiScript->UseFiftyFifty(correctAnswer);
    ReportLifeline(1, "fifty-fifty");
    if (soundScript) soundScript->PlayHint50x50();
}

// Splits 100 in four with the right answer ahead. The upper bound of Range is not drawn, so r1 is
// 50 to 80. For 60 the next draws may be 25 from 0 to 39 and 10 from 0 to 14, leaving 5; at least
// 1 is left for r4.
std::array<int, 4> GameLogic::DrawAudienceShares(int rightAnswer) {
    int r1 = Chance::game().Range(50, 81);
    int r2 = Chance::game().Range(0, 100 - r1);
    int r3 = Chance::game().Range(0, 100 - r1 - r2);
    int r4 = 100 - r1 - r2 - r3;
    // r1 trades places with the share that stood at the right answer: for answer 3 the example
    // reads 10, 25, 60, 5.
    switch (rightAnswer) {
        case 1: return {r1, r2, r3, r4};
        case 2: return {r2, r1, r3, r4};
        case 3: return {r3, r2, r1, r4};
        case 4: return {r4, r2, r3, r1};
        default: return {r1, r2, r3, r4};
    }
}

void GameLogic::UseHintZal() {
    if (!answerNow) return;
    auto shares = DrawAudienceShares(correctAnswer);
    if (uiScript) uiScript->UseZal(shares[0], shares[1], shares[2], shares[3]);
    ReportLifeline(2, "zal");
    if (soundScript) soundScript->PlayHintZal();
}

void GameLogic::UseHintCall() {
    if (!answerNow) return;
    if (uiScript) uiScript->UseCall(correctAnswer);
    ReportLifeline(3, "call friend");
    if (soundScript) soundScript->PlayHintCall();
}

void GameLogic::UseHintSecondChance() {
    if (!answerNow) return;
    // Armed here, spent by the next verdict in CheckAnswer.
    secondChance = true;
    if (uiScript) uiScript->UseSecondChance();
    ReportLifeline(4, "second chance");
    if (soundScript) soundScript->PlayHint();
}

// The lifeline counts as used even if the bank returns no question; the current one then stays
// open.
void GameLogic::UseHintReplaceQuestion() {
    if (!answerNow) return;
    if (uiScript) uiScript->UseReplaceQuestion();
    Quest* question =
        QuestionsHolder::_instance ? QuestionsHolder::_instance->GetQuestionForDifficulty(questionNo) : nullptr;
    if (question) {
        // Number, timer, safe mark and track stay: only the question changes.
        PrepareQuestion(*question);
        ShowOnScreen(*question);
        if (uiScript) {
            uiScript->ActivateButtons(true, 0, true);
            uiScript->HideLifelinesOnAnswers();
        }
    } else {
        Debug::LogWarning("no question for difficulty " + std::to_string(questionNo) + " to replace the current one");
    }
    ReportLifeline(0, "replace question");
    if (soundScript) soundScript->PlayHint();
}

void GameLogic::UseHintFreezeTimer() {
    if (!answerNow) return;
    if (uiScript) uiScript->UseFreezeTimer();
    StopTimer();
    ReportLifeline(0, "freeze timer");
    if (soundScript) soundScript->PlayHint();
}

// ---- results and totals -------------------------------------------------------------------
void GameLogic::SaveHighscore(int moneyToSave) {
    auto* lb = LeaderboardsGP::_instance;
    // Daily prizes go to their own total and nowhere else, so they add neither to the bank nor to
    // the money for skins. In original mode 75000 is added to three totals: the mode's,
    // newHighscore and newPlayerMoney.
    if (gameMode == "daily") {
        int64_t daily = Money::AddToTotal("dailyHighscore", moneyToSave, "0");
        EncryptedPrefs::Save();
        if (lb) lb->OnAddScoreToDailyLeaderBorad(daily);
        return;
    }
    // Every total is written and saved before anything is submitted: a failed submission loses nothing.
    int64_t modeTotal = 0;
    if (gameMode == "original") modeTotal = Money::AddToTotal("newHighscoreoriginal", moneyToSave, "0");
    else if (gameMode == "time") modeTotal = Money::AddToTotal("newHighscoretime", moneyToSave, "0");
    int64_t bank = Money::AddToTotal("newHighscore", moneyToSave, "0");
    // A separate total from newHighscore, because SkinsControl::BuySkin spends this one; buying a
    // skin leaves the submitted score untouched.
    Money::AddToTotal("newPlayerMoney", moneyToSave, "0");
    EncryptedPrefs::Save();
    if (lb) {
        if (gameMode == "original") lb->OnAddScoreToOriginalLeaderBoard(modeTotal);
        else if (gameMode == "time") lb->OnAddScoreToTimeBasedLeaderBoard(modeTotal);
    }
    if (auto* stats = GameStats::_instance) stats->CheckBank(bank);
    if (lb) lb->OnAddScoreToLeaderBorad(bank);
}

void GameLogic::CheckToShowVideo() {
    // Both counts fall after each booked game, even when no advert follows.
    --tillNextInterstitial;
    --tillNextVideo;
    if (usedVideoAdHint) return;
    auto* ads = AdsSingleton::_instance;
    if (tillNextVideo <= 0) {
        // A video takes precedence; an interstitial due in the same game stays due, its count
        // being 0 or less, and comes with a later one.
        tillNextVideo = timesTillShowVideo;
        if (ads) ads->ShowRewardedAd();
    } else if (tillNextInterstitial <= 0) {
        tillNextInterstitial = timesTillShowInterstitial;
        if (ads) ads->ShowInterstatial();
    }
}

void GameLogic::ShowLeaderboard() {
    auto* lb = LeaderboardsGP::_instance;
    if (!lb) return;
    if (gameMode == "daily") lb->ShowDailyLeaderBoard();
    else if (gameMode == "original") lb->ShowOriginalLeaderBoard();
    else if (gameMode == "time") lb->ShowTimeBasedLeaderBoard();
    else lb->OnShowLeaderBoard();
}

void GameLogic::SendBadQuestion() {
    if (!uiScript || !uiScript->commentField) return;
    const std::string comment = uiScript->commentField->text;
    if (comment.empty()) return;
    if (auto* a = MainAnalytics::_instance) a->SendBadQuestion(comment, curQuestId);
    uiScript->ShowBadQuestionAlert(false);
}

void GameLogic::LikeQuestion(int like) {
    if (auto* a = MainAnalytics::_instance) a->QuestLiked(curQuestId, like);
    if (uiScript) uiScript->HideLikeButtons(like);
}

// Number of the day in the year, from 1, with the day changing at 07:00 UTC. On 1 February at
// 08:00 it is 32; at 06:59 the shifted time is still 31 January, so 31.
int GameLogic::GetDayNo(UtcTime now) {
    using namespace std::chrono;
    auto day = floor<days>(now - hours(7));
    year_month_day ymd{day};
    return static_cast<int>((day - sys_days{ymd.year() / January / 1}).count()) + 1;
}
