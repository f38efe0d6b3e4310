#pragma once
// The round controller: runs one game from the first question to the booking of its
// result. It decides; the game screen shows and the sound player plays.
#include <array>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Time.h"

class GameUI;
class SoundControl;
struct Quest;

class GameLogic : public Component {
public:
    // Scene-bound and read by the screen, the match driver and the console
    GameUI* uiScript = nullptr;
    std::string gameMode = "classic";
    int questionNo = 1;
    int curQuestId = 0;
    int passedQuestion = 0;
    int choosenAnswer = 0;
    int correctAnswer = 0;
    bool secondChance = false;
    int secondChanceChoosenAnswer = 0;
    std::string questStr;
    int curMoney = 0;
    int savedMoney = 0;
    int wonMoney = 0;
    int answerTime = 60;
    Coroutine timerCoroutine;
    Coroutine checkAnswerCoroutine;
    UtcTime questionShouldBeAnsweredTime{};
    SoundControl* soundScript = nullptr;
    int timesTillShowInterstitial = 2;
    int timesTillShowVideo = 5;
    int tillNextInterstitial = 0;
    int tillNextVideo = 0;
    bool usedVideoAdHint = false;
    bool answerNow = false;
    bool tookMoney = false;
    bool multiplayer = false;
    int tempChoosenAnswer = 0;
    bool shouldContinueGame = false;

    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    // A game
    void SetGameMode(const std::string& gameModeStr);
    void NewGame(bool multiplayerMatch);
    void NewGameNonDaily();
    void ChooseQuestion();
    void GetQuestionById(int questId);
    void ChooseAnswer(int answerNo);
    void AgreedAnswer(bool tempAnswer);
    void StartTickToCheckAnswers();
    void StartTimer();
    void StopTimer();
    void StopCheckAnswer();
    void ContinueGame(bool animated);
    void ShowTakeMoneyAlert();
    void TakeMoney();
    void ShowEndGame(bool showContinue);
    void GameOver();
    void GameOverShowWin();
    void UseRewardedVideoToContinue();
    void ContinueGameAfterAd();

    // Prize ladder
    int GetMoneyForQuestion(int questNo) const;
    int GetSafeMoneyForQuestion(int questNo) const;
    void SetMoney(int question);

    // Lifelines
    void SetChanceButtonMode();
    void UseHintFiftyFifty();
    void UseHintZal();
    void UseHintCall();
    void UseHintSecondChance();
    void UseHintReplaceQuestion();
    void UseHintFreezeTimer();

    // Results, totals and the end window's controls
    void SaveHighscore(int moneyToSave);
    void CheckToShowVideo();
    void ShowLeaderboard();
    void SendBadQuestion();
    void LikeQuestion(int like);

    // Day of the year (1 to 366) of the daily challenge: it rolls over at 07:00 UTC.
    static int GetDayNo(UtcTime now);
    // The audience's votes for A to D: the right answer gets the largest share, at worst shared.
    static std::array<int, 4> DrawAudienceShares(int rightAnswer);

private:
    void LoadQuestion(Quest* question);
    void PrepareQuestion(Quest& question);
    void ShuffleAnswers(Quest& question);
    void ShowOnScreen(Quest& question);
    void StartAnswerTimer(int seconds);
    void StopGameRoutines();
    void EndWithoutQuestion();
    void ReportLifeline(int matchNumber, const std::string& name);
    Routine AnswerTick();
    Routine CheckAnswer();
    bool QuestionOpen() const;
    bool IsLastQuestion() const;

    // Before the first game there is nothing to end or book.
    bool gameOver_ = true;        // GameOver ran for this game
    bool booked_ = true;          // a game is booked once, whichever path ends it
    bool endControlsUp_ = false;  // a continue video may act only while these are up
    bool secondTry_ = false;      // a forgiven wrong tap: the next tap answers again
    bool decided_ = false;        // wonMoney holds this game's result
};
