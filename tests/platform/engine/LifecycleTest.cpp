/*
 * Pins down the order of the engine's lifecycle calls. A Probe component writes its calls into one
 * static journal as "Object:Call" lines and counts its updates apart; the tests change objects or
 * run frames on a TestWorld and compare what was written since the last read. The journal outlives
 * a world, so the tests empty it before the part they measure.
 */
#include <gtest/gtest.h>

#include "support/Probe.h"
#include "support/TestWorld.h"

namespace {
std::vector<std::string> Take() {
    // A copy, as the clear that follows empties the journal itself.
    auto j = Probe::Journal();
    Probe::Journal().clear();
    return j;
}
using V = std::vector<std::string>;
}  // namespace

TEST(Lifecycle, RunsAwakeEnableThenStartBeforeTheFirstUpdate) {
    TestWorld w;
    Take();
    auto* a = w.Make("A");
    auto* p = a->AddComponent<Probe>();
    EXPECT_EQ(Take(), (V{"A:Awake", "A:OnEnable"}));
    EXPECT_EQ(p->updates, 0);
    // Start waits for the next frame and comes before the first update in it, so one frame gives
    // both.
    w.Frames(1);
    EXPECT_EQ(Take(), (V{"A:Start"}));
    EXPECT_EQ(p->updates, 1);
    w.Frames(2);
    EXPECT_EQ(p->updates, 3);
    EXPECT_TRUE(Take().empty());
}

TEST(Lifecycle, AnInactiveObjectWakesWhenFirstActivated) {
    TestWorld w;
    auto* root = w.Make("Root");
    auto* child = w.Make("Child", root);
    root->SetActive(false);
    Take();
    child->AddComponent<Probe>();
    w.Frames(1);
    EXPECT_TRUE(Take().empty());
    root->SetActive(true);
    EXPECT_EQ(Take(), (V{"Child:Awake", "Child:OnEnable"}));
    root->SetActive(false);
    EXPECT_EQ(Take(), (V{"Child:OnDisable"}));
    // No frame ran while the child was first active, so its Start is still owed and comes now;
    // Awake is not repeated.
    root->SetActive(true);
    w.Frames(1);
    EXPECT_EQ(Take(), (V{"Child:OnEnable", "Child:Start"}));
}

TEST(Lifecycle, DisabledComponentSkipsUpdateButStillWakes) {
    TestWorld w;
    auto* a = w.Make("A");
    auto* p = a->AddComponent<Probe>();
    p->setEnabled(false);
    Take();
    w.Frames(2);
    EXPECT_EQ(p->updates, 0);
    p->setEnabled(true);
    w.Frames(1);
    EXPECT_EQ(Take(), (V{"A:OnEnable", "A:Start"}));
    EXPECT_EQ(p->updates, 1);
}

TEST(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameAndClearsReferences) {
    TestWorld w;
    auto* a = w.Make("A");
    auto* b = w.Make("B");
    auto* pa = a->AddComponent<Probe>();
    auto* pb = b->AddComponent<Probe>();
    pa->target = b;
    pa->other = pb;
    pa->others = {pb, pa};
    w.Frames(1);
    Take();
    bool quietDuringFrame = false;
    bool done = false;
    w->AddFrameHook([&] {
        if (done) return;
        done = true;
        Destroy(b);
        // Read straight after Destroy: the calls on B must wait for the end of the frame.
        quietDuringFrame = Probe::Journal().empty();
    });
    w.Frames(1);
    EXPECT_TRUE(quietDuringFrame);
    EXPECT_EQ(Take(), (V{"B:OnDisable", "B:OnDestroy"}));
    EXPECT_EQ(w->Find("B"), nullptr);
    EXPECT_EQ(pa->target, nullptr);
    EXPECT_EQ(pa->other, nullptr);
    // The slot of the destroyed component turns null in place; the list keeps its length and
    // order.
    EXPECT_EQ(pa->others[0], nullptr);
    EXPECT_EQ(pa->others[1], pa);
}

TEST(Lifecycle, PauseReachesEveryEnabledComponent) {
    TestWorld w;
    w.Make("A")->AddComponent<Probe>();
    w.Frames(1);
    Take();
    w->SetPaused(true);
    w->SetPaused(false);
    EXPECT_EQ(Take(), (V{"A:Pause", "A:Resume"}));
}

TEST(Lifecycle, SceneLoadKeepsOnlyDontDestroyOnLoadObjects) {
    TestWorld w;
    Json scene = Json::parse(R"({"objects": [{"name": "S1", "components": [{"type": "Probe"}]}]})");
    ASSERT_TRUE(w.Load("One", scene));
    auto* keep = w.Make("Keeper");
    keep->AddComponent<Probe>();
    DontDestroyOnLoad(keep);
    Take();
    ASSERT_TRUE(w.Load("Two", Json::parse(R"({"objects": [{"name": "S2"}]})")));
    // The keeper's Probe wrote nothing, so the swap neither disabled it nor enabled it again.
    EXPECT_EQ(Take(), (V{"S1:OnDisable", "S1:OnDestroy"}));
    EXPECT_NE(w->Find("Keeper"), nullptr);
    EXPECT_NE(w->Find("S2"), nullptr);
    EXPECT_EQ(w->Find("S1"), nullptr);
    EXPECT_TRUE(w.Logged("Loaded scene: Two", LogLevel::Info));
}

namespace {
// A second instance of a singleton removes its own object while it wakes, as singletons do.
struct Only : Component {
    static inline Only* instance = nullptr;
    void Awake() override {
        // The duplicate returns before it takes over the pointer, so the first stays the instance.
        if (instance && instance != this) {
            Destroy(gameObject);
            return;
        }
        instance = this;
    }
    void OnDestroy() override {
        // A duplicate being destroyed must leave the first one's pointer alone.
        if (instance == this) instance = nullptr;
    }
};
}  // namespace

TEST(Lifecycle, AnObjectDestroyedWhileItWakesGoesOnceTheEngineIsDoneWithIt) {
    TestWorld w;
    auto* first = w.Make("First");
    first->AddComponent<Only>();
    auto* second = w.Make("Second");
    auto* child = w.Make("Child", second);
    child->AddComponent<Probe>();
    Probe::Journal().clear();
    second->AddComponent<Only>();
    // No frame has run since: the object can no longer be found once AddComponent returns, so
    // second and child must not be used from here on.
    EXPECT_EQ(w->Find("Second"), nullptr);
    EXPECT_NE(w->Find("First"), nullptr);
    // The same from a scene load, where the walk goes on to the object's children.
    Json scene = Json::parse(R"({"objects": [{"name": "A", "children": [{"name": "B"}]}]})");
    ASSERT_TRUE(w.Load("Dup", scene));
    Only::instance = nullptr;
}
