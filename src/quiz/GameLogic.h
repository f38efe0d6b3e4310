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

    void Start() override;   // the ad countdowns start from their scene values
    void Update() override;  // continues the game once a finished continue video has set shouldContinueGame
    void OnApplicationPause(bool paused) override;  // a match is left when the app comes back

    // A game
    void SetGameMode(const std::string& gameModeStr);  // "classic", "original", "time" or "daily", for the next game
    void NewGame(bool multiplayerMatch);  // resets the ladder and the lifelines; asks the first question unless a match
    void NewGameNonDaily();               // NewGame(false), for the replay button
    void ChooseQuestion();                // draws this rung's question (the day's one in the daily challenge)
    void GetQuestionById(int questId);    // a match's question, named by the room's master
    void ChooseAnswer(int answerNo);      // a tap on answer 1 to 4; asks to confirm when insurance is on
    void AgreedAnswer(bool tempAnswer);   // the answer stands: the clock stops and the verdict follows
    void StartTickToCheckAnswers();       // the suspense before the verdict, longer up the ladder
    void StartTimer();                    // resumes the time mode's clock of an open question
    void StopTimer();                     // stops the answer clock; its deadline is kept for a resume
    void HoldTimer(bool hold);            // the daily notice is up: the daily clock waits, full, until it closes
    void StopCheckAnswer();               // the player left for the menu: nothing pending may answer
    void ContinueGame(bool animated);     // from the ladder window to the next question
    void ShowTakeMoneyAlert();            // asks whether to leave with the prize reached
    void TakeMoney();                     // leaves with the prize reached; books it
    void ShowEndGame(bool showContinue);  // the end controls after a loss, with the continue video offered or not
    void GameOver();                      // ends the game once; the level-up window may come first
    void GameOverShowWin();               // books the result and opens the end window
    void UseRewardedVideoToContinue();    // plays the video that buys another try at the question
    void ContinueGameAfterAd();           // the video was watched: a new question on the same rung

    // Prize ladder
    int GetMoneyForQuestion(int questNo) const;      // the prize of a rung in this mode's ladder
    int GetSafeMoneyForQuestion(int questNo) const;  // what is kept from that rung on after a wrong answer
    void SetMoney(int question);                     // the prize and the safe amount after a passed question

    // Lifelines
    void SetChanceButtonMode();     // the fourth lifeline of the mode: second chance, replace or freeze
    void UseHintFiftyFifty();       // takes away two wrong answers
    void UseHintZal();              // the audience votes, the right answer with the largest share
    void UseHintCall();             // the friend names the right answer
    void UseHintSecondChance();     // a wrong answer to this question is forgiven once
    void UseHintReplaceQuestion();  // another question of the same rung, the prize and clock kept
    void UseHintFreezeTimer();      // stops the clock for this question

    // Results, totals and the end window's controls
    void SaveHighscore(int moneyToSave);  // adds the prize to the bank and the mode's total, then submits the scores
    void CheckToShowVideo();              // after a game: a video or an interstitial when their countdown is due
    void ShowLeaderboard();               // the leaderboard of the mode just played
    void SendBadQuestion();               // sends the player's complaint about the question
    void LikeQuestion(int like);          // the player's thumbs up (1) or down (0) on the question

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
    bool checking_ = false;       // an answer is locked in and not through its verdict: nothing may take or go on
    bool timerHeld_ = false;      // the daily notice covers the question; its clock has not started
    bool putAway_ = false;        // the window was minimised (or the app backgrounded) and has not come back
};
