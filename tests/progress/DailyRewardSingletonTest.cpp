/*
 * Drives a daily reward from check to payout against a clock the tests set by hand. A check
 * compares the stored due time with that clock and offers the day's amount, a finished video may
 * double it, and taking it pays the money and stores the next day and due time. That state sits in
 * the encrypted prefs under dayNo and rewardTime, so a test plants a situation by writing both
 * keys and moving the clock before the check. Once the reward is taken, further calls to take or
 * double it leave the bank alone until the next opening.
 */
#include "progress/DailyRewardSingleton.h"

#include <gtest/gtest.h>

#include "platform/ads/AdsFake.h"
#include "platform/engine/Animator.h"
#include "platform/engine/UI.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/push/PushFake.h"
#include "quiz/MoneyFormatter.h"
#include "services/AdsSingleton.h"
#include "services/OneSignalInit.h"
#include "support/TestWorld.h"

namespace {
using Strings = std::vector<std::string>;

class DailyRewardTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = &AdsFake::Install();
        push = &PushFake::Install();
        reward = tw.Make("Reward")->AddComponent<DailyRewardSingleton>();
        reward->dailyAnimator = tw.Make("Window")->AddComponent<Animator>();
        reward->confettiObj = tw.Make("Confetti");
        reward->adButton = tw.Make("Double");
        reward->timerText = tw.Make("Timer")->AddComponent<Text>();
        Text** texts[] = {&reward->rewardAmountText1, &reward->rewardAmountText2, &reward->rewardAmountText3,
                          &reward->rewardAmountText4, &reward->rewardAmountText5, &reward->rewardAmountText6,
                          &reward->rewardAmountText7};
        Image** tiles[] = {&reward->rewardImage1, &reward->rewardImage2, &reward->rewardImage3, &reward->rewardImage4,
                           &reward->rewardImage5, &reward->rewardImage6, &reward->rewardImage7};
        for (int i = 0; i < 7; ++i) {
            *texts[i] = tw.Make("Day" + std::to_string(i + 1))->AddComponent<Text>();
            *tiles[i] = (*texts[i])->gameObject->AddComponent<Image>();
        }
        ads = tw.Make("Ads")->AddComponent<AdsSingleton>();
        // Lets a finished rewarded video reach the reward: without this link the doubling test
        // would end its video with nothing to double.
        ads->rewardSingleton = reward;
        tw.Make("Push")->AddComponent<OneSignalInit>();
        tw.Seconds(1.1);
        fake->SetFill(AdKind::Rewarded, true);
        // Set last, because tw.Seconds above moves the same clock. The half second matters: the
        // due time is stored in whole seconds, so a reward taken now is due in 23:59:59.5 and the
        // countdown reads 23:59.
        At("2026-12-23T12:00:00.500Z");
    }
    // The fakes are installed for the whole process, so they are taken out here before the next
    // test installs its own.
    void TearDown() override {
        AdNetworks::Install(nullptr, nullptr);
        PushService::Install(nullptr);
    }

    // The text must be a valid ISO time, since the parse result is dereferenced unchecked.
    void At(const std::string& utc) { tw->clock.SetUtcNow(*ParseIsoUtc(utc)); }
    Text* DayText(int day) {
        Text* texts[] = {reward->rewardAmountText1, reward->rewardAmountText2, reward->rewardAmountText3,
                         reward->rewardAmountText4, reward->rewardAmountText5, reward->rewardAmountText6,
                         reward->rewardAmountText7};
        return texts[day - 1];
    }
    // Opens the window when due and takes the reward; the amount that was offered.
    int TakeIfDue() {
        // Zero stands for "not due". No expected amount is zero, so a reward that fails to come
        // due fails the comparison in the caller.
        if (!reward->CheckForReward()) return 0;
        int amount = reward->rewardAmount;
        reward->TakeReward();
        return amount;
    }
    // The bank and the wallet are separate stored totals that a reward raises by the same amount;
    // a missing key reads as 0.
    static int64_t Bank() { return Money::ReadTotal("newHighscore", "0"); }
    static int64_t Wallet() { return Money::ReadTotal("newPlayerMoney", "0"); }

    TestWorld tw;
    AdsFake* fake = nullptr;
    PushFake* push = nullptr;
    DailyRewardSingleton* reward = nullptr;
    AdsSingleton* ads = nullptr;
};

