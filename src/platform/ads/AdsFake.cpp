/*
 * Plays both ad networks without drawing anything: requests and showings are written to a State,
 * and a script ends each showing by hand. Install builds one State and gives it to the two
 * networks and to the AdsFake script, so SetFill on the script changes what IsLoaded and IsReady
 * answer. Show marks an ad as up; Finish later takes it down and calls the game's handlers. A
 * single showing field serves interstitial, rewarded and placement ads, so a second Show is
 * refused until the first has ended.
 */
#include "platform/ads/AdsFake.h"

#include <algorithm>
#include <utility>

namespace {
// Size of the fill array, which is indexed by AdKind cast to int; a further kind needs this raised
// with it.
constexpr int kKinds = 4;
int Index(AdKind k) { return static_cast<int>(k); }
// Declared ahead because State keeps pointers to it, while the class body needs State complete.
class FakeInterstitial;
}  // namespace

struct AdsFake::State {
    bool fill[kKinds] = {};
    std::vector<std::string> shown;
    std::vector<Load> loads;
    std::vector<FakeInterstitial*> interstitials;  // alive, not destroyed
    enum class Showing { None, Interstitial, Rewarded, Placement } showing = Showing::None;
    FakeInterstitial* showingInterstitial = nullptr;
    std::function<void(ShowResult)> placementCallback;
    RewardBasedVideoAd* rewarded = nullptr;
    bool rewardedLoaded = false;
    std::string appId, gameId;
    const void* banner = nullptr;  // the banner that loaded last, until destroyed
    std::string bannerUnit;
};

namespace {
using State = AdsFake::State;

std::vector<std::pair<std::string, std::string>> ExtrasOf(const AdRequest& r) { return r.extras(); }

class FakeBanner : public BannerView {
public:
    FakeBanner(std::shared_ptr<State> s, std::string unit) : s_(std::move(s)), unit_(std::move(unit)) {}
    void LoadAd(const AdRequest& request) override {
        s_->loads.push_back({"banner", unit_, ExtrasOf(request)});
        // A banner does not look at the fill switches: it counts as shown as soon as it is
        // requested.
        s_->shown.push_back("banner");
        s_->banner = this;
        s_->bannerUnit = unit_;
    }
    ~FakeBanner() override { Destroy(); }
    void Destroy() override {
        // A banner replaced by a later one must not clear the newer record: with A loaded and then
        // B, destroying A leaves B up.
        if (s_->banner != this) return;
        s_->banner = nullptr;
        s_->bannerUnit.clear();
    }

private:
    std::shared_ptr<State> s_;
    std::string unit_;
};

class FakeInterstitial : public InterstitialAd {
public:
    FakeInterstitial(std::shared_ptr<State> s, std::string unit) : s_(std::move(s)), unit_(std::move(unit)) {
        // SetFill reaches the ad through this raw pointer, so Destroy must take it out again. The
        // destructor calls Destroy for that, and a second call does nothing.
        s_->interstitials.push_back(this);
    }
    ~FakeInterstitial() override { Destroy(); }
    void LoadAd(const AdRequest& request) override {
        if (destroyed_) return;
        s_->loads.push_back({"interstitial", unit_, ExtrasOf(request)});
        if (s_->fill[Index(AdKind::Interstitial)]) loaded = true;
    }
    bool IsLoaded() const override { return loaded && !destroyed_; }
    void Show() override {
        if (!IsLoaded() || s_->showing != State::Showing::None) return;
        // A load pays for one showing; the ad has to be filled again before the next Show.
        loaded = false;
        s_->shown.push_back("interstitial");
        s_->showing = State::Showing::Interstitial;
        s_->showingInterstitial = this;
    }
    void Destroy() override {
        if (destroyed_) return;
        destroyed_ = true;
        auto& v = s_->interstitials;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        // Destroying the ad that is up also ends the showing, without onAdClosed. Otherwise
        // showing would stay set and block later ads.
        if (s_->showingInterstitial == this) {
            s_->showingInterstitial = nullptr;
            s_->showing = State::Showing::None;
        }
    }
    bool loaded = false;

private:
    std::shared_ptr<State> s_;
    std::string unit_;
    bool destroyed_ = false;
};

class FakeRewarded : public RewardBasedVideoAd {
public:
    explicit FakeRewarded(State* s) : s_(s) {}
    void LoadAd(const AdRequest& request, const std::string& adUnitId) override {
        s_->loads.push_back({"rewarded", adUnitId, ExtrasOf(request)});
        if (s_->fill[Index(AdKind::Rewarded)]) s_->rewardedLoaded = true;
    }
    bool IsLoaded() const override { return s_->rewardedLoaded; }
    void Show() override {
        if (!s_->rewardedLoaded || s_->showing != State::Showing::None) return;
        s_->rewardedLoaded = false;
        s_->shown.push_back("rewarded");
        s_->showing = State::Showing::Rewarded;
        // Runs a copy, so the handler may replace onAdOpening while it is running.
        if (auto opening = onAdOpening) opening();
    }

private:
    State* s_;  // the main network owns this object and keeps the state alive
};

class FakeMain : public MainAdNetwork {
public:
    explicit FakeMain(std::shared_ptr<State> s) : s_(std::move(s)), rewarded_(s_.get()) { s_->rewarded = &rewarded_; }
    // Finish tests this pointer, and with null it ends a rewarded showing without calling
    // handlers.
    ~FakeMain() override { s_->rewarded = nullptr; }
    void Initialize(const std::string& appId) override { s_->appId = appId; }
    std::unique_ptr<BannerView> CreateBanner(const std::string& unit, AdSize, AdPosition) override {
        return std::make_unique<FakeBanner>(s_, unit);
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unit) override {
        return std::make_unique<FakeInterstitial>(s_, unit);
    }
    RewardBasedVideoAd& RewardedVideo() override { return rewarded_; }
    const std::shared_ptr<State>& state() const { return s_; }

private:
    std::shared_ptr<State> s_;
    FakeRewarded rewarded_;
};

// For an unknown name kind is left unset; IsReady tests the result first and so does not read it
// then.
bool PlacementKind(const std::string& placement, AdKind& kind) {
    if (placement == "video") kind = AdKind::Video;
    else if (placement == "rewardedVideo") kind = AdKind::RewardedVideo;
    else return false;
    return true;
}

class FakeVideo : public VideoAdNetwork {
public:
    explicit FakeVideo(std::shared_ptr<State> s) : s_(std::move(s)) {}
    void Initialize(const std::string& gameId, bool) override { s_->gameId = gameId; }
    bool IsReady(const std::string& placement) const override {
        AdKind kind;
        return PlacementKind(placement, kind) && s_->fill[Index(kind)] && s_->showing == State::Showing::None;
    }
    void Show(const std::string& placement, std::function<void(ShowResult)> callback) override {
        // A refused showing reports Failed before Show returns and leaves no entry in shown.
        if (!IsReady(placement)) {
            if (callback) callback(ShowResult::Failed);
            return;
        }
        s_->shown.push_back(placement);
        s_->showing = State::Showing::Placement;
        s_->placementCallback = std::move(callback);
    }

private:
    std::shared_ptr<State> s_;
};

std::unique_ptr<AdsFake>& Script() {
    static std::unique_ptr<AdsFake> script;
    return script;
}
}  // namespace

