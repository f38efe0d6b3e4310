/*
 * Offers a daily money reward in a seven-day streak and books it when it is taken. CheckForReward
 * compares the stored "rewardTime" with the local clock; when the reward is due, ShowReward fills
 * the window and sets offered_, without which DoubleReward and TakeReward only log a warning.
 * TakeReward moves the streak on, stores the next time, adds the money and restarts the countdown.
 * The stored times are local wall-clock values in a UtcTime, so they may be compared only with
 * Time::LocalNow.
 */
#include "progress/DailyRewardSingleton.h"

#include <cctype>
#include <chrono>
#include <cstdio>

#include "menu/MenuUI.h"
#include "online/LeaderboardsGP.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "progress/GameStats.h"
#include "progress/ProducerSingleton.h"
#include "quiz/MoneyFormatter.h"
#include "services/AdsSingleton.h"
#include "services/OneSignalInit.h"

namespace {
using namespace std::chrono;

// Guards the arrays indexed by dayNo - 1: day 1 is index 0 and day 7 is index 6, while 0 or 8
// would reach outside them.
bool InStreak(int day) { return day >= 1 && day <= 7; }

std::string AmountText(int amount) { return "+ " + MoneyFormatter::GetMoneyString(amount); }
}  // namespace

VANTARO_COMPONENT(DailyRewardSingleton) {
    t.Field("menuUiScript", &DailyRewardSingleton::menuUiScript);
    t.Field("dailyAnimator", &DailyRewardSingleton::dailyAnimator);
    t.Field("confettiObj", &DailyRewardSingleton::confettiObj);
    t.Field("adButton", &DailyRewardSingleton::adButton);
    t.Field("rewardAmountText1", &DailyRewardSingleton::rewardAmountText1);
    t.Field("rewardImage1", &DailyRewardSingleton::rewardImage1);
    t.Field("rewardAmountText2", &DailyRewardSingleton::rewardAmountText2);
    t.Field("rewardImage2", &DailyRewardSingleton::rewardImage2);
    t.Field("rewardAmountText3", &DailyRewardSingleton::rewardAmountText3);
    t.Field("rewardImage3", &DailyRewardSingleton::rewardImage3);
    t.Field("rewardAmountText4", &DailyRewardSingleton::rewardAmountText4);
    t.Field("rewardImage4", &DailyRewardSingleton::rewardImage4);
    t.Field("rewardAmountText5", &DailyRewardSingleton::rewardAmountText5);
    t.Field("rewardImage5", &DailyRewardSingleton::rewardImage5);
    t.Field("rewardAmountText6", &DailyRewardSingleton::rewardAmountText6);
    t.Field("rewardImage6", &DailyRewardSingleton::rewardImage6);
    t.Field("rewardAmountText7", &DailyRewardSingleton::rewardAmountText7);
    t.Field("rewardImage7", &DailyRewardSingleton::rewardImage7);
    t.Field("timerText", &DailyRewardSingleton::timerText);
    t.Field("rewardAmount", &DailyRewardSingleton::rewardAmount);
    t.Field("timerCoroutine", &DailyRewardSingleton::timerCoroutine);
    t.Field("dayNo", &DailyRewardSingleton::dayNo);
    // A call by name looks these strings up at run time, so renaming one breaks its callers
    // without a compile error.
    t.Op("CheckForReward", &DailyRewardSingleton::CheckForReward);
    t.Op("CheckReward", &DailyRewardSingleton::CheckReward);
    t.Op("ShowReward", &DailyRewardSingleton::ShowReward);
    t.Op("ShowAdForDouble", &DailyRewardSingleton::ShowAdForDouble);
    t.Op("DoubleReward", &DailyRewardSingleton::DoubleReward);
    t.Op("TakeReward", &DailyRewardSingleton::TakeReward);
    t.Op("RestartTimer", &DailyRewardSingleton::RestartTimer);
    t.Op("offered", &DailyRewardSingleton::offered);
}

// Index i belongs to day i + 1, in step with Tiles and kRewards. An entry may be null, so users
// test each one.
std::array<Text*, 7> DailyRewardSingleton::AmountTexts() const {
    return {rewardAmountText1, rewardAmountText2, rewardAmountText3, rewardAmountText4,
            rewardAmountText5, rewardAmountText6, rewardAmountText7};
}

std::array<Image*, 7> DailyRewardSingleton::Tiles() const {
    return {rewardImage1, rewardImage2, rewardImage3, rewardImage4, rewardImage5, rewardImage6, rewardImage7};
}

