/*
 * Keeps lifetime counters and an experience total, derives the level from that total, and fills
 * the windows and achievement reports from them. An answer or a finished game raises the counters
 * in memory and the experience in its own store, then saves the counters, and only then looks at
 * the sign-in, so a signed-out player is counted too. The level itself is not stored: curlevel
 * remembers which one was last shown, and a higher computed level opens the level-up window. Awake
 * has to load the counters before an event is counted, or the next save would overwrite the stored
 * values.
 */
#include "progress/GameStats.h"

#include <cmath>

#include "online/LeaderboardsGP.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/gameservices/GameServices.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameLogic.h"
#include "quiz/MoneyFormatter.h"

GameStats* GameStats::_instance = nullptr;

namespace {
const char* kXpKey = "xp";
// Equals GetXPForLevel(1) at the default xpConst, (1 * 5) squared = 25, so a new player's level
// bar starts empty. Reads and additions are given the same default and have to stay in step.
const char* kXpDefault = "25";

// Every counter with its plain-store key, in declaration order.
struct CounterKey {
    // A pointer to member names a counter without needing an object, so one table serves both
    // LoadStats and SaveAllStats. A counter left out of the table would be neither read nor
    // written.
    int GameStats::*counter;
    const char* key;
};
// Stored counts are found by these texts alone: under a changed key a counter starts from 0 again,
// while the member name plays no part in the store.
constexpr CounterKey kCounters[] = {
    {&GameStats::answeredFirstQuestion, "firstQuest"},
    {&GameStats::answeredQuestionsNumber, "questAnswered"},
    {&GameStats::rigthAnsweredQuestionsNumber, "rightQuestAnswered"},
    {&GameStats::wrongAnsweredQuestionsNumber, "wrongQuestAnswered"},
    {&GameStats::numberOfWonGames, "answeredAllFifteen"},
    {&GameStats::numberOfPlayedGames, "playedGames"},
    {&GameStats::numberOfLoosedGames, "numberOfLoosedGames"},
    {&GameStats::numberOfLoosedFirstQuestGames, "numberOfLoosedFirstQuestGames"},
    {&GameStats::numberOfDailyChallengesPlayed, "numberOfDailyChallengesPlayed"},
    {&GameStats::numberOfDailyChallengesCompleted, "numberOfDailyChallengesCompleted"},
    {&GameStats::numberOfTimeBasedPlayed, "numberOfTimeBasedPlayed"},
    {&GameStats::numberOfTimeBasedWon, "numberOfTimeBasedWon"},
    {&GameStats::numberOfOriginalPlayed, "numberOfOriginalPlayed"},
    {&GameStats::numberOfOriginalWon, "numberOfOriginalWon"},
    {&GameStats::numberOfClassicPlayed, "numberOfClassicPlayed"},
    {&GameStats::numberOfClassicWon, "numberOfClassicWon"},
};

bool SignedIn() { return GameServices::Current().IsAuthenticated(); }

// An unbound text is skipped, so a window lacking one still gets its other values.
void SetText(Text* t, const std::string& s) {
    if (t) t->text = s;
}

// Without an animator only the animation is skipped; steps that follow, such as GameOverShowWin
// after the level window closes, still run.
void Trigger(Animator* a, const char* trigger) {
    if (a) a->SetTrigger(trigger);
}
}  // namespace