TEST_F(DailyRewardTest, TheFirstRewardIsDayOneAndTakingItBooksItAndCountsDownToTheNext) {
    // Nothing has been stored yet, so there is no due time to count down to.
    EXPECT_EQ(reward->timerText->text, "");
    ASSERT_TRUE(reward->CheckForReward());
    EXPECT_EQ(reward->dailyAnimator->TakeReceivedTriggers(), Strings{"Show"});
    EXPECT_TRUE(reward->confettiObj->activeSelf());
    EXPECT_TRUE(reward->adButton->activeSelf());
    EXPECT_EQ(DayText(1)->text, "+ " + MoneyFormatter::GetMoneyString(500));
    EXPECT_EQ(DayText(2)->text, "");
    // Tiles of other days are dimmed to half opacity; the offered day stays opaque.
    EXPECT_FLOAT_EQ(reward->rewardImage2->color.a, 0.5f);
    EXPECT_FLOAT_EQ(reward->rewardImage1->color.a, 1.0f);

    reward->TakeReward();
    EXPECT_EQ(Bank(), 500);
    EXPECT_EQ(Wallet(), 500);
    EXPECT_EQ(EncryptedPrefs::GetInt("dayNo"), 2);
    EXPECT_EQ(EncryptedPrefs::GetString("rewardTime"), "2026-12-24T12:00:00");
    EXPECT_EQ(reward->timerText->text, "23:59");
    EXPECT_EQ(reward->dailyAnimator->TakeReceivedTriggers(), Strings{"Hide"});
    EXPECT_FALSE(reward->confettiObj->activeSelf());
    ASSERT_EQ(push->requests().size(), 1u) << "the bonus reminder";
    EXPECT_EQ(push->requests()[0]["send_after"], "Thursday, 24 December 2026 12:00:00");

    reward->TakeReward();  // a double tap
    EXPECT_EQ(Bank(), 500);
    EXPECT_FALSE(reward->CheckForReward()) << "not due for another day";
}

// Steps of 27 hours put each later reward 3 hours past its due time, well inside the allowed
// lateness. The eighth pass expects 500 again, so the streak wraps from day seven to day one.
TEST_F(DailyRewardTest, AWeekOnTimeWalksTheStreakAndDayOneFollowsDaySeven) {
    const int expected[] = {500, 1000, 2000, 3000, 100000, 400000, 1500000, 500};
    int64_t total = 0;
    At("2026-12-23T09:00:00Z");
    for (int day = 0; day < 8; ++day) {
        // Each reward taken a few hours after it became due.
        At(FormatIsoUtc(*ParseIsoUtc("2026-12-23T09:00:00Z") + std::chrono::hours(27 * day)));
        int amount = TakeIfDue();
        EXPECT_EQ(amount, expected[day]) << "reward " << day + 1;
        total += amount;
    }
    EXPECT_EQ(Bank(), total);
    EXPECT_EQ(Wallet(), total);
}

// The stored day 4 pays its 3000 however late the player is; lateness only decides which day is
// stored next. At 47 hours past the due time the streak goes on to day 5, at exactly 48 hours it
// falls back to day 1.
TEST_F(DailyRewardTest, LatenessIsFeltOneRewardLater) {
    struct Case {
        std::chrono::minutes lateBy;
        int nextDay;
    };
    for (const Case& c : {Case{std::chrono::hours(47), 5}, Case{std::chrono::hours(48), 1}}) {
        EncryptedPrefs::SetInt("dayNo", 4);
        EncryptedPrefs::SetString("rewardTime", "2026-12-20T12:00:00");
        At(FormatIsoUtc(*ParseIsoUtc("2026-12-20T12:00:00Z") + c.lateBy));
        ASSERT_TRUE(reward->CheckForReward());
        EXPECT_EQ(reward->rewardAmount, 3000) << "the stored day is still offered";
        reward->TakeReward();
        EXPECT_EQ(EncryptedPrefs::GetInt("dayNo"), c.nextDay) << c.lateBy.count() << " min late";
    }
}

// With a zone of +180 minutes, 12:00 UTC is 15:00 local, and the due time is stored as that local
// time one day on, without a zone mark.
TEST_F(DailyRewardTest, TheStreakFollowsTheLocalClock) {
    tw->clock.setZoneOffsetMinutes(180);
    EXPECT_TRUE(reward->CheckForReward());
    reward->TakeReward();
    EXPECT_EQ(EncryptedPrefs::GetString("rewardTime"), "2026-12-24T15:00:00");
}

// Day 3 offers 2000 and the finished video makes it 4000. A repeated callback must not make it
// 8000, and one that arrives after the reward is taken must change neither the amount nor the
// bank.
TEST_F(DailyRewardTest, TheVideoDoublesOncePerOpening) {
    EncryptedPrefs::SetInt("dayNo", 3);
    EncryptedPrefs::SetString("rewardTime", "2026-12-23T08:00:00");
    ASSERT_TRUE(reward->CheckForReward());
    reward->ShowAdForDouble();
    EXPECT_FALSE(reward->adButton->activeSelf());
    ASSERT_TRUE(fake->Finish(AdOutcome::Finish));
    EXPECT_EQ(reward->rewardAmount, 4000);
    EXPECT_EQ(DayText(3)->text, "+ " + MoneyFormatter::GetMoneyString(4000));
    reward->DoubleReward();  // a second video or a replayed callback
    EXPECT_EQ(reward->rewardAmount, 4000);
    reward->TakeReward();
    EXPECT_EQ(Bank(), 4000);

    reward->DoubleReward();  // the window is closed
    EXPECT_EQ(reward->rewardAmount, 4000);
    EXPECT_EQ(Bank(), 4000);
}

