/*
 * Shows built-in ads through the common network interfaces. LoadAd goes to State::Request, which
 * logs it and queues a pending load; a frame hook runs Pump, which completes due loads, shows or
 * hides the banner strip and times the full-screen ad. Show stores handlers in State and calls
 * Open; Finish takes the ad down and calls them. Both networks, their ads and the HouseAds script
 * share the State, and one full-screen ad can be up at a time. The canvas is built on first use,
 * and again after its world has gone.
 */
#include "platform/ads/HouseAds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "platform/engine/Audio.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Settings.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"

namespace {
constexpr float kBannerWidth = 320, kBannerHeight = 50;

// What one ad object has loaded; pending loads hold it weakly, so a destroyed ad is skipped.
struct Slot {
    bool loaded = false;
    // Copied from the request when its load completes; it turns on the "Non-personalised" label.
    bool npa = false;
};
}  // namespace

// Lives on the ads' canvas: tells the backend when the canvas goes with its world.
class HouseAdCanvas : public Component {
public:
    std::function<void()> gone;
    void OnDestroy() override {
        if (gone) gone();
    }
};
VANTARO_COMPONENT(HouseAdCanvas) {}

struct HouseAds::State {
    HouseAdsOptions options;
    std::mt19937_64 fillDraws;
    std::vector<Load> loads;
    // One queued load. The npa flag waits here and not in the slot, so the slot changes only if
    // the load is filled.
    struct Pending {
        double due;
        std::weak_ptr<Slot> slot;
        bool npa;
        std::function<void()> filled;  // may be empty
    };
    std::vector<Pending> pending;

    // The canvas, made on first use in the running world.
    GameObject* root = nullptr;
    GameObject* bannerObject = nullptr;
    Text* bannerNpa = nullptr;
    GameObject* screen = nullptr;
    Text* headline = nullptr;
    Text* countdown = nullptr;
    Text* screenNpa = nullptr;
    GameObject* closeObject = nullptr;
    int hook = 0;
    World* world = nullptr;
    HouseAdCanvas* canvas = nullptr;

    std::string bannerUnit;
    std::weak_ptr<Slot> bannerSlot;  // the banner that shows in the strip

    // The full-screen ad now up.
    std::string showing;
    bool video = false;
    double shownAt = 0;
    // Set by an ad's Show and taken out by Finish, so they run at most once for a showing.
    std::function<void()> onRewarded, onClosed;
    std::function<void(ShowResult)> placementDone;
    // Set while an ad holds the sound off, so that Finish restores it only after an ad that
    // stopped it.
    bool audioPaused = false;

    ~State() {
        // Networks replaced while the world runs: the canvas and its hook go with them.
        if (!root) return;
        // Emptied first, so that destroying the canvas does not call back into a State that is
        // itself going.
        canvas->gone = {};
        // The hook captures this State and must not run after it is gone.
        world->RemoveFrameHook(hook);
        Destroy(root);
    }

    double Now() const { return World::Current().clock.realtimeSinceStartup(); }
    // The draw runs from 0 up to but not including 1, so a fill rate of 0 never fills, 1 always
    // does, and 0.25 fills about one load in four.
    bool Draw() { return std::uniform_real_distribution<double>(0.0, 1.0)(fillDraws) < options.fillRate; }

    void Request(const std::shared_ptr<Slot>& slot, Load load, std::function<void()> filled = {}) {
        // Only the exact pair "npa" = "1" sets the flag; another value, or no such extra, leaves
        // it off.
        bool npa = std::any_of(load.extras.begin(), load.extras.end(),
                               [](auto& e) { return e.first == "npa" && e.second == "1"; });
        loads.push_back(std::move(load));
        Canvas();  // its frame hook completes the load
        // A new request empties the slot at once, so an earlier load cannot be shown while this
        // one waits. With a loadDelay of 2, a request at time 10 falls due at 12.
        slot->loaded = false;
        pending.push_back({Now() + options.loadDelay, slot, npa, std::move(filled)});
    }

