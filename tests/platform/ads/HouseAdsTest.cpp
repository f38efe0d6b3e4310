/*
 * Plays the house ads inside a test world, from the load through the fill delay to the banner or
 * the full-screen ad and its closing. Ads are asked for through AdNetworks, time moves only when a
 * test advances the world, and the result is read from the HouseAds object, the objects under
 * "HouseAds" in the world and the events raised. Several tests also put a button in the scene to
 * see whether input gets past an ad.
 */
#include "platform/ads/HouseAds.h"

#include <gtest/gtest.h>

#include "platform/engine/Input.h"
#include "platform/engine/UI.h"
#include "support/TestWorld.h"

namespace {
using Strings = std::vector<std::string>;

// Installs house ads with default settings for each test. The tests let 1.1 s pass where they need
// a default load filled. TearDown removes the networks while the world is still there, since
// members are destroyed only after it.
class HouseAdsTest : public ::testing::Test {
protected:
    void SetUp() override { house = &HouseAds::Install({}); }
    void TearDown() override { AdNetworks::Install(nullptr, nullptr); }

    // A button of the scene that covers the whole canvas, as a menu would.
    Button* SceneButton() {
        // Anchors from 0,0 to 1,1 with no extra size stretch the button over the whole canvas, so
        // that TapCentre must hit it unless something lies above.
        GameObject* o = tw.Make("Scene");
        o->rect.anchorMin = {0, 0};
        o->rect.anchorMax = {1, 1};
        o->rect.sizeDelta = {0, 0};
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        b->AddListener([this] { ++sceneClicks; });
        tw.Wake(o);
        return b;
    }
    // The result tells whether the tap was taken by something that reacts to it; under an ad it is
    // expected to be false.
    bool TapCentre() { return tw->events().Tap(tw->canvasRect().center()); }
    GameObject* Close() { return tw->Find("HouseAds/FullScreen/Close"); }