// Ties each member to a text name. The names are a contract with whatever looks members up by
// text, as ProducerSingleton does with FindOp, so renaming a member does not by itself allow
// changing its text.
VANTARO_COMPONENT(GameStats) {
    t.StaticField("_instance", &GameStats::_instance);
    t.Field("logicScript", &GameStats::logicScript);
    t.Field("statsWindowAnimator", &GameStats::statsWindowAnimator);
    t.Field("levelNoText", &GameStats::levelNoText);
    t.Field("alertLevelNoText", &GameStats::alertLevelNoText);
    t.Field("totalAnsweredText", &GameStats::totalAnsweredText);
    t.Field("rightAnsweredText", &GameStats::rightAnsweredText);
    t.Field("wrongAnsweredText", &GameStats::wrongAnsweredText);
    t.Field("rightPercentText", &GameStats::rightPercentText);
    t.Field("totalGamesPlayedText", &GameStats::totalGamesPlayedText);
    t.Field("gamesWonText", &GameStats::gamesWonText);
    t.Field("dailyPassedText", &GameStats::dailyPassedText);
    t.Field("totalMoneyText", &GameStats::totalMoneyText);
    t.Field("levelAlertWindowAnimator", &GameStats::levelAlertWindowAnimator);
    t.Field("newLevelAnimator", &GameStats::newLevelAnimator);
    t.Field("curlevel", &GameStats::curlevel);
    t.Field("answeredFirstQuestion", &GameStats::answeredFirstQuestion);
    t.Field("answeredQuestionsNumber", &GameStats::answeredQuestionsNumber);
    t.Field("rigthAnsweredQuestionsNumber", &GameStats::rigthAnsweredQuestionsNumber);
    t.Field("wrongAnsweredQuestionsNumber", &GameStats::wrongAnsweredQuestionsNumber);
    t.Field("numberOfWonGames", &GameStats::numberOfWonGames);
    t.Field("numberOfPlayedGames", &GameStats::numberOfPlayedGames);
    t.Field("numberOfLoosedGames", &GameStats::numberOfLoosedGames);
    t.Field("numberOfLoosedFirstQuestGames", &GameStats::numberOfLoosedFirstQuestGames);
    t.Field("numberOfDailyChallengesPlayed", &GameStats::numberOfDailyChallengesPlayed);
    t.Field("numberOfDailyChallengesCompleted", &GameStats::numberOfDailyChallengesCompleted);
    t.Field("numberOfTimeBasedPlayed", &GameStats::numberOfTimeBasedPlayed);
    t.Field("numberOfTimeBasedWon", &GameStats::numberOfTimeBasedWon);
    t.Field("numberOfOriginalPlayed", &GameStats::numberOfOriginalPlayed);
    t.Field("numberOfOriginalWon", &GameStats::numberOfOriginalWon);
    t.Field("numberOfClassicPlayed", &GameStats::numberOfClassicPlayed);
    t.Field("numberOfClassicWon", &GameStats::numberOfClassicWon);
    t.Field("billionDollars", &GameStats::billionDollars);
    t.Field("hundredMillions", &GameStats::hundredMillions);
    t.Field("fiftyMillions", &GameStats::fiftyMillions);
    t.Field("fiveMillions", &GameStats::fiveMillions);
    t.Field("oneQuestion", &GameStats::oneQuestion);
    t.Field("winTwoGames", &GameStats::winTwoGames);
    t.Field("winGame", &GameStats::winGame);
    t.Field("fiveKQuestions", &GameStats::fiveKQuestions);
    t.Field("oneKQuestions", &GameStats::oneKQuestions);
    t.Field("fiveHundredsQuestions", &GameStats::fiveHundredsQuestions);
    t.Field("twoHundredsQuestions", &GameStats::twoHundredsQuestions);
    t.Field("oneHundredQuestions", &GameStats::oneHundredQuestions);
    t.Field("fiftyQuestions", &GameStats::fiftyQuestions);
    t.Field("looseFiveGamesOnStart", &GameStats::looseFiveGamesOnStart);
    t.Field("playTenKGames", &GameStats::playTenKGames);
    t.Field("playOneKGames", &GameStats::playOneKGames);
    t.Field("playFiveHundredGames", &GameStats::playFiveHundredGames);
    t.Field("playTwoHundredGames", &GameStats::playTwoHundredGames);
    t.Field("playOneHundredGames", &GameStats::playOneHundredGames);
    t.Field("playThirtyGames", &GameStats::playThirtyGames);
    t.Field("xpConst", &GameStats::xpConst);
    t.Op("AddAnsweredQuest", &GameStats::AddAnsweredQuest);
    t.Op("AddPlayedGame", &GameStats::AddPlayedGame);
    t.Op("CheckBank", &GameStats::CheckBank);
    t.Op("CheckForNewLevel", &GameStats::CheckForNewLevel);
    t.Op("GetXPForLevel", &GameStats::GetXPForLevel);
    t.Op("GetCurrentLevel", &GameStats::GetCurrentLevel);
    t.Op("GetXPPartValue", &GameStats::GetXPPartValue);
    t.Op("ShowStatsWindow", &GameStats::ShowStatsWindow);
    t.Op("ShowLevelAlertWindow", &GameStats::ShowLevelAlertWindow);
    t.Op("ShowNewLevelAnimation", &GameStats::ShowNewLevelAnimation);
    t.Op("ShowAchievements", &GameStats::ShowAchievements);
    t.Op("LoadStats", &GameStats::LoadStats);
    t.Op("SaveAllStats", &GameStats::SaveAllStats);
}