    GameObject* Canvas();
    void BuildCanvas();
    void Pump();
    void Finish(bool watched);
    // A network goes: its handlers are not called again, and an ad it showed comes down.
    void Drop() {
        // The handlers go first, so Finish takes the ad down but has nobody to call.
        onRewarded = onClosed = {};
        placementDone = {};
        Finish(false);
    }
    void Open(const std::string& name, bool isVideo, bool npa);
    double CloseAfter() const { return video ? 0.0 : HouseAds::kInterstitialCloseAfter; }
};

namespace {
using State = HouseAds::State;

Image* Quad(GameObject* o, Color c) {
    auto* img = o->AddComponent<Image>();
    img->color = c;
    return img;
}

// Anchors from {0, 0} to {1, 1} with no size delta make the label fill its parent; callers that
// want a fixed box call Place on it afterwards.
Text* Label(GameObject* parent, const std::string& name, const std::string& text, int size, Color c) {
    GameObject* o = parent->AddChild(name);
    o->rect.anchorMin = {0, 0};
    o->rect.anchorMax = {1, 1};
    o->rect.sizeDelta = {0, 0};
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    return t;
}

// With both anchors on one point, size is the object's own size, and the middle pivot centres it
// at that point plus pos.
void Place(GameObject* o, Vector2 anchor, Vector2 pos, Vector2 size) {
    o->rect.anchorMin = o->rect.anchorMax = anchor;
    o->rect.pivot = {0.5f, 0.5f};
    o->rect.anchoredPosition = pos;
    o->rect.sizeDelta = size;
}

const Color kInk{0.09f, 0.11f, 0.22f, 1}, kGold{0.98f, 0.76f, 0.18f, 1}, kPaper{0.97f, 0.97f, 0.99f, 1};
}  // namespace

GameObject* State::Canvas() {
    // Null when there is no world to build in; a later call tries again.
    if (!root && World::HasCurrent()) BuildCanvas();
    return root;
}