    TestWorld tw;
    HouseAds* house = nullptr;
    int sceneClicks = 0;
};

TEST_F(HouseAdsTest, LoadsFillAfterTheDelayAndNeverAtFillRateZero) {
    for (double rate : {1.0, 0.0}) {
        SCOPED_TRACE(rate);
        // Replaces the install from SetUp, so house must be set again as well. The first value is
        // the delay in seconds and the second the share of loads that fill.
        house = &HouseAds::Install({1.0, rate, 7});
        auto interstitial = AdNetworks::Main().CreateInterstitial("unit-i");
        auto& rewarded = AdNetworks::Main().RewardedVideo();
        auto banner = AdNetworks::Main().CreateBanner("unit-b", AdSize::Banner(), AdPosition::Bottom);
        AdNetworks::Video().Initialize("game", false);
        interstitial->LoadAd(AdRequest().AddExtra("npa", "1"));
        rewarded.LoadAd({}, "unit-r");
        banner->LoadAd({});
        // 0.9 s is still short of the 1.0 s delay; the 0.2 s below bring it to 1.1 s.
        tw.Seconds(0.9);
        EXPECT_FALSE(interstitial->IsLoaded());
        EXPECT_FALSE(rewarded.IsLoaded());
        EXPECT_EQ(house->banner(), nullptr);
        tw.Seconds(0.2);
        bool fills = rate > 0;
        EXPECT_EQ(interstitial->IsLoaded(), fills);
        EXPECT_EQ(rewarded.IsLoaded(), fills);
        EXPECT_EQ(AdNetworks::Video().IsReady("rewardedVideo"), fills);
        EXPECT_EQ(house->banner() != nullptr, fills);
        std::vector<std::string> kinds;
        for (auto& l : house->TakeLoads()) kinds.push_back(l.network + ":" + l.kind + ":" + l.adUnitId);
        // Initialize loads both placements of the second network by itself, and it ran first, so
        // they lead the list. Loads are recorded in the order asked, whether or not they fill.
        EXPECT_EQ(kinds, (Strings{"video:video:video", "video:rewardedVideo:rewardedVideo", "main:interstitial:unit-i",
                                  "main:rewarded:unit-r", "main:banner:unit-b"}));
        // A failed show of the second network says so at once.
        if (!fills) {
            // Starts as Finished, so the check below fails if the callback has not run by the time
            // Show returns.
            ShowResult result = ShowResult::Finished;
            AdNetworks::Video().Show("rewardedVideo", [&](ShowResult r) { result = r; });
            EXPECT_EQ(result, ShowResult::Failed);
        }
    }
}

TEST_F(HouseAdsTest, FillDrawsLeaveTheGamesRandomAlone) {
    // With no delay, one frame is enough to settle each load.
    house = &HouseAds::Install({0.0, 0.5, 3});
    // The first draw of a separate world is the reference. If the fills took numbers from the
    // game's generator, the first draw of tw after 40 loads would differ.
    int before = TestWorld(1).world().random.Range(0, 1 << 30);
    auto interstitial = AdNetworks::Main().CreateInterstitial("unit");
    int filled = 0;
    for (int i = 0; i < 40; ++i) {
        interstitial->LoadAd({});
        tw.Frames(1);
        filled += interstitial->IsLoaded();
    }
    // Half of 40 loads is 20; the wide bounds only rule out a backend that fills nearly none or
    // nearly all.
    EXPECT_GT(filled, 5);
    EXPECT_LT(filled, 35);
    EXPECT_EQ(tw->random.Range(0, 1 << 30), before);
}

TEST_F(HouseAdsTest, AVideoRewardsOnlyWhenWatchedToTheEnd) {
    auto& video = AdNetworks::Main().RewardedVideo();
    Strings events;
    video.onAdOpening = [&] { events.push_back("opening"); };
    video.onAdRewarded = [&] { events.push_back("rewarded"); };
    video.onAdClosed = [&] { events.push_back("closed"); };
    for (bool watch : {true, false}) {
        video.LoadAd({}, "unit");
        tw.Seconds(1.1);
        ASSERT_TRUE(video.IsLoaded());
        video.Show();
        EXPECT_EQ(house->showing(), "rewarded");
        EXPECT_TRUE(house->audioPaused());
        // The ad silences the sound but must not pause the world, since its countdown runs on the
        // world's time.
        EXPECT_FALSE(tw->paused());
        tw.Seconds(2.5);
        auto* countdown = tw->Find("HouseAds/FullScreen/Countdown")->GetComponent<Text>();
        // The seconds left are rounded up: were the length 15, then 12.5 s would be left after 2.5
        // s and the text would say 13.
        EXPECT_EQ(countdown->text, "Reward in " + std::to_string(int(HouseAds::kVideoLength) - 2) + " s");
        if (watch) {
            // A full length on top of the 2.5 s already played takes the video past its end, where
            // it closes without a tap.
            tw.Seconds(HouseAds::kVideoLength);
        } else {
            EXPECT_TRUE(tw->events().ClickObject(Close(), nullptr)) << "a video may be closed at once";
        }
        EXPECT_EQ(house->showing(), "");
        EXPECT_FALSE(house->audioPaused());
    }
    EXPECT_EQ(events, (Strings{"opening", "rewarded", "closed", "opening", "closed"}));

    // The second network tells a skip from a finished view.
    AdNetworks::Video().Initialize("game", false);
    // No LoadAd is needed here, because Initialize has started the loads.
    tw.Seconds(1.1);
    std::vector<ShowResult> results;
    for (bool watch : {true, false}) {
        ASSERT_TRUE(AdNetworks::Video().IsReady("rewardedVideo"));
        AdNetworks::Video().Show("rewardedVideo", [&](ShowResult r) { results.push_back(r); });
        EXPECT_FALSE(AdNetworks::Video().IsReady("video")) << "one full-screen ad at a time";
        if (watch) {
            tw.Seconds(HouseAds::kVideoLength + 0.1);
        } else {
            EXPECT_TRUE(house->Close());
        }
        // Gives the placement time to load again by itself, which the next pass relies on.
        tw.Seconds(1.1);
    }
    EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::Finished, ShowResult::Skipped}));
}

TEST_F(HouseAdsTest, AnInterstitialClosesAfterFiveSecondsAndAClosedOneBringsANewOne) {
    std::unique_ptr<InterstitialAd> ad = AdNetworks::Main().CreateInterstitial("unit");
    int closed = 0;
    // The handler destroys and replaces the very ad whose event is running, so the backend must
    // cope with that ad going away during the call.
    ad->onAdClosed = [&] {
        ++closed;
        ad->Destroy();
        ad = AdNetworks::Main().CreateInterstitial("unit");
        ad->LoadAd({});
    };
    ad->LoadAd({});
    tw.Seconds(1.1);
    ad->Show();
    EXPECT_EQ(house->showing(), "interstitial");
    tw.Seconds(4.5);
    EXPECT_FALSE(house->closeShown());
    // At 4.5 s the close control is not there yet, and a direct Close is refused too. The next 0.6
    // s reach 5.1 s.
    EXPECT_FALSE(house->Close());
    tw.Seconds(0.6);
    EXPECT_TRUE(house->closeShown());
    EXPECT_TRUE(tw->events().ClickObject(Close(), nullptr));
    EXPECT_EQ(closed, 1);
    // The new ad has only begun to load, as no time has passed since the click.
    EXPECT_FALSE(ad->IsLoaded());
    tw.Seconds(1.1);
    EXPECT_TRUE(ad->IsLoaded()) << "the new one loads";
}

