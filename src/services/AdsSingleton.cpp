/*
 * Loads and shows ads from two networks and pays out what a rewarded video was watched for. The
 * main network supplies the banner, interstitials and a shared rewarded video; the other network
 * steps in when the main one has nothing loaded. Before a rewarded video starts, a flag records
 * its purpose, and the network's reward event later reads and clears that flag. Network callbacks
 * find the controller through _instance, so an event that arrives after it is gone does nothing.
 * Ids must be set and the networks initialised before ads are requested.
 */
#include "services/AdsSingleton.h"

#include <array>
#include <chrono>

#include "menu/MainMenu.h"
#include "menu/MenuUI.h"
#include "platform/ads/AdNetworks.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameLogic.h"
#include "quiz/GameUI.h"

AdsSingleton* AdsSingleton::_instance = nullptr;

namespace {
// Both placement names belong to the second network, AdNetworks::Video(); the main one works with
// the ids below.
const char* kRewardedPlacement = "rewardedVideo";
const char* kVideoPlacement = "video";

// The maker's account at both networks, one row per edition.
struct AdIds {
    // Compared with the stored "language" preference to pick the row.
    const char* edition;
    const char* appId;
    const char* bannerId;
    const char* interstitialId;
    const char* rewardedId;
    // Goes to the second network; the four ids before it go to the main one.
    const char* videoGameId;
};
// Adjacent string literals are joined, so n must be a quoted literal. "04" gives four ids ending
// in 1000000004, 2000000004, 3000000004 and 4000000004.
#define VANTARO_AD_ROW(code, n, game)                                                                \
    {                                                                                                \
        code, "ca-app-pub-7361542204135729~10000000" n, "ca-app-pub-7361542204135729/20000000" n,    \
            "ca-app-pub-7361542204135729/30000000" n, "ca-app-pub-7361542204135729/40000000" n, game \
    }
// The size must match the number of rows: a spare element would hold null pointers, and SetIds()
// compares the edition of each element with a string.
constexpr std::array<AdIds, 17> kAdIds = {{
    VANTARO_AD_ROW("EN", "01", "3012401"),
    VANTARO_AD_ROW("BR", "02", "3012402"),
    VANTARO_AD_ROW("CO", "03", "3012403"),
    VANTARO_AD_ROW("DE", "04", "3012404"),
    VANTARO_AD_ROW("ES", "05", "3012405"),
    VANTARO_AD_ROW("FR", "06", "3012406"),
    VANTARO_AD_ROW("GB", "07", "3012407"),
    VANTARO_AD_ROW("GR", "08", "3012408"),
    VANTARO_AD_ROW("HU", "09", "3012409"),
    VANTARO_AD_ROW("IT", "10", "3012410"),
    VANTARO_AD_ROW("NL", "11", "3012411"),
    VANTARO_AD_ROW("PL", "12", "3012412"),
    VANTARO_AD_ROW("PR", "13", "3012413"),
    VANTARO_AD_ROW("RO", "14", "3012414"),
    VANTARO_AD_ROW("RU", "15", "3012415"),
    VANTARO_AD_ROW("TR", "16", "3012416"),
    VANTARO_AD_ROW("VI", "17", "3012417"),
}};
#undef VANTARO_AD_ROW

// Only a stored 2 counts; a missing key reads as 0 and so as no full consent.
bool FullConsent() { return PlayerPrefs::GetInt("acceptedGDRP", 0) == 2; }

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Null when no world is current or the object is not found, so callers test the result.
template <class T>
T* FindInScene() {
    return World::HasCurrent() ? World::Current().FindObjectOfType<T>(true) : nullptr;
}
}  // namespace

// The networks' ad objects read as whether one is there and has an ad loaded; only the
// networks make them, so none is set from outside.
template <>
struct Convert<std::unique_ptr<InterstitialAd>> {
    static constexpr const char* kind = "json";
    static Json ToJson(const std::unique_ptr<InterstitialAd>& ad) {
        return ad ? Json{{"loaded", ad->IsLoaded()}} : Json();
    }
    static bool FromJson(const Json&, std::unique_ptr<InterstitialAd>&) { return false; }
};

template <>
struct Convert<RewardBasedVideoAd*> {
    static constexpr const char* kind = "json";
    static Json ToJson(const RewardBasedVideoAd* ad) { return ad ? Json{{"loaded", ad->IsLoaded()}} : Json(); }
    static bool FromJson(const Json&, RewardBasedVideoAd*&) { return false; }
};

// A banner has no loaded state of its own to show: it is there or not.
template <>
struct Convert<std::unique_ptr<BannerView>> {
    static constexpr const char* kind = "json";
    static Json ToJson(const std::unique_ptr<BannerView>& banner) { return banner ? Json{{"placed", true}} : Json(); }
    static bool FromJson(const Json&, std::unique_ptr<BannerView>&) { return false; }
};