void State::BuildCanvas() {
    World& w = World::Current();
    world = &w;
    root = w.CreateObject("HouseAds");
    root->rect.anchorMin = {0, 0};
    root->rect.anchorMax = {1, 1};
    root->rect.sizeDelta = {0, 0};
    // Keeps the canvas across scene loads, so a banner or ad outlives the scene it appeared in.
    DontDestroyOnLoad(root);
    canvas = root->AddComponent<HouseAdCanvas>();
    // The world is going: its hooks go with it.
    canvas->gone = [this] {
        hook = 0;
        world = nullptr;
        canvas = nullptr;
        // A null root is what makes Canvas build afresh in the next world. The other pointers went
        // with the old tree and are cleared so that the null tests in Pump and Finish hold.
        root = bannerObject = screen = closeObject = nullptr;
        bannerNpa = headline = countdown = screenNpa = nullptr;
    };

    // The strip keeps the network's 320 x 50 shape, scaled to the canvas width.
    float scale = w.canvasRect().width / kBannerWidth;
    bannerObject = root->AddChild("Banner");
    bannerObject->rect.anchorMin = {0, 1};
    bannerObject->rect.anchorMax = {1, 1};
    bannerObject->rect.pivot = {0.5f, 1};
    // On a canvas 1080 wide the scale is 3.375 and the strip 168.75 high. Its width comes from the
    // anchors, so the delta there is 0.
    bannerObject->rect.sizeDelta = {0, kBannerHeight * scale};
    Quad(bannerObject, kInk);
    GameObject* badge = bannerObject->AddChild("Badge");
    Place(badge, {0, 0.5f}, {28 * scale, 0}, {36 * scale, 36 * scale});
    Quad(badge, kGold);
    Label(badge, "Mark", "?", int(26 * scale), kInk);
    Text* line = Label(bannerObject, "Text", "Vantaro: a new daily challenge every morning", int(11 * scale), kPaper);
    line->alignment = TextAnchor::MiddleLeft;
    // The badge covers 10 to 46 of the strip's 320 units (centre 28, width 36); the shift of 52
    // moves the text past it.
    line->gameObject->rect.anchoredPosition = {52 * scale, 0};
    line->gameObject->rect.sizeDelta = {-60 * scale, 0};
    Text* ad = Label(bannerObject, "Ad", "Ad", int(8 * scale), kGold);
    ad->alignment = TextAnchor::UpperRight;
    ad->gameObject->rect.anchoredPosition = {-3 * scale, 2 * scale};
    bannerNpa = Label(bannerObject, "NonPersonalised", "Non-personalised", int(7 * scale), kPaper);
    bannerNpa->alignment = TextAnchor::LowerRight;
    bannerNpa->gameObject->rect.anchoredPosition = {-3 * scale, -2 * scale};
    // Hidden until Pump finds the slot behind bannerSlot loaded.
    bannerObject->SetActive(false);

    // The full-screen ad covers the scene and takes every tap that misses its close control.
    screen = root->AddChild("FullScreen");
    screen->rect.anchorMin = {0, 0};
    screen->rect.anchorMax = {1, 1};
    screen->rect.sizeDelta = {0, 0};
    Quad(screen, kInk);
    Text* mark = Label(screen, "Advertisement", "Advertisement", 44, kPaper);
    mark->alignment = TextAnchor::UpperLeft;
    mark->gameObject->rect.anchoredPosition = {40, 40};
    GameObject* art = screen->AddChild("Art");
    Place(art, {0.5f, 0.42f}, {}, {760, 760});
    Quad(art, kGold);
    GameObject* inner = art->AddChild("Inner");
    Place(inner, {0.5f, 0.5f}, {}, {560, 560});
    Quad(inner, kInk);
    Label(inner, "Mark", "?", 360, kGold);
    headline = Label(screen, "Headline", "", 64, kPaper);
    Place(headline->gameObject, {0.5f, 0.72f}, {}, {960, 220});
    Text* sub = Label(screen, "Subline", "Fifteen questions. One ladder. Play Vantaro.", 40, kGold);
    Place(sub->gameObject, {0.5f, 0.8f}, {}, {960, 120});
    countdown = Label(screen, "Countdown", "", 40, kPaper);
    Place(countdown->gameObject, {0.5f, 0.9f}, {}, {900, 80});
    screenNpa = Label(screen, "NonPersonalised", "Non-personalised ad", 32, kPaper);
    Place(screenNpa->gameObject, {0.5f, 0.95f}, {}, {900, 60});
    closeObject = screen->AddChild("Close");
    Place(closeObject, {1, 0}, {-90, 90}, {120, 120});
    Quad(closeObject, kPaper);
    // A tap here counts as not watched: a video ended this way gives no reward, and a placement
    // reports Skipped.
    closeObject->AddComponent<Button>()->AddListener([this] { Finish(false); });
    Label(closeObject, "Mark", "X", 64, kInk);
    screen->SetActive(false);

    w.Activate(root);
    hook = w.AddFrameHook([this] {
        // Later scenes are built above the canvas: keep it on top.
        if (root && world->roots().back().get() != root)
            if (auto kept = world->DetachRoot(root)) world->AttachRoot(std::move(kept));
        Pump();
    });
}

void State::Open(const std::string& name, bool isVideo, bool npa) {
    // A non-empty name is what marks an ad as up: the Show methods refuse while it is set, and
    // Finish does nothing once it is empty.
    showing = name;
    video = isVideo;
    shownAt = Now();
    if (!Canvas()) return;
    headline->text = isVideo ? "Climb the ladder to the top prize" : "Test what you know, one rung at a time";
    screenNpa->gameObject->SetActive(npa);
    // A video can be closed from its first moment; an interstitial gets its control from Pump
    // after kInterstitialCloseAfter.
    closeObject->SetActive(isVideo);
    screen->SetActive(true);
    // Only the sound stops; the listener switch stays the player's.
    World::Current().audio().backend().SetListenerEnabled(false);
    audioPaused = true;
    // Run at once, so the countdown text and the clearing of keys take effect now and not at the
    // next frame.
    Pump();
}