void GameStats::Awake() {
    // A pointer to an already destroyed copy does not count as taken, so a new copy can step in
    // after the old one is gone.
    if (_instance && _instance != this && !_instance->destroyed()) {
        Destroy(gameObject);
        // Leaves before LoadStats, so the surplus copy touches neither _instance nor the stored
        // counters.
        return;
    }
    _instance = this;
    LoadStats();
    // With the default xpConst the logged thresholds run 25, 100, 225 and so on up to 2500 for
    // level 10.
    for (int n = 1; n <= 10; ++n) Debug::Log("LEVEL " + std::to_string(n) + ": " + std::to_string(GetXPForLevel(n)));
}

void GameStats::OnDestroy() {
    // A surplus copy is destroyed as well; without this test its end would clear the pointer to
    // the copy that stays.
    if (_instance == this) _instance = nullptr;
}

// ---- levels ---------------------------------------------------------------------------

int64_t GameStats::GetXPForLevel(int levelNo) const {
    // Thresholds grow with the square of the level: at xpConst 5, level 2 starts at 10 * 10 = 100
    // and level 3 at 15 * 15 = 225. GetCurrentLevel is the inverse, so the two formulas have to
    // change together.
    float root = static_cast<float>(levelNo) * xpConst;
    return static_cast<int64_t>(root * root);
}

int GameStats::GetCurrentLevel() const {
    int64_t xp = Money::ReadTotal(kXpKey, kXpDefault);
    // Undoes the square: 99 points give 9.95 / 5 = 1.99, which floors to level 1, and 100 points
    // give exactly 2.
    float level = std::sqrt(static_cast<float>(xp)) / xpConst;
    // fmax drops the NaN of a negative stored value, so a damaged entry reads as level 1
    return static_cast<int>(std::floor(std::fmax(level, 1.0f)));
}

float GameStats::GetXPPartValue() const {
    int level = GetCurrentLevel();
    int64_t xp = Money::ReadTotal(kXpKey, kXpDefault);
    int64_t from = GetXPForLevel(level);
    int64_t to = GetXPForLevel(level + 1);
    // The distance between thresholds is the divisor: 60 points at level 1 give (60 - 25) / (100 -
    // 25), about 0.47. At xpConst 5 the divisor is at least 75; an xpConst of 0 would leave
    // nothing to divide by.
    return static_cast<float>(xp - from) / static_cast<float>(to - from);
}

void GameStats::AddXP(int64_t points) {
    Money::AddToTotal(kXpKey, points, kXpDefault);
    // Experience is saved here because SaveAllStats saves only the plain store with the counters.
    EncryptedPrefs::Save();
}

// ---- what the round reports -----------------------------------------------------------

void GameStats::AddAnsweredQuest(bool answeredRight, int questNo) {
    ++answeredQuestionsNumber;
    // Questions up to the fifth are worth their own number, so question 4 gives 4 points.
    int gain = questNo;
    if (questNo == 1) {
        gain = 1;
        // Counts answers given at question number 1, whether right or wrong.
        ++answeredFirstQuestion;
    } else if (questNo >= 6) {
        // Later questions weigh more: number 6 gives 18 points, 10 gives 30, 11 jumps to 55 and 15
        // gives 75.
        gain = questNo <= 10 ? 3 * questNo : 5 * questNo;
    }
    // Runs before right and wrong are told apart, so the points depend on questNo alone.
    AddXP(gain);
    if (answeredRight) ++rigthAnsweredQuestionsNumber;
    else ++wrongAnsweredQuestionsNumber;
    SaveAllStats();

    // Everything above is already saved, so being signed out costs only the reports below.
    if (!SignedIn()) return;
    // Needs no threshold, since one answer has been counted by the time this line is reached.
    ReportAchievement(oneQuestion);
    int right = rigthAnsweredQuestionsNumber;
    // Tested from the highest tier down, so one call reports a single tier: 1200 right answers
    // report oneKQuestions and none of the smaller ones. Reversing the order would stop at fifty
    // for everyone.
    if (right > 4999) ReportAchievement(fiveKQuestions);
    else if (right >= 1000) ReportAchievement(oneKQuestions);
    else if (right >= 500) ReportAchievement(fiveHundredsQuestions);
    else if (right >= 200) ReportAchievement(twoHundredsQuestions);
    else if (right >= 100) ReportAchievement(oneHundredQuestions);
    else if (right >= 50) ReportAchievement(fiftyQuestions);
}

