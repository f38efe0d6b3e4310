/*
 * Drives the ad controller against a scripted ad backend and checks which ads it loads, which it
 * shows and what the player gets for them. A test starts the controller in a simulated world, sets
 * which kinds of ad are available, asks for a show and then ends that ad with a chosen outcome,
 * since no ad ends by itself. Results are read from the controller's purpose flags, the stored
 * attempts and the components of a small scene. Reading the backend's record of loads or shows
 * also empties it, so such a call with its result dropped clears the events of earlier steps.
 */
#include "services/AdsSingleton.h"

#include <gtest/gtest.h>

#include "menu/MainMenu.h"
#include "menu/MenuUI.h"
#include "platform/ads/AdsFake.h"
#include "platform/ads/AdsFakeConsole.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/headless/ConsoleExtensions.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameLogic.h"
#include "quiz/GameUI.h"
#include "support/TestWorld.h"

// Stands in for the daily reward window, which doubles its amount on request.
class DoubleRewardProbe : public Component {
public:
    // A count and not a flag, so that a reward paid twice shows up.
    int doubled = 0;
    void DoubleReward() { ++doubled; }
};
VANTARO_COMPONENT(DoubleRewardProbe) { t.Op("DoubleReward", &DoubleRewardProbe::DoubleReward); }

namespace {
using Strings = std::vector<std::string>;
using Extras = std::vector<std::pair<std::string, std::string>>;

class AdsSingletonTest : public ::testing::Test {
protected:
    // The language selects the set of ad ids when the controller starts, so it has to be written
    // before a test creates one.
    void SetUp() override {
        fake = &AdsFake::Install();
        PlayerPrefs::SetString("language", "EN");
    }
    // The networks and the host are set through static calls and would otherwise carry over from
    // one test into the next.
    void TearDown() override {
        AdNetworks::Install(nullptr, nullptr);
        Application::SetHost(nullptr);
    }

    // The controller after its start: banner now, the videos and interstitial requested.
    AdsSingleton* StartAds() {
        ads = tw.Make("Ads")->AddComponent<AdsSingleton>();
        reward = tw.Make("DailyReward")->AddComponent<DoubleRewardProbe>();
        ads->rewardSingleton = reward;
        // The banner is requested within the first frame, the rewarded video and the interstitial
        // only after a delay that 1.1 simulated seconds cover. The reward component is attached
        // before time moves, so it is in place when the controller first runs.
        tw.Seconds(1.1);
        return ads;
    }

    // The round controller, the game screen and the menu presenter of the scene.
    void MakeScene() {
        // Builds only the parts that the rewards touch. Tests call it before StartAds, so these
        // objects exist by the time the controller starts.
        logic = tw.Make("Logic")->AddComponent<GameLogic>();
        ui = tw.Make("GameUI")->AddComponent<GameUI>();
        ui->continueGameAdAnimator = tw.Make("ContinueAd")->AddComponent<Animator>();
        menu = tw.Make("Menu")->AddComponent<MenuUI>();
        menu->challengeLifesText = tw.Make("Lifes")->AddComponent<Text>();
    }

    // The default of -1 tells a missing entry from a stored zero.
    static int Attempts() { return EncryptedPrefs::GetInt(MainMenu::AttemptsKey(), -1); }

