/*
 * Checks when the prompt to rate the game appears and what its buttons do. The first check stores
 * the launch day and two countdowns, and later checks show the prompt once a countdown has run out
 * or enough time has passed. The buttons close it for a day or for good, and rating also opens a
 * store page. ProducerSingleton lowers the uses on resume and, at the start, decides between this
 * prompt and the daily reward.
 */
#include "progress/RateSingleton.h"

#include <gtest/gtest.h>

#include "menu/Localisation.h"
#include "platform/ads/AdsFake.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Registry.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "progress/ProducerSingleton.h"
#include "services/AdsSingleton.h"
#include "support/TestWorld.h"

// Stands in for the daily reward window: opens when a reward is due.
class RewardCheckProbe : public Component {
public:
    bool due = false;
    int checks = 0;
    bool CheckForReward() {
        ++checks;
        return due;
    }
};
// Registers the method under its name, the way the producer reaches a reward component whose
// concrete type it does not know. The checks counter then shows whether it was asked at all.
VANTARO_COMPONENT(RewardCheckProbe) { t.Op("CheckForReward", &RewardCheckProbe::CheckForReward); }

namespace {
using Strings = std::vector<std::string>;

class RateSingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = &ApplicationFake::Install();
        ads = &AdsFake::Install();
        rate = tw.Make("Rate")->AddComponent<RateSingleton>();
        rate->rateUsAnimator = tw.Make("RateWindow")->AddComponent<Animator>();
    }
    // Both fakes are process-wide and must not stay installed for the next test.
    void TearDown() override {
        AdNetworks::Install(nullptr, nullptr);
        Application::SetHost(nullptr);
    }
    // Reading also clears the triggers, so each assertion covers only the steps since the last
    // one.
    Strings Triggers() { return rate->rateUsAnimator->TakeReceivedTriggers(); }

    TestWorld tw{1, "2026-12-23T10:00:00Z"};
    ApplicationFake* app = nullptr;
    AdsFake* ads = nullptr;
    RateSingleton* rate = nullptr;
};

// One significant event is enough to use up its countdown of 1, even with all 5 uses left. Showing
// the prompt does not settle it, so the next check shows it again.
TEST_F(RateSingletonTest, TheFirstCheckOnlyStartsCountingAndAWonGameMakesThePromptDue) {
    rate->CheckToShowRateWindow();
    EXPECT_TRUE(Triggers().empty());
    EXPECT_EQ(PlayerPrefs::GetString("launchDay"), "2026-12-23T10:00:00.0000000Z");
    EXPECT_EQ(PlayerPrefs::GetInt("usesTillShow"), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("significantEventsTillShow"), 1);
    rate->CheckToShowRateWindow();
    EXPECT_TRUE(Triggers().empty());

    rate->SignificantEventsHappened(1);
    EXPECT_EQ(PlayerPrefs::GetInt("significantEventsTillShow"), 0);
    rate->CheckToShowRateWindow();
    EXPECT_EQ(Triggers(), Strings{"Show"});
    rate->CheckToShowRateWindow();
    EXPECT_EQ(Triggers(), Strings{"Show"}) << "due until a button is pressed";
}

// The event countdown is already used up, yet the reminder holds the prompt back: after 23 h 59
// min it stays hidden, after 24 h 1 min it appears.
TEST_F(RateSingletonTest, ARemindedPromptWaitsMoreThanADayWhateverTheCounters) {
    rate->CheckToShowRateWindow();
    rate->SignificantEventsHappened(3);
    rate->ShowLaterRateUs();
    EXPECT_EQ(Triggers(), Strings{"Hide"});
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-24T09:59:00Z"));
    rate->CheckToShowRateWindow();
    EXPECT_TRUE(Triggers().empty());
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-24T10:01:00Z"));
    rate->CheckToShowRateWindow();
    EXPECT_EQ(Triggers(), Strings{"Show"});
}

TEST_F(RateSingletonTest, RatingOpensTheEditionsStorePageAndEndsThePrompt) {
    PlayerPrefs::SetString("language", "TR");
    rate->CheckToShowRateWindow();
    rate->SignificantEventsHappened(1);
    rate->RateUs();
    EXPECT_EQ(app->Opened(), Strings{"market://details?id=com.tellami.vantaro.tr"});
    EXPECT_EQ(Triggers(), Strings{"Hide"});
    rate->CheckToShowRateWindow();
    EXPECT_TRUE(Triggers().empty());
}