VANTARO_COMPONENT(AdsSingleton) {
    t.StaticField("_instance", &AdsSingleton::_instance);
    t.Field("interstitial", &AdsSingleton::interstitial);
    t.Field("bannerView", &AdsSingleton::bannerView);
    t.Field("rewardedVideo", &AdsSingleton::rewardedVideo);
    t.Field("rewardSingleton", &AdsSingleton::rewardSingleton);
    t.Field("lastInterstitalTime", &AdsSingleton::lastInterstitalTime);
    t.Field("lastVideoTime", &AdsSingleton::lastVideoTime);
    t.Field("admobAppId", &AdsSingleton::admobAppId);
    t.Field("admobBannerId", &AdsSingleton::admobBannerId);
    t.Field("admobIntersttitialId", &AdsSingleton::admobIntersttitialId);
    t.Field("admobRewardVideorId", &AdsSingleton::admobRewardVideorId);
    t.Field("videoAdsGameId", &AdsSingleton::videoAdsGameId);
    t.Field("forContinueGame", &AdsSingleton::forContinueGame);
    t.Field("forReward", &AdsSingleton::forReward);
    t.Field("forAttempt", &AdsSingleton::forAttempt);
    t.Op("SetIds", &AdsSingleton::SetIds);
    t.Op("RequestBanner", &AdsSingleton::RequestBanner);
    t.Op("RequestInterstitial", &AdsSingleton::RequestInterstitial);
    t.Op("RequestRewardedVideo", &AdsSingleton::RequestRewardedVideo);
    t.Op("CanShowRewardedAd", &AdsSingleton::CanShowRewardedAd);
    t.Op("ShowRewardedAd", &AdsSingleton::ShowRewardedAd);
    t.Op("ShowRewardedAdToContinueGame", &AdsSingleton::ShowRewardedAdToContinueGame);
    t.Op("ShowRewardedAdForDoubleReward", &AdsSingleton::ShowRewardedAdForDoubleReward);
    t.Op("ShowRewardedAdForAttempt", &AdsSingleton::ShowRewardedAdForAttempt);
    t.Op("ShowInterstatial", &AdsSingleton::ShowInterstatial);
    t.Op("ShowVideoAd", &AdsSingleton::ShowVideoAd);
    t.Op("TimeToShowInterstitial", &AdsSingleton::TimeToShowInterstitial);
    t.Op("TimeToShowVideo", &AdsSingleton::TimeToShowVideo);
    t.StaticOp("GetDayString", &AdsSingleton::GetDayString);
}

// Defaulted here, where the ad types are complete, because destroying the unique_ptr members needs
// their full definitions.
AdsSingleton::AdsSingleton() = default;
AdsSingleton::~AdsSingleton() = default;

void AdsSingleton::Awake() {
    // The window is portrait by construction: there is no orientation to fix here.
    SetIds();
    // A predecessor already marked destroyed does not count, so this controller can take over
    // before the pointer is cleared.
    if (_instance && _instance != this && !_instance->destroyed()) {
        Destroy(gameObject);
        return;
    }
    _instance = this;
}

void AdsSingleton::SetIds() {
    // Blanked first, so a language without a row leaves all the ids empty instead of keeping the
    // former edition's.
    admobAppId = admobBannerId = admobIntersttitialId = admobRewardVideorId = videoAdsGameId = "";
    std::string code = PlayerPrefs::GetString("language");
    // Edition codes are unique in the table, so at most one row is copied. Ads already requested
    // keep their old ids; new ones apply from the next request.
    for (const auto& row : kAdIds) {
        if (code != row.edition) continue;
        admobAppId = row.appId;
        admobBannerId = row.bannerId;
        admobIntersttitialId = row.interstitialId;
        admobRewardVideorId = row.rewardedId;
        videoAdsGameId = row.videoGameId;
    }
}

void AdsSingleton::Start() {
    // A duplicate may still get here before its destruction takes effect, and it must not
    // initialise the networks again.
    if (_instance != this) return;
    // Counting from the start means that the first interstitial has to wait out the interval too.
    lastInterstitalTime = lastVideoTime = Time::LocalNow();
    AdNetworks::Main().Initialize(admobAppId);
    AdNetworks::Video().Initialize(videoAdsGameId, false);
    // The two full-screen ads are requested after a delay, the rewarded video first, while the
    // banner is requested at once.
    Invoke("RequestInterstitial", 1);
    Invoke("RequestRewardedVideo", 0.5f);
    RequestBanner();
}