void State::Finish(bool watched) {
    if (showing.empty()) return;
    // Cleared before the handlers run, so one of them may show the next ad, and a nested Finish
    // stops at the test above.
    showing.clear();
    if (screen) screen->SetActive(false);
    if (audioPaused && World::HasCurrent())
        World::Current().audio().backend().SetListenerEnabled(AudioListener::heard());
    audioPaused = false;
    // All three are moved out before one is called, because a handler may open another ad, which
    // stores new handlers in the same members. The reward comes before the closing.
    auto rewarded = std::exchange(onRewarded, {});
    auto closed = std::exchange(onClosed, {});
    auto placement = std::exchange(placementDone, {});
    if (watched && rewarded) rewarded();
    if (closed) closed();
    if (placement) placement(watched ? ShowResult::Finished : ShowResult::Skipped);
}

void State::Pump() {
    double now = Now();
    // Loads still waiting go to the front and due ones to the back, both in their old order. With
    // now = 10 and due times 9.5, 12 and 10, pending keeps 12 and done gets 9.5 and 10. Due loads
    // leave the list before they are handled, so a request made meanwhile cannot disturb the loop.
    auto due = std::stable_partition(pending.begin(), pending.end(), [now](auto& p) { return p.due > now; });
    std::vector<Pending> done(std::make_move_iterator(due), std::make_move_iterator(pending.end()));
    pending.erase(due, pending.end());
    for (auto& p : done) {
        auto slot = p.slot.lock();
        // An ad destroyed meanwhile uses up no draw. A failed draw drops this load for good; the
        // slot has to be requested again.
        if (!slot || !Draw()) continue;
        slot->loaded = true;
        slot->npa = p.npa;
        if (p.filled) p.filled();
    }

    if (bannerObject) {
        auto slot = bannerSlot.lock();
        // The strip follows the slot at each run, so a banner that is reloading, or whose object
        // has been freed, disappears by itself.
        bool up = slot && slot->loaded;
        bannerObject->SetActive(up);
        if (up) bannerNpa->gameObject->SetActive(slot->npa);
    }

    if (showing.empty()) return;
    // Nothing pressed reaches the scene while an ad covers it.
    bool escape = Input::GetKeyDown("escape");
    // Escape has to be read before this, as the clearing takes it away too.
    Input::ClearKeysDown();
    double elapsed = now - shownAt;
    if (video && elapsed >= kVideoLength) {
        // Playing to the full length is the one path that counts as watched. The return matters: a
        // handler may have opened another ad, and elapsed still belongs to the old one.
        Finish(true);
        return;
    }
    if (!video && elapsed >= kInterstitialCloseAfter && closeObject) closeObject->SetActive(true);
    // Escape acts like a tap on the close control and so has to wait until that control is
    // visible.
    if (escape && closeObject && closeObject->activeSelf()) {
        Finish(false);
        return;
    }
    if (countdown) {
        // Rounded up, so 2.3 seconds left reads as 3. An interstitial's text goes empty when the
        // wait is over and the close control is there.
        double left = std::ceil((video ? kVideoLength : kInterstitialCloseAfter) - elapsed);
        if (video) countdown->text = "Reward in " + std::to_string(int(left)) + " s";
        else countdown->text = left > 0 ? "Close in " + std::to_string(int(left)) + " s" : "";
    }
}