    TestWorld tw;
    AdsFake* fake = nullptr;
    AdsSingleton* ads = nullptr;
    DoubleRewardProbe* reward = nullptr;
    GameLogic* logic = nullptr;
    GameUI* ui = nullptr;
    MenuUI* menu = nullptr;
};

TEST_F(AdsSingletonTest, StartingLoadsEveryAdWithTheEditionsIdsAndConsent) {
    struct Case {
        int accepted;  // -1: never asked
        bool npa;
    };
    // Only the answer 2 drops the "npa" extra; 1 and no answer at all both send it. The case
    // without an answer has to run first, because it relies on the entry not having been written
    // yet.
    for (Case c : {Case{-1, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.accepted);
        if (c.accepted >= 0) PlayerPrefs::SetInt("acceptedGDRP", c.accepted);
        // Each case gets a world and a backend of its own, so the controller goes through its
        // whole start again with the new setting.
        TestWorld world;
        fake = &AdsFake::Install();
        world.Make("Ads")->AddComponent<AdsSingleton>();
        world.Frames(1);
        auto loads = fake->TakeLoads();
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].kind, "banner");
        world.Seconds(1.1);
        auto later = fake->TakeLoads();
        ASSERT_EQ(later.size(), 2u);
        EXPECT_EQ(later[0].kind, "rewarded");
        EXPECT_EQ(later[1].kind, "interstitial");
        // Joins the banner to the two later loads, so that ids and extras are checked on all
        // three.
        loads.insert(loads.end(), later.begin(), later.end());
        for (auto& l : loads) {
            EXPECT_FALSE(l.adUnitId.empty()) << l.kind;
            Extras expected;
            if (c.npa) expected.emplace_back("npa", "1");
            EXPECT_EQ(l.extras, expected) << l.kind;
        }
        EXPECT_EQ(world.Logged("REQUESTING BANNER!", LogLevel::Info), !c.npa);
        EXPECT_FALSE(fake->appId().empty());
        EXPECT_EQ(fake->gameId().size(), 7u);
    }
}

TEST_F(AdsSingletonTest, AnUnknownEditionLeavesEveryIdEmpty) {
    // Replaces the EN from SetUp, and does so before the controller reads it.
    PlayerPrefs::SetString("language", "XX");
    StartAds();
    EXPECT_EQ(ads->admobAppId, "");
    EXPECT_EQ(ads->admobRewardVideorId, "");
    EXPECT_EQ(ads->videoAdsGameId, "");
    EXPECT_EQ(fake->TakeLoads().size(), 3u);  // still asked, with empty ids
}

TEST_F(AdsSingletonTest, SomeDeviceModelsNeverGetABanner) {
    struct Case {
        const char* model;
        bool banner;
    };
    // "Redmi 5" is the beginning of a model without banners, and "Pixel 5 Plus" shares its ending.
    // Both still get one, so neither part alone may block a device.
    for (Case c : {Case{"Redmi 5 Plus", false}, Case{"Redmi Note 5A", false}, Case{"Redmi 5", true},
                   Case{"Pixel 5 Plus", true}}) {
        // The model has to be set before the controller starts, because the banner is decided in
        // the first frame.
        auto& app = ApplicationFake::Install();
        app.SetDeviceModel(c.model);
        TestWorld world;
        fake = &AdsFake::Install();
        world.Make("Ads")->AddComponent<AdsSingleton>();
        world.Frames(1);
        EXPECT_EQ(fake->TakeShown(), c.banner ? Strings{"banner"} : Strings{}) << c.model;
    }
}

TEST_F(AdsSingletonTest, EachPurposeGetsItsOwnRewardFromAFinishedVideo) {
    MakeScene();
    StartAds();
    fake->SetFill(AdKind::Rewarded, true);
    // Drops the banner shown at the start, so the list at the end holds rewarded videos only.
    fake->TakeShown();

    ads->ShowRewardedAdForDoubleReward();
    // The flag is set when the video opens and says what finishing it will pay; it is cleared once
    // the video has ended.
    ASSERT_TRUE(ads->forReward);
    fake->Finish(AdOutcome::Finish);
    EXPECT_EQ(reward->doubled, 1);
    EXPECT_FALSE(ads->forReward);

    // A day without an attempts entry still has the menu's two: the video makes it three.
    ads->ShowRewardedAdForAttempt();
    fake->Finish(AdOutcome::Finish);
    EXPECT_EQ(Attempts(), 3);
    EXPECT_EQ(menu->challengeLifesText->text, "3");
    // The entry now exists and holds 3, so the next video counts on from it: 3 + 1 = 4.
    ads->ShowRewardedAdForAttempt();
    fake->Finish(AdOutcome::Finish);
    EXPECT_EQ(Attempts(), 4);

    ads->ShowRewardedAdToContinueGame();
    // The offer is hidden as soon as the video opens, while the permission to continue comes only
    // once it has finished.
    EXPECT_EQ(ui->continueGameAdAnimator->TakeReceivedTriggers(), Strings{"Hide"});
    fake->Finish(AdOutcome::Finish);
    EXPECT_TRUE(logic->shouldContinueGame);
    EXPECT_FALSE(ads->forContinueGame);

    // Still 1 after three more finished videos, so none of them was also paid as a double reward.
    EXPECT_EQ(reward->doubled, 1);
    EXPECT_EQ(fake->TakeShown(), (Strings{"rewarded", "rewarded", "rewarded", "rewarded"}));
}

