/*
 * Drives the scripted ad backend through the same AdNetworks interfaces the game uses. A test sets
 * which kinds fill, loads and shows ads, and then ends the one showing with a chosen outcome,
 * which comes back as events on the main network and as a ShowResult on the second one.
 */
#include "platform/ads/AdsFake.h"

#include <gtest/gtest.h>

namespace {
using Strings = std::vector<std::string>;

class AdsFakeTest : public ::testing::Test {
protected:
    void SetUp() override { fake = &AdsFake::Install(); }
    // Takes the fake out again, so that the next test starts from a fresh install.
    void TearDown() override { AdNetworks::Install(nullptr, nullptr); }
    AdsFake* fake = nullptr;
};

TEST_F(AdsFakeTest, FillOnLoadsWhatWasAskedBeforeAndEveryLaterLoadUntilOff) {
    auto interstitial = AdNetworks::Main().CreateInterstitial("unit");
    auto& video = AdNetworks::Main().RewardedVideo();
    interstitial->LoadAd({});
    video.LoadAd({}, "unit");
    EXPECT_FALSE(interstitial->IsLoaded());
    EXPECT_FALSE(video.IsLoaded());

    // The loads made above are still waiting, so turning the fill on completes them without
    // another LoadAd.
    fake->SetFill(AdKind::Interstitial, true);
    fake->SetFill(AdKind::Rewarded, true);
    EXPECT_TRUE(interstitial->IsLoaded());
    EXPECT_TRUE(video.IsLoaded());
    video.Show();
    EXPECT_FALSE(video.IsLoaded());
    fake->Finish(AdOutcome::Finish);
    video.LoadAd({}, "unit");
    EXPECT_TRUE(video.IsLoaded());

    // Turning the fill off also takes back an ad that was already loaded.
    fake->SetFill(AdKind::Rewarded, false);
    EXPECT_FALSE(video.IsLoaded());
    video.LoadAd({}, "unit");
    EXPECT_FALSE(video.IsLoaded());
}

TEST_F(AdsFakeTest, OutcomesReachTheEventsOfWhatIsShowing) {
    auto& video = AdNetworks::Main().RewardedVideo();
    Strings events;
    video.onAdOpening = [&] { events.push_back("opening"); };
    video.onAdRewarded = [&] { events.push_back("rewarded"); };
    video.onAdClosed = [&] { events.push_back("closed"); };
    fake->SetFill(AdKind::Rewarded, true);
    video.Show();
    fake->Finish(AdOutcome::Finish);
    video.LoadAd({}, "unit");
    video.Show();
    fake->Finish(AdOutcome::Skip);
    EXPECT_EQ(events, (Strings{"opening", "rewarded", "closed", "opening", "closed"}));

    std::vector<ShowResult> results;
    fake->SetFill(AdKind::RewardedVideo, true);
    // The fill goes by kind: "rewardedVideo" is on, while "video" stays empty.
    EXPECT_FALSE(AdNetworks::Video().IsReady("video"));
    for (AdOutcome o : {AdOutcome::Finish, AdOutcome::Skip, AdOutcome::Fail}) {
        AdNetworks::Video().Show("rewardedVideo", [&](ShowResult r) { results.push_back(r); });
        EXPECT_FALSE(AdNetworks::Video().IsReady("rewardedVideo")) << "busy while showing";
        EXPECT_TRUE(fake->Finish(o));
    }
    EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::Finished, ShowResult::Skipped, ShowResult::Failed}));
    // The loop has ended every ad, so there is nothing left to finish.
    EXPECT_FALSE(fake->Finish(AdOutcome::Finish));
    EXPECT_EQ(fake->TakeShown(), (Strings{"rewarded", "rewarded", "rewardedVideo", "rewardedVideo", "rewardedVideo"}));
}

}  // namespace