namespace {
std::unique_ptr<HouseAds>& Script() {
    static std::unique_ptr<HouseAds> script;
    return script;
}

class HouseBanner : public BannerView {
public:
    HouseBanner(std::shared_ptr<State> s, std::string unit) : s_(std::move(s)), unit_(std::move(unit)) {}
    ~HouseBanner() override { Destroy(); }
    void LoadAd(const AdRequest& request) override {
        s_->Request(slot_, {"main", "banner", unit_, request.extras()});
        // The strip belongs to the banner that asked last; an earlier banner's load may still
        // complete but is not shown.
        s_->bannerSlot = slot_;
        s_->bannerUnit = unit_;
        s_->Canvas();
    }
    void Destroy() override {
        slot_->loaded = false;
        // A later banner keeps its claim. The next line hides the strip for it too, but Pump turns
        // it back on when it next runs.
        if (s_->bannerSlot.lock() == slot_) s_->bannerSlot.reset();
        if (s_->bannerObject) s_->bannerObject->SetActive(false);
    }

private:
    std::shared_ptr<State> s_;
    std::string unit_;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

class HouseInterstitial : public InterstitialAd {
public:
    HouseInterstitial(std::shared_ptr<State> s, std::string unit) : s_(std::move(s)), unit_(std::move(unit)) {}
    ~HouseInterstitial() override { Destroy(); }
    void LoadAd(const AdRequest& request) override {
        if (!destroyed_) s_->Request(slot_, {"main", "interstitial", unit_, request.extras()});
    }
    bool IsLoaded() const override { return !destroyed_ && slot_->loaded; }
    void Show() override {
        if (!IsLoaded() || !s_->showing.empty()) return;
        // A load pays for one showing, and the game must request the next.
        slot_->loaded = false;
        // The handler is read when the ad closes, so one detached meanwhile is not called.
        s_->onClosed = [this, alive = std::weak_ptr<Slot>(slot_)] {
            // The weak pointer is tested first: the slot dies with the ad, and once it is gone
            // this object must not be touched, not even to read destroyed_.
            if (!alive.lock() || destroyed_) return;
            // A copy: the handler may replace this very ad.
            if (auto closed = onAdClosed) closed();
        };
        s_->Open("interstitial", false, slot_->npa);
    }
    void Destroy() override {
        if (destroyed_) return;
        destroyed_ = true;
        slot_->loaded = false;
    }

private:
    std::shared_ptr<State> s_;
    std::string unit_;
    bool destroyed_ = false;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

class HouseRewarded : public RewardBasedVideoAd {
public:
    explicit HouseRewarded(State* s) : s_(s) {}
    void LoadAd(const AdRequest& request, const std::string& adUnitId) override {
        s_->Request(slot_, {"main", "rewarded", adUnitId, request.extras()});
    }
    bool IsLoaded() const override { return slot_->loaded; }
    void Show() override {
        if (!IsLoaded() || !s_->showing.empty()) return;
        slot_->loaded = false;
        // The handler is looked up when the reward falls due, so one set after Show still counts.
        s_->onRewarded = [this] {
            if (auto h = onAdRewarded) h();
        };
        s_->onClosed = [this] {
            if (auto h = onAdClosed) h();
        };
        s_->Open("rewarded", true, slot_->npa);
        // Raised after Open, so the ad already counts as up when the handler runs.
        if (auto opening = onAdOpening) opening();
    }

private:
    State* s_;  // the main network owns this object and keeps the state alive
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

class HouseMain : public MainAdNetwork {
public:
    // The rewarded ad takes its raw pointer from s_, so s_ must stay declared before rewarded_.
    explicit HouseMain(std::shared_ptr<State> s) : s_(std::move(s)), rewarded_(s_.get()) {}
    // Clears the stored handlers, which capture the rewarded ad, while that member still exists.
    ~HouseMain() override { s_->Drop(); }
    void Initialize(const std::string&) override {}
    std::unique_ptr<BannerView> CreateBanner(const std::string& unit, AdSize, AdPosition) override {
        return std::make_unique<HouseBanner>(s_, unit);
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unit) override {
        return std::make_unique<HouseInterstitial>(s_, unit);
    }
    RewardBasedVideoAd& RewardedVideo() override { return rewarded_; }
    const std::shared_ptr<State>& state() const { return s_; }

private:
    std::shared_ptr<State> s_;
    HouseRewarded rewarded_;
};

// The second network loads its placements itself, once started and after each showing.
class HouseVideo : public VideoAdNetwork {
public:
    explicit HouseVideo(std::shared_ptr<State> s) : s_(std::move(s)) {}
    ~HouseVideo() override { s_->Drop(); }
    void Initialize(const std::string&, bool) override {
        for (auto& [name, slot] : placements_) Reload(name, slot);
    }
    bool IsReady(const std::string& placement) const override {
        auto* slot = Find(placement);
        // A placement is not ready while another full-screen ad is up, even with its own load
        // complete.
        return slot && slot->loaded && s_->showing.empty();
    }
    void Show(const std::string& placement, std::function<void(ShowResult)> callback) override {
        if (!IsReady(placement)) {
            if (callback) callback(ShowResult::Failed);
            return;
        }
        for (auto& [name, slot] : placements_)
            if (name == placement) {
                slot->loaded = false;
                s_->placementDone = [this, name = name, slot = slot, callback = std::move(callback)](ShowResult r) {
                    // The next load is queued before the game hears the outcome, and also when the
                    // game gave no callback.
                    Reload(name, slot);
                    if (callback) callback(r);
                };
                // Placement loads carry no extras, so the "Non-personalised" label stays off.
                s_->Open(name, true, false);
                return;
            }
    }

private:
    const Slot* Find(const std::string& placement) const {
        for (auto& [name, slot] : placements_)
            if (name == placement) return slot.get();
        return nullptr;
    }
    void Reload(const std::string& name, const std::shared_ptr<Slot>& slot) {
        s_->Request(slot, {"video", name, name, {}});
    }
    std::shared_ptr<State> s_;
    std::vector<std::pair<std::string, std::shared_ptr<Slot>>> placements_ = {
        {"video", std::make_shared<Slot>()}, {"rewardedVideo", std::make_shared<Slot>()}};
};
}  // namespace

HouseAdsOptions HouseAdsOptions::FromSettings(const Settings& settings, uint64_t seed) {
    HouseAdsOptions o;
    o.seed = seed;
    auto number = [&](const char* key, double& out, double lo, double hi) {
        const auto& j = settings.GetJson(key);
        // Null keeps the default silently; a value that is no number or lies outside the bounds
        // keeps it with a warning. The bounds themselves are allowed: a fill rate of 1 is taken,
        // 1.5 is not.
        if (j.is_null()) return;
        if (j.is_number() && j.get<double>() >= lo && j.get<double>() <= hi) out = j.get<double>();
        else Debug::LogWarning(std::string("setting ") + key + " is out of range; keeping " + std::to_string(out));
    };
    number("houseAdLoadDelay", o.loadDelay, 0, 600);
    number("houseAdFillRate", o.fillRate, 0, 1);
    return o;
}

HouseAds& HouseAds::Install(const HouseAdsOptions& options) {
    auto state = std::make_shared<State>();
    state->options = options;
    // Its own stream: the seed is mixed so it never repeats the game's draws.
    state->fillDraws.seed(options.seed ^ 0x9e3779b97f4a7c15ULL);
    // House networks already in place are destroyed here, and their destructors take down a
    // showing ad without calling the game's handlers.
    AdNetworks::Install(std::make_unique<HouseMain>(state), std::make_unique<HouseVideo>(state));
    Script() = std::make_unique<HouseAds>();
    Script()->state = state;
    return *Script();
}

HouseAds* HouseAds::Installed() {
    auto* main = dynamic_cast<HouseMain*>(&AdNetworks::Main());
    // The script can outlive its networks when others are installed, so it counts only while its
    // State is the one the current main network uses.
    if (!main || !Script() || Script()->state != main->state()) return nullptr;
    return Script().get();
}

// Hands over the log and leaves it empty, so each request is read once.
std::vector<HouseAds::Load> HouseAds::TakeLoads() { return std::exchange(state->loads, {}); }
std::string HouseAds::showing() const { return state->showing; }
bool HouseAds::closeShown() const {
    return !state->showing.empty() && state->closeObject && state->closeObject->activeSelf();
}
bool HouseAds::Close() {
    // Bound by the same wait as the player: an interstitial cannot be closed before its control is
    // visible. Closing a video this way gives no reward.
    if (!closeShown()) return false;
    state->Finish(false);
    return true;
}
GameObject* HouseAds::banner() const {
    // Null when the strip is hidden as well as when no canvas has been built.
    return state->bannerObject && state->bannerObject->activeSelf() ? state->bannerObject : nullptr;
}
std::string HouseAds::bannerUnitId() const { return state->bannerUnit; }
bool HouseAds::audioPaused() const { return state->audioPaused; }