// ---- the stored time ----------------------------------------------------------------

std::string DailyRewardSingleton::FormatLocalTime(UtcTime local) {
    // FormatIsoUtc gives "yyyy-MM-ddTHH:mm:ss.ffffffZ"; the whole seconds are the local text.
    return FormatIsoUtc(floor<seconds>(local)).substr(0, 19);
}

std::optional<UtcTime> DailyRewardSingleton::ParseLocalTime(const std::string& text) {
    // Exactly the written form: a zone or a fraction would be another writer's text.
    static constexpr const char* kShape = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != 19) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        // A 'd' in the shape asks for a digit, any other character for itself:
        // "2026-03-05T07:08:09" passes, the same text with a space for the T does not.
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
    }
    // The "Z" is there only for the ISO parser; the result still holds local time.
    auto parsed = ParseIsoUtc(text + "Z");
    // A calendar date that does not exist ("2026-02-30") must not roll into the next month.
    if (!parsed || FormatLocalTime(*parsed) != text) return std::nullopt;
    return parsed;
}

// A missing key and an unreadable text look the same to callers: CheckForReward then offers day 1
// and the countdown stays blank.
std::optional<UtcTime> DailyRewardSingleton::StoredRewardTime() {
    if (!EncryptedPrefs::HasKey("rewardTime")) return std::nullopt;
    std::string text = EncryptedPrefs::GetString("rewardTime");
    auto parsed = ParseLocalTime(text);
    if (!parsed) Debug::LogWarning("rewardTime \"" + text + "\" is not a local date-time; read as absent");
    return parsed;
}

std::string DailyRewardSingleton::CountdownText(UtcTime rewardTime, UtcTime localNow) {
    auto remaining = rewardTime - localNow;
    // Only a time that has been reached gives an empty text. Seconds are rounded down, so 90
    // seconds left read "00:01" and the last 59 read "00:00".
    if (remaining <= UtcTime::duration::zero()) return "";
    auto left = floor<minutes>(remaining);
    // std::chrono::hours is written in full because the variable being declared hides the short
    // name.
    int hours = static_cast<int>(floor<std::chrono::hours>(left).count() % 24);
    int mins = static_cast<int>((left % std::chrono::hours(1)).count());
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", hours, mins);
    return buffer;
}

// ---- the countdown ------------------------------------------------------------------

void DailyRewardSingleton::Start() { timerCoroutine = StartCoroutine(StartTimer()); }

// Writes the text before the first wait, so a fresh start shows at once. The stored time is read
// again on each turn, and the text can lag by up to a minute.
Routine DailyRewardSingleton::StartTimer() {
    while (true) {
        auto rewardTime = StoredRewardTime();
        if (timerText) timerText->text = rewardTime ? CountdownText(*rewardTime, Time::LocalNow()) : "";
        co_await WaitForSecondsRealtime{60};
    }
}

void DailyRewardSingleton::RestartTimer() {
    // Without the stop, two routines would go on writing the same text.
    StopCoroutine(timerCoroutine);
    timerCoroutine = StartCoroutine(StartTimer());
}

// ---- the window ---------------------------------------------------------------------

bool DailyRewardSingleton::CheckForReward() {
    if (auto rewardTime = StoredRewardTime()) {
        // A reward is due from the very second stored: a difference of zero no longer returns
        // here.
        if (*rewardTime - Time::LocalNow() > UtcTime::duration::zero()) return false;
        Debug::Log("New Reward!");
        dayNo = EncryptedPrefs::GetInt("dayNo", 0);
    } else {
        dayNo = 1;
    }
    ShowReward();
    return true;
}

void DailyRewardSingleton::CheckReward() { CheckForReward(); }

void DailyRewardSingleton::ShowReward() {
    auto texts = AmountTexts();
    auto tiles = Tiles();
    // All tiles are restored first, because an earlier showing may have left the later days blank
    // and faded.
    for (size_t i = 0; i < 7; ++i) {
        if (texts[i]) texts[i]->text = AmountText(kRewards[i]);
        if (tiles[i]) tiles[i]->color = Color::White();
    }
    if (InStreak(dayNo)) {
        // On day 3 this takes kRewards[2], and the loop below starts at index 3, which is day 4.
        rewardAmount = kRewards[static_cast<size_t>(dayNo - 1)];
        // Days after today stay blank and faded.
        for (size_t i = static_cast<size_t>(dayNo); i < 7; ++i) {
            if (texts[i]) texts[i]->text.clear();
            if (tiles[i]) tiles[i]->color = Color{1, 1, 1, 0.5f};
        }
    }
    if (adButton) adButton->SetActive(AdsSingleton::_instance && AdsSingleton::_instance->CanShowRewardedAd());
    if (dailyAnimator) dailyAnimator->SetTrigger("Show");
    if (confettiObj) confettiObj->SetActive(true);
    // Opens a new offer, good for one doubling and one taking.
    offered_ = true;
    doubled_ = false;
}