TEST_F(AdsSingletonTest, AVideoEndedWithoutRewardLeavesNoPurposeForTheNextOne) {
    MakeScene();
    StartAds();
    fake->SetFill(AdKind::Rewarded, true);

    // The main network's video closed early, then the second network's skipped and failed.
    ads->ShowRewardedAdToContinueGame();
    fake->Finish(AdOutcome::Skip);
    EXPECT_FALSE(ads->forContinueGame);
    // With the main network empty and the second one filled, the next two shows go to the second
    // network, whose skip and failure are reported separately.
    fake->SetFill(AdKind::Rewarded, false);
    fake->SetFill(AdKind::RewardedVideo, true);
    ads->ShowRewardedAdForDoubleReward();
    fake->Finish(AdOutcome::Skip);
    EXPECT_TRUE(tw.Logged("The ad was skipped before reaching the end.", LogLevel::Info));
    ads->ShowRewardedAdToContinueGame();
    fake->Finish(AdOutcome::Fail);
    EXPECT_TRUE(tw.Logged("The ad failed to be shown.", LogLevel::Error));
    EXPECT_FALSE(ads->forContinueGame || ads->forReward || ads->forAttempt);

    // A later finished video serves only its own purpose.
    ads->ShowRewardedAdForAttempt();
    fake->Finish(AdOutcome::Finish);
    EXPECT_TRUE(tw.Logged("The ad was successfully shown.", LogLevel::Info));
    EXPECT_EQ(Attempts(), 3);
    // A show without a purpose pays nothing even when it finishes. A flag left over from the
    // earlier videos would show here as a doubled reward, a continued game or a fourth attempt.
    ads->ShowRewardedAd();
    fake->Finish(AdOutcome::Finish);
    EXPECT_EQ(reward->doubled, 0);
    EXPECT_FALSE(logic->shouldContinueGame);
    EXPECT_EQ(Attempts(), 3);
}

TEST_F(AdsSingletonTest, TheSecondNetworkStandsInAndRewardsOnlyAFinishedShow) {
    StartAds();
    EXPECT_FALSE(ads->CanShowRewardedAd());
    // A purpose kept after a show that never opened would be paid by the next video, whatever that
    // one was for.
    ads->ShowRewardedAdForDoubleReward();  // nothing to show: no purpose either
    EXPECT_FALSE(ads->forReward);
    EXPECT_EQ(fake->TakeShown(), Strings{"banner"});

    fake->SetFill(AdKind::RewardedVideo, true);
    EXPECT_TRUE(ads->CanShowRewardedAd());
    ads->ShowRewardedAdForDoubleReward();
    EXPECT_EQ(fake->TakeShown(), Strings{"rewardedVideo"});
    // Opening the video pays nothing yet; the reward waits for the finish.
    EXPECT_EQ(reward->doubled, 0);
    fake->Finish(AdOutcome::Finish);
    EXPECT_EQ(reward->doubled, 1);

    // The main network comes first once it has a video.
    fake->SetFill(AdKind::Rewarded, true);
    ads->ShowRewardedAd();
    EXPECT_EQ(fake->TakeShown(), Strings{"rewarded"});
}

TEST_F(AdsSingletonTest, AClosedVideoIsLoadedAgain) {
    StartAds();
    fake->SetFill(AdKind::Rewarded, true);
    fake->TakeLoads();
    ads->ShowRewardedAd();
    // A video on screen is used up and cannot be offered again, although the backend still has
    // fill. Closing it triggers a new load, after which one is available once more, even though
    // this one was skipped.
    EXPECT_FALSE(ads->CanShowRewardedAd());
    fake->Finish(AdOutcome::Skip);
    auto loads = fake->TakeLoads();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].kind, "rewarded");
    EXPECT_EQ(loads[0].adUnitId, ads->admobRewardVideorId);
    EXPECT_TRUE(ads->CanShowRewardedAd());
}