void AdsSingleton::OnDestroy() {
    if (interstitial) {
        // Detached before Destroy(), so that a close event raised by it could not request a new
        // interstitial during teardown.
        interstitial->onAdClosed = nullptr;
        interstitial->Destroy();
        interstitial.reset();
    }
    // The closing handler goes too: the shared video object outlives this controller.
    if (auto* video = LiveRewardedVideo()) {
        video->onAdOpening = nullptr;
        video->onAdRewarded = nullptr;
        video->onAdClosed = nullptr;
    }
    rewardedVideo = nullptr;
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    // A duplicate being destroyed must leave the live controller's pointer in place.
    if (_instance == this) _instance = nullptr;
}

// Compares the remembered address with the network's present object before handing it out. If the
// network has replaced its object, callers get null and the old pointer is not dereferenced.
RewardBasedVideoAd* AdsSingleton::LiveRewardedVideo() const {
    return rewardedVideo && rewardedVideo == &AdNetworks::Main().RewardedVideo() ? rewardedVideo : nullptr;
}

AdRequest AdsSingleton::BuildRequest() const {
    AdRequest request;
    // Without full consent the "npa" extra asks the network for non-personalised ads.
    if (!FullConsent()) request.AddExtra("npa", "1");
    return request;
}

// ---- loading --------------------------------------------------------------------------

void AdsSingleton::RequestBanner() {
    // "Redmi 5 Plus" and "Redmi 5A" are turned away below, while a plain "Redmi 5" gets its
    // banner. On a match the method returns before creating anything.
    const std::string& model = Application::deviceModel();
    // These models get no banner at all.
    if (Contains(model, "Redmi") && ((Contains(model, "5") && Contains(model, "Plus")) || Contains(model, "5A")))
        return;
    bannerView = AdNetworks::Main().CreateBanner(admobBannerId, AdSize::Banner(), AdPosition::Bottom);
    AdRequest request = BuildRequest();
    if (FullConsent()) Debug::Log("REQUESTING BANNER!");
    bannerView->LoadAd(request);
}

void AdsSingleton::RequestInterstitial() {
    // An earlier ad is silenced and destroyed before its replacement is created, so its close
    // event cannot set off another request.
    if (interstitial) {
        interstitial->onAdClosed = nullptr;
        interstitial->Destroy();
    }
    interstitial = AdNetworks::Main().CreateInterstitial(admobIntersttitialId);
    interstitial->onAdClosed = [] {
        if (_instance) _instance->HandleOnAdClosed();
    };
    interstitial->LoadAd(BuildRequest());
}

// An interstitial serves once: after closing it is dropped and the next starts loading, to be
// ready by the next showing.
void AdsSingleton::HandleOnAdClosed() {
    if (interstitial) {
        interstitial->onAdClosed = nullptr;
        interstitial->Destroy();
        interstitial.reset();
    }
    RequestInterstitial();
}

// The network owns this one object, so repeated calls overwrite its handlers and do not add more.
void AdsSingleton::RequestRewardedVideo() {
    rewardedVideo = &AdNetworks::Main().RewardedVideo();
    rewardedVideo->onAdOpening = [] {};
    rewardedVideo->onAdRewarded = [] {
        if (_instance) _instance->HandleRewardBasedVideoRewarded();
    };
    rewardedVideo->onAdClosed = [] {
        if (_instance) _instance->HandleRewardBasedVideoClosed();
    };
    rewardedVideo->LoadAd(BuildRequest(), admobRewardVideorId);
}

void AdsSingleton::HandleRewardBasedVideoClosed() {
    // Closed without a reward: the purpose it was shown for is gone, so a later video
    // cannot be taken for it.
    if (!rewarded_) forContinueGame = forReward = forAttempt = false;
    // Reset for the next video, which is requested right away. This relies on the reward event
    // coming before the close event: a close that came first would clear the purpose, and the
    // reward would find nothing to deliver.
    rewarded_ = false;
    if (auto* video = LiveRewardedVideo()) video->LoadAd(BuildRequest(), admobRewardVideorId);
}

void AdsSingleton::HandleRewardBasedVideoRewarded() {
    rewarded_ = true;
    DeliverReward();
}

// The second network reports the outcome as a single result, so rewarded_ plays no part here.
// Failing and skipping both drop the purpose, and only a finished video pays.
void AdsSingleton::HandleShowResult(ShowResult result) {
    switch (result) {
        case ShowResult::Failed:
            Debug::LogError("The ad failed to be shown.");
            forContinueGame = forReward = forAttempt = false;
            break;
        case ShowResult::Skipped:
            Debug::Log("The ad was skipped before reaching the end.");
            forContinueGame = forReward = forAttempt = false;
            break;
        case ShowResult::Finished:
            Debug::Log("The ad was successfully shown.");
            DeliverReward();
            break;
    }
}

// ---- showing --------------------------------------------------------------------------

bool AdsSingleton::CanShowRewardedAd() {
    if (auto* video = LiveRewardedVideo(); video && video->IsLoaded()) return true;
    return AdNetworks::Video().IsReady(kRewardedPlacement);
}