void DailyRewardSingleton::ShowAdForDouble() {
    // Hidden before the video starts, so the button cannot ask for a second one. The amount
    // changes only in DoubleReward.
    if (adButton) adButton->SetActive(false);
    if (AdsSingleton::_instance) AdsSingleton::_instance->ShowRewardedAdForDoubleReward();
}

void DailyRewardSingleton::DoubleReward() {
    // A video finishing after the window closed, or a second one, must not add money.
    if (!offered_ || doubled_) {
        Debug::LogWarning(offered_ ? "DoubleReward: this reward is already doubled"
                                   : "DoubleReward: no reward on offer");
        return;
    }
    doubled_ = true;
    // Nothing is stored yet: TakeReward books the raised amount, so 500 becomes 1000 in the window
    // first and in the totals later.
    rewardAmount *= 2;
    if (InStreak(dayNo)) {
        if (Text* text = AmountTexts()[static_cast<size_t>(dayNo - 1)]) text->text = AmountText(rewardAmount);
    }
}

void DailyRewardSingleton::TakeReward() {
    if (!offered_) {
        Debug::LogWarning("TakeReward: no reward on offer");
        return;
    }
    // Cleared before anything is booked, so a second call for the same offer pays nothing.
    offered_ = false;
    UtcTime now = Time::LocalNow();

    // The stored day is that of the next reward: late by two whole days, the streak starts over.
    if (!EncryptedPrefs::HasKey("dayNo")) {
        // With no day stored, the reward being taken counts as day 1 and the next one is day 2.
        EncryptedPrefs::SetInt("dayNo", 2);
        EncryptedPrefs::Save();
    } else if (auto last = StoredRewardTime()) {
        Debug::Log("LastDay: " + FormatLocalTime(*last));
        Debug::Log("CurrDay: " + FormatLocalTime(now));
        // Due on Monday at 10:00 and taken on Wednesday at 09:59, it is 1 day late and the streak
        // holds; from 10:00 on it is 2.
        auto late = duration_cast<days>(now - *last).count();  // toward zero
        int next = EncryptedPrefs::GetInt("dayNo") + 1;
        // A stored 3 becomes 4, and 7 wraps to 1 by way of 8. Lateness changes only the coming
        // day: rewardAmount was settled when the window was shown.
        EncryptedPrefs::SetInt("dayNo", late < 2 ? (next == 8 ? 1 : next) : 1);
        EncryptedPrefs::Save();
    }

    UtcTime next = now + days(1);
    Debug::Log("Reward will be received at: " + FormatLocalTime(next));
    Debug::Log("Notification will be received at: " + OneSignalInit::UniversalFullText(Time::UtcNow() + days(1)));
    // Written after the lateness has been worked out, since it replaces the time that was measured
    // from. The format drops fractions of a second.
    EncryptedPrefs::SetString("rewardTime", FormatLocalTime(next));

    // The same amount goes into both totals; the value returned for "newHighscore" is the one
    // passed to the bank check and the leaderboard.
    int64_t bank = Money::AddToTotal("newHighscore", rewardAmount, "0");
    Money::AddToTotal("newPlayerMoney", rewardAmount, "0");
    EncryptedPrefs::Save();

    if (GameStats::_instance) GameStats::_instance->CheckBank(bank);
    if (LeaderboardsGP::_instance) LeaderboardsGP::_instance->OnAddScoreToLeaderBorad(bank);
    if (menuUiScript) menuUiScript->ShowHighscore();

    if (dailyAnimator) dailyAnimator->SetTrigger("Hide");
    if (confettiObj) confettiObj->SetActive(false);

    if (ProducerSingleton::_instance) ProducerSingleton::_instance->StartCheck();
    // Has to follow the storing of rewardTime: the new routine reads it at once, and the countdown
    // would otherwise start from the old time.
    RestartTimer();
    if (OneSignalInit::_instance) OneSignalInit::_instance->SetBonusReminder();
}