TEST_F(AdsSingletonTest, InterstitialsFallBackToTheVideoPlacementAndAreReplacedAfterClosing) {
    StartAds();
    fake->TakeShown();
    // Neither an interstitial nor a video has fill, so the call does nothing.
    ads->ShowInterstatial();
    EXPECT_TRUE(fake->TakeShown().empty());

    fake->SetFill(AdKind::Video, true);
    ads->ShowInterstatial();
    EXPECT_EQ(fake->TakeShown(), Strings{"video"});
    fake->Finish(AdOutcome::Finish);

    fake->SetFill(AdKind::Interstitial, true);
    // Moves the simulated clock on, so the time stamp checked below has to come from this show and
    // not from the start.
    tw.Seconds(90);
    fake->TakeLoads();
    ads->ShowInterstatial();
    EXPECT_EQ(fake->TakeShown(), Strings{"interstitial"});
    EXPECT_EQ(ads->lastInterstitalTime, Time::LocalNow());
    fake->Finish(AdOutcome::Finish);
    auto loads = fake->TakeLoads();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].kind, "interstitial");
    // Shown again at once although the last one was just recorded: the call itself keeps no
    // interval, so a caller that wants one has to ask TimeToShowInterstitial first.
    ads->ShowInterstatial();
    EXPECT_EQ(fake->TakeShown(), Strings{"interstitial"});
}

TEST_F(AdsSingletonTest, TheInterstitialClockReadsOnlyTheMinutesPart) {
    StartAds();
    struct Case {
        int minutesAgo;
        bool due;
    };
    // From two minutes on it is due, but whole hours are dropped: 61 minutes is 1 h 1 min and
    // reads as 1, not due, while 62 reads as 2 and is due again.
    for (Case c : {Case{1, false}, Case{2, true}, Case{59, true}, Case{61, false}, Case{62, true}}) {
        ads->lastInterstitalTime = Time::LocalNow() - std::chrono::minutes(c.minutesAgo);
        EXPECT_EQ(ads->TimeToShowInterstitial(), c.due) << c.minutesAgo;
    }
    // The field is still 62 minutes back, where an interstitial is due, so the answer for videos
    // is a separate one.
    EXPECT_FALSE(ads->TimeToShowVideo());
}

TEST_F(AdsSingletonTest, TheConsoleScriptsFillOutcomesAndReadsWhatWasShown) {
    StartAds();
    // Registers the "ads" handler, so it has to come before the lookup.
    AddAdsFakeConsole();
    const ConsoleHandler* console = ConsoleExtensions::Fake("ads");
    ASSERT_NE(console, nullptr);
    auto run = [&](const Strings& args) { return (*console)(args); };
    EXPECT_EQ(run({"shown"}).value, nlohmann::ordered_json(Strings{"banner"}));
    EXPECT_FALSE(run({"finish"}).ok);  // nothing showing
    // A fill other than on or off is refused.
    EXPECT_FALSE(run({"rewarded", "maybe"}).ok);

    EXPECT_TRUE(run({"rewarded", "on"}).ok);
    ads->ShowRewardedAdForAttempt();
    EXPECT_TRUE(run({"finish"}).ok);
    EXPECT_EQ(Attempts(), 3);
    EXPECT_TRUE(run({"rewarded", "off"}).ok);
    EXPECT_FALSE(ads->CanShowRewardedAd());
    EXPECT_TRUE(run({"rewardedVideo", "on"}).ok);
    ads->ShowRewardedAd();
    EXPECT_TRUE(run({"skip"}).ok);
    // The banner is missing here because the first "shown" already took it: reading through the
    // console empties the record as well.
    EXPECT_EQ(run({"shown"}).value, nlohmann::ordered_json(Strings{"rewarded", "rewardedVideo"}));
}

}  // namespace
