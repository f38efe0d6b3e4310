#pragma once
// The player's lifetime statistics, experience and level, the statistics and level-up
// windows, and the achievement reports. The round controller reports every checked answer
// and every finished game.
#include <cstdint>
#include <string>

#include "platform/engine/Object.h"

class Animator;
class GameLogic;
class Text;

class GameStats : public Component {
public:
    static GameStats* _instance;

    // Scene-bound
    GameLogic* logicScript = nullptr;
    Animator* statsWindowAnimator = nullptr;
    Text* levelNoText = nullptr;
    Text* alertLevelNoText = nullptr;
    Text* totalAnsweredText = nullptr;
    Text* rightAnsweredText = nullptr;
    Text* wrongAnsweredText = nullptr;
    Text* rightPercentText = nullptr;
    Text* totalGamesPlayedText = nullptr;
    Text* gamesWonText = nullptr;
    Text* dailyPassedText = nullptr;
    Text* totalMoneyText = nullptr;
    Animator* levelAlertWindowAnimator = nullptr;
    Animator* newLevelAnimator = nullptr;

    int curlevel = 1;  // the level the player was last shown

    // Each mirrored in the plain store under its own key
    int answeredFirstQuestion = 0;
    int answeredQuestionsNumber = 0;
    int rigthAnsweredQuestionsNumber = 0;
    int wrongAnsweredQuestionsNumber = 0;
    int numberOfWonGames = 0;
    int numberOfPlayedGames = 0;
    int numberOfLoosedGames = 0;
    int numberOfLoosedFirstQuestGames = 0;
    int numberOfDailyChallengesPlayed = 0;
    int numberOfDailyChallengesCompleted = 0;
    int numberOfTimeBasedPlayed = 0;
    int numberOfTimeBasedWon = 0;
    int numberOfOriginalPlayed = 0;
    int numberOfOriginalWon = 0;
    int numberOfClassicPlayed = 0;
    int numberOfClassicWon = 0;

    // The platform's achievement identifiers (configuration; the scene may replace them)
    std::string billionDollars = "CgkIvantaro00001";
    std::string hundredMillions = "CgkIvantaro00002";
    std::string fiftyMillions = "CgkIvantaro00003";
    std::string fiveMillions = "CgkIvantaro00004";
    std::string oneQuestion = "CgkIvantaro00005";
    std::string winTwoGames = "CgkIvantaro00006";
    std::string winGame = "CgkIvantaro00007";
    std::string fiveKQuestions = "CgkIvantaro00008";
    std::string oneKQuestions = "CgkIvantaro00009";
    std::string fiveHundredsQuestions = "CgkIvantaro00010";
    std::string twoHundredsQuestions = "CgkIvantaro00011";
    std::string oneHundredQuestions = "CgkIvantaro00012";
    std::string fiftyQuestions = "CgkIvantaro00013";
    std::string looseFiveGamesOnStart = "CgkIvantaro00014";
    std::string playTenKGames = "CgkIvantaro00015";
    std::string playOneKGames = "CgkIvantaro00016";
    std::string playFiveHundredGames = "CgkIvantaro00017";
    std::string playTwoHundredGames = "CgkIvantaro00018";
    std::string playOneHundredGames = "CgkIvantaro00019";
    std::string playThirtyGames = "CgkIvantaro00020";

    float xpConst = 5.0f;

    void Awake() override;      // the first copy stays and reads the counters; later copies go
    void OnDestroy() override;  // forgets itself as the one the game reports to

    // After each checked answer; questNo counts the questions passed, this one included when right.
    void AddAnsweredQuest(bool answeredRight, int questNo);
    // Once at the end of each game.
    void AddPlayedGame(bool won, int lastQuesNo, const std::string& gameMode);
    // With the new bank total whenever it grows.
    void CheckBank(int64_t bankMoney);
    // True when the level-up window opens; its close continues the end of the game.
    bool CheckForNewLevel();

    int64_t GetXPForLevel(int levelNo) const;  // the experience a level starts at
    int GetCurrentLevel() const;               // the level of the stored experience, at least 1
    float GetXPPartValue() const;              // how far into the current level, 0 to 1, for the menu's bar

    // Windows
    void ShowStatsWindow(bool show);       // the statistics window, filled from the counters
    void ShowLevelAlertWindow(bool show);  // the level-up window; closing it opens the end window
    void ShowNewLevelAnimation();          // the new level's number, a second after the window opens
    void ShowAchievements();               // the platform's achievements, or the sign-in alert

    void LoadStats();     // the counters and the level from the stores
    void SaveAllStats();  // writes every counter and saves

private:
    void ReportAchievement(const std::string& id);
    static void AddXP(int64_t points);
};