AdsFake& AdsFake::Install() {
    auto state = std::make_shared<State>();
    AdNetworks::Install(std::make_unique<FakeMain>(state), std::make_unique<FakeVideo>(state));
    Script() = std::make_unique<AdsFake>();
    Script()->state = state;
    return *Script();
}

AdsFake* AdsFake::Installed() {
    auto* main = dynamic_cast<FakeMain*>(&AdNetworks::Main());
    // The cast fails when another backend is in place, and comparing states makes sure the script
    // belongs to the very networks now installed.
    if (!main || !Script() || Script()->state != main->state()) return nullptr;
    return Script().get();
}

void AdsFake::SetFill(AdKind kind, bool on) {
    // For the two placements this flag is enough, because FakeVideo::IsReady reads it directly;
    // the other two kinds also keep a loaded flag, set below.
    state->fill[Index(kind)] = on;
    // "on" fills whatever was asked before; "off" takes away what is loaded.
    if (kind == AdKind::Rewarded) state->rewardedLoaded = on;
    if (kind == AdKind::Interstitial)
        for (auto* i : state->interstitials) i->loaded = on;
}

bool AdsFake::fill(AdKind kind) const { return state->fill[Index(kind)]; }

bool AdsFake::showing() const { return state->showing != State::Showing::None; }

bool AdsFake::Finish(AdOutcome outcome) {
    auto& s = *state;
    switch (s.showing) {
        case State::Showing::None: return false;
        case State::Showing::Interstitial: {
            auto* ad = s.showingInterstitial;
            // The showing ends before the handler runs, so the handler may show the next ad
            // straight away. The outcome makes no difference to an interstitial.
            s.showing = State::Showing::None;
            s.showingInterstitial = nullptr;
            if (ad)
                if (auto closed = ad->onAdClosed) closed();
            return true;
        }
        case State::Showing::Rewarded: {
            s.showing = State::Showing::None;
            if (!s.rewarded) return true;
            // Both handlers are copied first, so a reward handler that changes onAdClosed does not
            // affect the closing of this showing.
            auto rewarded = s.rewarded->onAdRewarded;
            auto closed = s.rewarded->onAdClosed;
            if (outcome == AdOutcome::Finish && rewarded) rewarded();
            if (closed) closed();
            return true;
        }
        case State::Showing::Placement: {
            s.showing = State::Showing::None;
            // Emptied before the call, since the callback may show another placement, which stores
            // its own callback here.
            auto callback = std::exchange(s.placementCallback, {});
            ShowResult r = outcome == AdOutcome::Finish ? ShowResult::Finished
                           : outcome == AdOutcome::Skip ? ShowResult::Skipped
                                                        : ShowResult::Failed;
            if (callback) callback(r);
            return true;
        }
    }
    return false;
}

// Hands the list over and leaves it empty, so a second read straight after returns nothing.
std::vector<std::string> AdsFake::TakeShown() { return std::exchange(state->shown, {}); }

std::vector<AdsFake::Load> AdsFake::TakeLoads() { return std::exchange(state->loads, {}); }

std::string AdsFake::bannerUnitId() const { return state->bannerUnit; }

std::string AdsFake::appId() const { return state->appId; }
std::string AdsFake::gameId() const { return state->gameId; }
