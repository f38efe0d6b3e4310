/*
 * Holds the current pair of ad networks and hands out references to them. Each slot starts with an
 * empty network, and Install puts an empty one in place of null, so Main and Video can dereference
 * without a test. Game code can therefore create, load and show ads before a backend is installed.
 */
#include "platform/ads/AdNetworks.h"

namespace {
// No network installed: nothing ever loads, so every show does nothing.
class EmptyBanner : public BannerView {
public:
    void LoadAd(const AdRequest&) override {}
    void Destroy() override {}
};
class EmptyInterstitial : public InterstitialAd {
public:
    void LoadAd(const AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
    void Destroy() override {}
};
class EmptyRewarded : public RewardBasedVideoAd {
public:
    void LoadAd(const AdRequest&, const std::string&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
};
class EmptyMain : public MainAdNetwork {
public:
    void Initialize(const std::string&) override {}
    std::unique_ptr<BannerView> CreateBanner(const std::string&, AdSize, AdPosition) override {
        return std::make_unique<EmptyBanner>();
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string&) override {
        return std::make_unique<EmptyInterstitial>();
    }
    RewardBasedVideoAd& RewardedVideo() override { return rewarded_; }

private:
    EmptyRewarded rewarded_;
};
class EmptyVideo : public VideoAdNetwork {
public:
    void Initialize(const std::string&, bool) override {}
    bool IsReady(const std::string&) const override { return false; }
    void Show(const std::string&, std::function<void(ShowResult)> resultCallback) override {
        // The caller still gets an outcome, before Show even returns, so a game waiting for the
        // callback is not left hanging.
        if (resultCallback) resultCallback(ShowResult::Failed);
    }
};

// A function-local static is built on the first call, so the slot is ready however early it is
// asked for.
std::unique_ptr<MainAdNetwork>& MainSlot() {
    static std::unique_ptr<MainAdNetwork> slot = std::make_unique<EmptyMain>();
    return slot;
}
std::unique_ptr<VideoAdNetwork>& VideoSlot() {
    static std::unique_ptr<VideoAdNetwork> slot = std::make_unique<EmptyVideo>();
    return slot;
}
}  // namespace

void AdNetworks::Install(std::unique_ptr<MainAdNetwork> main, std::unique_ptr<VideoAdNetwork> video) {
    // The assignment destroys the previous network, so a reference taken from Main before this
    // call must not be used after it; the same goes for Video below.
    MainSlot() = main ? std::move(main) : std::make_unique<EmptyMain>();
    VideoSlot() = video ? std::move(video) : std::make_unique<EmptyVideo>();
}

MainAdNetwork& AdNetworks::Main() { return *MainSlot(); }
VideoAdNetwork& AdNetworks::Video() { return *VideoSlot(); }
