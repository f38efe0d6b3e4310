#pragma once
// The two advertising networks as the game sees them: the main network (banner,
// interstitial, rewarded video) and the second video network with named placements.
// One backend of each is installed when the program starts; until then nothing ever fills.
// Every event arrives on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A load request; built anew for every load.
class AdRequest {
public:
    AdRequest& AddExtra(const std::string& key, const std::string& value) {
        extras_.emplace_back(key, value);
        return *this;
    }
    const std::vector<std::pair<std::string, std::string>>& extras() const { return extras_; }

private:
    std::vector<std::pair<std::string, std::string>> extras_;
};

struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize Banner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom };

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Destroy() = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    std::function<void()> onAdClosed;  // empty: detached

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
};

// The network's one shared rewarded-video object, loaded again after each showing. A video
// watched to the end raises onAdRewarded before onAdClosed.
class RewardBasedVideoAd {
public:
    virtual ~RewardBasedVideoAd() = default;
    std::function<void()> onAdOpening;
    std::function<void()> onAdRewarded;
    std::function<void()> onAdClosed;

    virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
};

class MainAdNetwork {
public:
    virtual ~MainAdNetwork() = default;
    virtual void Initialize(const std::string& appId) = 0;
    virtual std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    virtual RewardBasedVideoAd& RewardedVideo() = 0;
};

// The second network's outcome of a shown placement.
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

class VideoAdNetwork {
public:
    virtual ~VideoAdNetwork() = default;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsReady(const std::string& placementId) const = 0;
    // The callback may be empty: the outcome is then not reported.
    virtual void Show(const std::string& placementId, std::function<void(ShowResult)> resultCallback = {}) = 0;
};

class AdNetworks {
public:
    // Null puts back the stand-in that never fills.
    static void Install(std::unique_ptr<MainAdNetwork> main, std::unique_ptr<VideoAdNetwork> video);
    static MainAdNetwork& Main();
    static VideoAdNetwork& Video();
};