void GameStats::AddPlayedGame(bool won, int lastQuesNo, const std::string& gameMode) {
    ++numberOfPlayedGames;
    // The played and won counters of the mode; another mode text has none.
    struct ModeCounters {
        // Compared with gameMode as text, so the spelling and case have to match exactly what the
        // caller passes.
        const char* mode;
        int GameStats::*played;
        int GameStats::*won;
    };
    static constexpr ModeCounters kModes[] = {
        {"classic", &GameStats::numberOfClassicPlayed, &GameStats::numberOfClassicWon},
        {"daily", &GameStats::numberOfDailyChallengesPlayed, &GameStats::numberOfDailyChallengesCompleted},
        {"original", &GameStats::numberOfOriginalPlayed, &GameStats::numberOfOriginalWon},
        {"time", &GameStats::numberOfTimeBasedPlayed, &GameStats::numberOfTimeBasedWon},
    };
    // Both stay null for a mode text not in the table; such a game still counts in the overall
    // totals, just not per mode.
    int* played = nullptr;
    int* wonInMode = nullptr;
    for (const auto& m : kModes)
        if (gameMode == m.mode) {
            // Resolves the table entry to the address of this object's counter, so the increments
            // below need no further look at the mode.
            played = &(this->*m.played);
            wonInMode = &(this->*m.won);
        }
    if (played) ++*played;

    if (won) {
        ++numberOfWonGames;
        if (wonInMode) ++*wonInMode;
        // A won daily game therefore raises four counters, played and won both overall and for the
        // mode, and adds 200 points. A lost game adds no points here.
        AddXP(gameMode == "daily" ? 200 : 100);
    } else {
        ++numberOfLoosedGames;
        // Narrower than the line above: a loss at question 1 raises both loss counters, a loss
        // further on just the general one.
        if (lastQuesNo == 1) ++numberOfLoosedFirstQuestGames;
    }
    SaveAllStats();

    if (!SignedIn()) return;
    // The win, first-question and games-played reports are independent groups, so one call can
    // send up to three. Within a group only the highest tier reached is sent.
    if (numberOfWonGames >= 2) ReportAchievement(winTwoGames);
    else if (numberOfWonGames >= 1) ReportAchievement(winGame);
    if (numberOfLoosedFirstQuestGames >= 5) ReportAchievement(looseFiveGamesOnStart);
    int games = numberOfPlayedGames;
    if (games > 9999) ReportAchievement(playTenKGames);
    else if (games >= 1000) ReportAchievement(playOneKGames);
    else if (games >= 500) ReportAchievement(playFiveHundredGames);
    else if (games >= 200) ReportAchievement(playTwoHundredGames);
    else if (games >= 100) ReportAchievement(playOneHundredGames);
    else if (games >= 30) ReportAchievement(playThirtyGames);
}

