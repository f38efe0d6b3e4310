#pragma once
// The advertising controller: one banner at the bottom, one interstitial and one rewarded
// video kept loaded on the main network, the second network standing in when the main one
// has nothing, and a finished rewarded video turned into the reward it was shown for.
#include <memory>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Time.h"

class AdRequest;
class BannerView;
class InterstitialAd;
class RewardBasedVideoAd;
enum class ShowResult;

class AdsSingleton : public Component {
public:
    static AdsSingleton* _instance;

    std::unique_ptr<InterstitialAd> interstitial;
    std::unique_ptr<BannerView> bannerView;
    RewardBasedVideoAd* rewardedVideo = nullptr;
    // Scene-bound: the daily reward component (it offers "DoubleReward")
    Component* rewardSingleton = nullptr;
    UtcTime lastInterstitalTime{};
    UtcTime lastVideoTime{};
    std::string admobAppId, admobBannerId, admobIntersttitialId, admobRewardVideorId;
    std::string videoAdsGameId;
    // The purpose of the rewarded video now on screen
    bool forContinueGame = false;
    bool forReward = false;
    bool forAttempt = false;

    AdsSingleton();
    ~AdsSingleton() override;
    void Awake() override;      // picks the edition's ad ids; the first copy stays
    void Start() override;      // starts both networks, the banner, then loads a video and an interstitial
    void OnDestroy() override;  // lets go of the ads and their handlers

    void SetIds();                // the edition's ad ids, from the stored language
    void RequestBanner();         // the banner at the bottom (none on a few phone models)
    void RequestInterstitial();   // loads the next interstitial
    void RequestRewardedVideo();  // loads a rewarded video on the main network

    bool CanShowRewardedAd();              // a rewarded video is ready on either network
    void ShowRewardedAd();                 // a rewarded video with nothing to earn, between games
    void ShowRewardedAdToContinueGame();   // a video that buys another try at the lost question
    void ShowRewardedAdForDoubleReward();  // a video that doubles the daily reward
    void ShowRewardedAdForAttempt();       // a video that gives one more daily challenge attempt
    void ShowInterstatial();               // an interstitial, or the second network's video
    void ShowVideoAd();                    // the second network's video, when ready
    bool TimeToShowInterstitial();         // the minutes part (hours not counted) since the last one is past 1
    bool TimeToShowVideo();                // never, for now

    // The day string of the daily challenge's attempts, as the menu counts them.
    static std::string GetDayString();

    // Network events
    void HandleOnAdClosed();                   // an interstitial closed: the next one loads
    void HandleRewardBasedVideoRewarded();     // the main network's video earned its reward
    void HandleRewardBasedVideoClosed();       // the video closed; unrewarded, its purpose is dropped
    void HandleShowResult(ShowResult result);  // the second network's video ended: finished, skipped or failed

private:
    enum class Purpose { None, ContinueGame, Reward, Attempt };
    void ShowRewardedFor(Purpose purpose);
    void DeliverReward();
    void HideContinueOffer();
    AdRequest BuildRequest() const;
    // The shared video object, while the network that made it is still the installed one.
    RewardBasedVideoAd* LiveRewardedVideo() const;
    bool rewarded_ = false;  // the main network's video now showing has earned its reward
};