// The stored language is outside input: anything but an edition code opens the build's
// edition's page, never an address made from the stored text.
TEST_F(RateSingletonTest, RatingOpensOnlyAnEditionsStorePage) {
    // Codes are matched exactly, upper case included, so "tr" falls back to the build's page just
    // as an empty text does.
    const std::string build = Localisation::StorePage(Localisation::BuildEditionCode());
    const std::pair<const char*, std::string> cases[] = {
        {"GR", "market://details?id=com.tellami.vantaro.gr"},
        {"EN?id=com.evil", build},
        {"tr", build},
        {"", build},
        {"../TR", build},
    };
    for (const auto& [stored, page] : cases) {
        SCOPED_TRACE(stored);
        PlayerPrefs::SetString("language", stored);
        rate->RateUs();
        EXPECT_EQ(app->Opened(), Strings{page});
    }
}

// The reward is asked only if a video can be shown, and when its window opens the prompt waits.
// With no video, or with no reward due, the prompt gets its turn.
TEST_F(RateSingletonTest, TheStartCheckOffersTheRewardFirstAndOnlyWithAVideo) {
    auto* producer = tw.Make("Producer")->AddComponent<ProducerSingleton>();
    auto* reward = tw.Make("Reward")->AddComponent<RewardCheckProbe>();
    producer->dailyRewardSingleton = reward;
    tw.Make("Ads")->AddComponent<AdsSingleton>();
    rate->CheckToShowRateWindow();
    rate->SignificantEventsHappened(1);
    reward->due = true;

    tw.Seconds(2.1);  // the scene's own check, 2 s after the start
    EXPECT_EQ(reward->checks, 0) << "no video: no reward window";
    EXPECT_EQ(Triggers(), Strings{"Show"});

    ads->SetFill(AdKind::RewardedVideo, true);
    producer->StartCheck();
    EXPECT_EQ(reward->checks, 1);
    EXPECT_TRUE(Triggers().empty());
    reward->due = false;
    producer->StartCheck();
    EXPECT_EQ(Triggers(), Strings{"Show"});
}

// An unreadable day starts the count afresh. The planted -3 would otherwise make the prompt due;
// it is overwritten with 5 instead.
TEST_F(RateSingletonTest, AnUnreadableLaunchDayCountsAsTheFirstCheck) {
    PlayerPrefs::SetString("launchDay", "23.12.2026 10:00");
    PlayerPrefs::SetInt("usesTillShow", -3);
    rate->CheckToShowRateWindow();
    EXPECT_TRUE(Triggers().empty());
    EXPECT_TRUE(tw.Logged("launchDay", LogLevel::Warning));
    EXPECT_EQ(PlayerPrefs::GetString("launchDay"), "2026-12-23T10:00:00.0000000Z");
    EXPECT_EQ(PlayerPrefs::GetInt("usesTillShow"), 5);
}

// Time alone can make the prompt due, with no use or event counted, but the limit is strict: 48
// hours is not enough, one second more is.
TEST_F(RateSingletonTest, ThePromptIsDueOnceMoreThanTwoDaysHavePassed) {
    rate->CheckToShowRateWindow();
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-25T10:00:00Z"));
    rate->CheckToShowRateWindow();
    EXPECT_TRUE(Triggers().empty()) << "exactly 48 hours";
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-25T10:00:01Z"));
    rate->CheckToShowRateWindow();
    EXPECT_EQ(Triggers(), Strings{"Show"});
    rate->NeverShowRateUs();
    // Drops the triggers left by the button, so that the last assertion sees only the check.
    Triggers();
    rate->CheckToShowRateWindow();
    EXPECT_TRUE(Triggers().empty());
}

// Only a return to the game counts: five resumes take the uses from 5 to 0, and the pause after
// them changes nothing.
TEST_F(RateSingletonTest, ResumesLowerTheUsesLeft) {
    auto* producer = tw.Make("Producer")->AddComponent<ProducerSingleton>();
    rate->CheckToShowRateWindow();
    for (int i = 0; i < 5; ++i) producer->OnApplicationPause(false);
    producer->OnApplicationPause(true);
    EXPECT_EQ(PlayerPrefs::GetInt("usesTillShow"), 0);
    rate->CheckToShowRateWindow();
    EXPECT_EQ(Triggers(), Strings{"Show"});
}

}  // namespace
