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
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SetIds();
    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardedVideo();

    bool CanShowRewardedAd();
    void ShowRewardedAd();
    void ShowRewardedAdToContinueGame();
    void ShowRewardedAdForDoubleReward();
    void ShowRewardedAdForAttempt();
    void ShowInterstatial();
    void ShowVideoAd();
    bool TimeToShowInterstitial();
    bool TimeToShowVideo();

    // The day string of the daily challenge's attempts, as the menu counts them.
    static std::string GetDayString();

    // Network events
    void HandleOnAdClosed();
    void HandleRewardBasedVideoRewarded();
    void HandleRewardBasedVideoClosed();
    void HandleShowResult(ShowResult result);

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