// Works from the amount passed in and stores nothing. Amounts under 5,000,000 report nothing, and
// 60,000,000 reports fiftyMillions only.
void GameStats::CheckBank(int64_t bankMoney) {
    if (!SignedIn()) return;
    if (bankMoney >= 1'000'000'000) ReportAchievement(billionDollars);
    else if (bankMoney >= 100'000'000) ReportAchievement(hundredMillions);
    else if (bankMoney >= 50'000'000) ReportAchievement(fiftyMillions);
    else if (bankMoney >= 5'000'000) ReportAchievement(fiveMillions);
}

// The outcome goes no further than the log. A failed report is not queued, but the next event that
// reaches the same tier sends it again.
void GameStats::ReportAchievement(const std::string& id) {
    // Reported on every qualifying event: the platform keeps an unlocked one unlocked.
    GameServices::Current().ReportProgress(
        id, 100.0, [](bool success) { Debug::Log(std::string("Progress reported: ") + (success ? "True" : "False")); });
}

// ---- level-up and statistics windows -------------------------------------------------

bool GameStats::CheckForNewLevel() {
    // LoadStats sets curlevel to the stored level, so only levels gained since then open the
    // window. The caller has to hold back the end of the game on true, because closing the window
    // continues it.
    if (curlevel < GetCurrentLevel()) {
        ShowLevelAlertWindow(true);
        return true;
    }
    return false;
}

void GameStats::ShowLevelAlertWindow(bool show) {
    if (show) {
        // Shows the old level on purpose: curlevel is still unchanged here, and LevelNoText
        // replaces the number during the animation.
        SetText(alertLevelNoText, std::to_string(curlevel));
        Trigger(levelAlertWindowAnimator, "Show");
        // The method is given by its text name, so that text has to match the one registered
        // above.
        Invoke("ShowNewLevelAnimation", 1);
        return;
    }
    // Catches up only on closing, which makes the next CheckForNewLevel return false. A jump over
    // several levels, say from 3 to 5, is settled by this one window.
    curlevel = GetCurrentLevel();
    Trigger(levelAlertWindowAnimator, "Hide");
    Trigger(newLevelAnimator, "Stay");
    if (logicScript) logicScript->GameOverShowWin();
}

void GameStats::ShowNewLevelAnimation() { Trigger(newLevelAnimator, "Show"); }

void GameStats::ShowStatsWindow(bool show) {
    if (!show) {
        Trigger(statsWindowAnimator, "Hide");
        return;
    }
    // The texts are filled before the trigger at the end, so the window opens with current values.
    SetText(levelNoText, std::to_string(GetCurrentLevel()));
    SetText(totalAnsweredText, std::to_string(answeredQuestionsNumber));
    SetText(rightAnsweredText, std::to_string(rigthAnsweredQuestionsNumber));
    SetText(wrongAnsweredText, std::to_string(wrongAnsweredQuestionsNumber));
    // Before the first answer there is nothing to divide: the share reads as none yet.
    float percent = 0.0f;
    // Both counts are converted before dividing, as whole numbers would give 0 for any share below
    // one: 45 right of 60 gives 0.75 and so 75 percent.
    if (answeredQuestionsNumber > 0)
        percent =
            static_cast<float>(rigthAnsweredQuestionsNumber) / static_cast<float>(answeredQuestionsNumber) * 100.0f;
    SetText(rightPercentText, MoneyFormatter::GetPercentString(static_cast<double>(percent), 2));
    SetText(totalGamesPlayedText, std::to_string(numberOfPlayedGames));
    SetText(gamesWonText, std::to_string(numberOfWonGames));
    SetText(dailyPassedText, std::to_string(numberOfDailyChallengesCompleted));
    // The money total is read from the encrypted store as text, with "0" standing in when there is
    // no entry.
    SetText(totalMoneyText, MoneyFormatter::GetMoneyStringFromString(EncryptedPrefs::GetString("newHighscore", "0")));
    Trigger(statsWindowAnimator, "Show");
}

void GameStats::ShowAchievements() {
    // Signed out and without a leaderboard object, the call does nothing.
    if (SignedIn()) GameServices::Current().ShowAchievementsUI();
    else if (LeaderboardsGP::_instance) LeaderboardsGP::_instance->ShowGCAlert();
}

// ---- store --------------------------------------------------------------------------

void GameStats::LoadStats() {
    // Derived from the experience rather than read under a key of its own, so it cannot disagree
    // with the stored total.
    curlevel = GetCurrentLevel();
    for (const auto& c : kCounters) this->*c.counter = PlayerPrefs::GetInt(c.key, 0);
}

void GameStats::SaveAllStats() {
    // Writes the whole table even when one counter changed; the single Save afterwards covers them
    // all.
    for (const auto& c : kCounters) PlayerPrefs::SetInt(c.key, this->*c.counter);
    PlayerPrefs::Save();
}