void AdsSingleton::ShowRewardedAd() { ShowRewardedFor(Purpose::None); }
void AdsSingleton::ShowRewardedAdToContinueGame() { ShowRewardedFor(Purpose::ContinueGame); }
void AdsSingleton::ShowRewardedAdForDoubleReward() { ShowRewardedFor(Purpose::Reward); }
void AdsSingleton::ShowRewardedAdForAttempt() { ShowRewardedFor(Purpose::Attempt); }

void AdsSingleton::ShowRewardedFor(Purpose purpose) {
    RewardBasedVideoAd* video = LiveRewardedVideo();
    bool main = video && video->IsLoaded();
    // Returns before a purpose is recorded; otherwise the flag would linger and the next video
    // would pay for this request.
    if (!main && !AdNetworks::Video().IsReady(kRewardedPlacement)) return;
    // The purpose is recorded before Show(), because the reward handlers read it. The continue
    // offer closes only now that a video is ready; with none, it stays open.
    switch (purpose) {
        case Purpose::None: break;
        case Purpose::ContinueGame:
            forContinueGame = true;
            HideContinueOffer();
            break;
        case Purpose::Reward: forReward = true; break;
        case Purpose::Attempt: forAttempt = true; break;
    }
    if (main) {
        // Cleared so that the close event judges this video alone.
        rewarded_ = false;
        video->Show();
        return;
    }
    AdNetworks::Video().Show(kRewardedPlacement, [](ShowResult r) {
        if (_instance) _instance->HandleShowResult(r);
    });
}

// Delivers one purpose per video, tested in the order double reward, attempt, continue. Each flag
// is cleared before its action, so a reward that fails is logged or dropped and not paid by a
// later video. A video shown with Purpose::None sets no flag and by itself pays nothing.
void AdsSingleton::DeliverReward() {
    if (forReward) {
        forReward = false;
        std::string error;
        // The operation is called by its registered name, so a missing target or a failed call
        // shows up as a logged error at run time.
        if (!rewardSingleton || !World::CallOperation(rewardSingleton, "DoubleReward", {}, &error))
            Debug::LogError("no daily reward to double" + (error.empty() ? std::string() : ": " + error));
        return;
    }
    if (forAttempt) {
        forAttempt = false;
        // The menu's own default: a day without an entry still has its two attempts.
        int attempts = MainMenu::GetTodayAttempts() + 1;
        // With 0 attempts left, 1 is stored and saved at once; the menu's text is updated only if
        // the menu is in the scene.
        EncryptedPrefs::SetInt(MainMenu::AttemptsKey(), attempts);
        EncryptedPrefs::Save();
        if (auto* menu = FindInScene<MenuUI>()) menu->SetChallengeLifesText(attempts);
        return;
    }
    if (forContinueGame) {
        forContinueGame = false;
        // Acted on by the round controller at its next frame, not inside the network's event.
        if (auto* logic = FindInScene<GameLogic>()) logic->shouldContinueGame = true;
    }
}

// Prefers the main network's interstitial. The fallback video leaves lastInterstitalTime as it
// was, so the interval keeps running from the earlier time.
void AdsSingleton::ShowInterstatial() {
    if (interstitial && interstitial->IsLoaded()) {
        lastInterstitalTime = Time::LocalNow();
        interstitial->Show();
    } else if (AdNetworks::Video().IsReady(kVideoPlacement)) {
        AdNetworks::Video().Show(kVideoPlacement);
    }
}

void AdsSingleton::ShowVideoAd() {
    if (!AdNetworks::Video().IsReady(kVideoPlacement)) return;
    // Stamped when the video is shown, not when it ends. No result handler is passed, so this
    // video cannot pay a reward.
    lastVideoTime = Time::LocalNow();
    AdNetworks::Video().Show(kVideoPlacement);
}

bool AdsSingleton::TimeToShowInterstitial() {
    // The minutes part (0-59) of the span, not its total.
    auto minutes = std::chrono::duration_cast<std::chrono::minutes>(Time::LocalNow() - lastInterstitalTime).count();
    // Whole minutes are compared: 1 min 59 s gives 1 and is too early, 2 min gives 2 and passes.
    // After 61 min the remainder is 1, so the answer is false again until 62. A clock set back
    // gives a negative or zero value, also false.
    return minutes % 60 > 1;
}

bool AdsSingleton::TimeToShowVideo() { return false; }

std::string AdsSingleton::GetDayString() { return MainMenu::GetDayString(); }

// Does nothing when there is no game screen or it has no animator.
void AdsSingleton::HideContinueOffer() {
    // The game screen's continue offer closes as the video starts.
    if (auto* ui = FindInScene<GameUI>(); ui && ui->continueGameAdAnimator)
        ui->continueGameAdAnimator->SetTrigger("Hide");
}