// Day 0 matches no tile, so no amount is assigned and the planted 777 survives the check, while
// none of the seven texts is left blank.
TEST_F(DailyRewardTest, AStoredDayOutsideTheStreakShowsEveryDayAndKeepsTheLastAmount) {
    reward->rewardAmount = 777;
    EncryptedPrefs::SetInt("dayNo", 0);
    EncryptedPrefs::SetString("rewardTime", "2026-12-22T12:00:00");
    ASSERT_TRUE(reward->CheckForReward());
    EXPECT_EQ(reward->rewardAmount, 777);
    for (int day = 1; day <= 7; ++day) EXPECT_FALSE(DayText(day)->text.empty()) << day;
}

TEST_F(DailyRewardTest, ANoVideoOpeningHasNoDoubleButton) {
    fake->SetFill(AdKind::Rewarded, false);
    ASSERT_TRUE(reward->CheckForReward());
    EXPECT_FALSE(reward->adButton->activeSelf());
}

// Whole days are dropped, so 25 h 10 min reads 01:10, and seconds are cut rather than rounded, so
// 7 h 5 min 30 s reads 07:05. A time that is reached or past gives an empty text.
TEST_F(DailyRewardTest, TheCountdownShowsHoursAndMinutesWithoutDays) {
    auto now = *ParseIsoUtc("2026-12-23T12:00:00Z");
    using namespace std::chrono;
    EXPECT_EQ(DailyRewardSingleton::CountdownText(now + hours(25) + minutes(10), now), "01:10");
    EXPECT_EQ(DailyRewardSingleton::CountdownText(now + hours(7) + minutes(5) + seconds(30), now), "07:05");
    EXPECT_EQ(DailyRewardSingleton::CountdownText(now, now), "");
    EXPECT_EQ(DailyRewardSingleton::CountdownText(now - minutes(1), now), "");

    EncryptedPrefs::SetString("rewardTime", "2026-12-23T14:30:00");
    reward->RestartTimer();
    // From 12:00:00.5 to 14:30:00 is 2:29:59.5. After 60.5 seconds 2:28:59 is left, which shows as
    // 02:28.
    EXPECT_EQ(reward->timerText->text, "02:29");
    tw.Seconds(60.5);
    EXPECT_EQ(reward->timerText->text, "02:28") << "refreshed every minute";
}

// Only the exact form written by FormatLocalTime is read back. A zone mark, a fraction, 30
// February and hour 25 are all turned down instead of being adjusted.
TEST_F(DailyRewardTest, TheStoredTimeRoundTripsAndForeignTextsReadAsAbsent) {
    auto t = *ParseIsoUtc("2026-12-23T19:04:05Z");
    EXPECT_EQ(DailyRewardSingleton::FormatLocalTime(t), "2026-12-23T19:04:05");
    EXPECT_EQ(DailyRewardSingleton::ParseLocalTime("2026-12-23T19:04:05"), t);
    for (const char* bad : {"", "tomorrow", "23/12/2026 19:04:05", "2026-12-23T19:04:05Z", "2026-12-23T19:04:05.5",
                            "2026-02-30T10:00:00", "2026-12-23T25:00:00"})
        EXPECT_FALSE(DailyRewardSingleton::ParseLocalTime(bad)) << bad;

    EncryptedPrefs::SetInt("dayNo", 5);
    EncryptedPrefs::SetString("rewardTime", "12/24/2026 7:00:00 PM");
    EXPECT_TRUE(reward->CheckForReward()) << "an unreadable time is no time: a reward is due";
    // The offer falls back to day one although day 5 is stored. Taking it leaves the stored 5
    // alone and replaces the unreadable time with a readable one, so the next check can measure
    // lateness again.
    EXPECT_EQ(reward->dayNo, 1);
    EXPECT_TRUE(tw.Logged("rewardTime", LogLevel::Warning));
    reward->TakeReward();
    EXPECT_EQ(EncryptedPrefs::GetInt("dayNo"), 5) << "no last time to measure lateness by";
    EXPECT_EQ(EncryptedPrefs::GetString("rewardTime"), "2026-12-24T12:00:00");
}

}  // namespace