TEST_F(HouseAdsTest, NothingPressedReachesTheSceneUnderAFullScreenAd) {
    SceneButton();
    int escapes = 0;
    auto* listener = tw.Make("Keys")->AddComponent<KeyShortcut>();
    listener->key = "escape";
    listener->button = tw->Find("Scene")->GetComponent<Button>();
    tw.Wake(listener->gameObject);
    // A pressed key is handled in a frame, so each press in this test is followed by one.
    tw.Frames(1);
    Input::PressKey("escape");
    tw.Frames(1);
    escapes = sceneClicks;
    ASSERT_EQ(escapes, 1) << "the scene takes Escape with no ad up";
    // Back to zero, so that the count below holds only what slips past the ad.
    sceneClicks = 0;

    auto ad = AdNetworks::Main().CreateInterstitial("unit");
    ad->LoadAd({});
    tw.Seconds(1.1);
    ad->Show();
    tw.Frames(1);
    EXPECT_FALSE(TapCentre());
    Input::PressKey("escape");
    tw.Frames(1);
    EXPECT_EQ(house->showing(), "interstitial") << "Escape waits for the close control";
    tw.Seconds(5);
    Input::PressKey("escape");
    tw.Frames(1);
    EXPECT_EQ(house->showing(), "");
    // Covers the tap and both Escape presses, including the one that closed the ad. It must come
    // before the last tap, which does reach the button.
    EXPECT_EQ(sceneClicks, 0);
    EXPECT_TRUE(TapCentre()) << "the scene is back";
}

TEST_F(HouseAdsTest, NetworksReplacedMidAdTakeItDownWithoutCallingBack) {
    SceneButton();
    auto& video = AdNetworks::Main().RewardedVideo();
    int events = 0;
    // One counter serves both events. onAdOpening is left out, since Show may raise it before the
    // networks are replaced.
    video.onAdRewarded = video.onAdClosed = [&] { ++events; };
    video.LoadAd({}, "unit");
    tw.Seconds(1.1);
    video.Show();
    ASSERT_EQ(house->showing(), "rewarded");
    AdNetworks::Install(nullptr, nullptr);
    tw.Frames(1);
    // house is still read after its networks were replaced, so the object has to outlive its
    // removal from AdNetworks.
    EXPECT_EQ(house->showing(), "");
    EXPECT_FALSE(house->audioPaused());
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(TapCentre());
}

TEST_F(HouseAdsTest, TheCanvasStaysAboveScenesLoadedLater) {
    auto banner = AdNetworks::Main().CreateBanner("unit", AdSize::Banner(), AdPosition::Bottom);
    banner->LoadAd(AdRequest().AddExtra("npa", "1"));
    tw.Seconds(1.1);
    ASSERT_NE(house->banner(), nullptr);
    // The "npa" extra given with the request is what turns this label on.
    EXPECT_TRUE(tw->Find("HouseAds/Banner/NonPersonalised")->activeSelf());
    ASSERT_TRUE(tw.Load("Next", Json::parse(R"({"objects": [{"name": "Late"}]})")));
    tw.Frames(1);
    // The last root is drawn on top, so the ads must move behind "Late" in the list once the new
    // scene is loaded.
    EXPECT_EQ(tw->roots().back()->name, "HouseAds");
    Rect strip = house->banner()->WorldRect();
    EXPECT_FLOAT_EQ(strip.width, tw->canvasRect().width);
    // The strip keeps the 320 by 50 shape of a banner at full canvas width: a canvas 640 wide
    // would give a height of 100.
    EXPECT_FLOAT_EQ(strip.height, tw->canvasRect().width * 50 / 320);
    // World y grows downwards here, so a banner at the bottom ends at the canvas height.
    EXPECT_FLOAT_EQ(strip.y + strip.height, tw->canvasRect().height);
    banner->Destroy();
    tw.Frames(1);
    EXPECT_EQ(house->banner(), nullptr);
}
}  // namespace
