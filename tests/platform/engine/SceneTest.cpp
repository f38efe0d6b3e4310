/*
 * Loads one JSON scene into a TestWorld and checks what comes out of it: fields, references,
 * layout, taps and animation. The fixture keeps a pointer to the scene's Probe, whose counter and
 * journal record what the button binding and the clip event did. Clicks take effect within the
 * call, but triggers and clips move on as the test steps the world with Frames or Seconds, so a
 * step stands between such an action and its check. The audio test needs no scene and builds its
 * source by hand.
 */
#include <gtest/gtest.h>

#include "platform/engine/Animator.h"
#include "platform/engine/Audio.h"
#include "platform/engine/UI.h"
#include "support/Probe.h"
#include "support/TestWorld.h"

namespace {
// A window with a button over a full-screen backdrop, a probe that the button calls, a
// template for two labels, and an animator that fades the window in.
const char* kScene = R"({
  "templates": {
    "Label": { "components": [ {"type": "Text", "fontSize": 30, "text": "?"} ], "rect": {"size": [200, 50]} }
  },
  "clips": {
    "FadeIn": { "length": 0.5, "tracks": [ {"path": "", "property": "alpha", "keys": [[0, 0], [0.5, 1]]} ],
                "events": [ {"time": 0.5, "function": "Ping"} ] },
    "Out": { "length": 0.2, "tracks": [ {"path": "Ok", "property": "active", "keys": [[0, true], [0.2, false]]} ] }
  },
  "controllers": {
    "Window": { "entry": "Hidden",
      "states": { "Hidden": {}, "Show": {"clip": "FadeIn", "next": "Stay"}, "Stay": {}, "Hide": {"clip": "Out"} },
      "transitions": [ {"from": "any", "trigger": "Show", "to": "Show"}, {"from": "Stay", "trigger": "Hide", "to": "Hide"} ] }
  },
  "objects": [
    { "name": "Canvas", "rect": {"fill": true}, "children": [
      { "name": "Backdrop", "rect": {"fill": true}, "components": [ {"type": "Image", "color": "#00000080"} ] },
      { "name": "Window", "rect": {"anchor": [0.5, 0.5], "size": [800, 600]},
        "components": [ {"type": "CanvasGroup"}, {"type": "Animator", "controller": "Window"},
                        {"type": "Probe", "label": "win", "target": "Canvas/Window/Ok", "other": "Canvas/Window:Probe"} ],
        "children": [
          { "name": "Ok", "rect": {"anchor": [0.5, 1], "pivot": [0.5, 1], "size": [300, 100]},
            "components": [ {"type": "Image"}, {"type": "Button", "onClick": [["Canvas/Window:Probe.Add", 5]]} ] },
          { "name": "Title", "use": "Label", "components": [ {"type": "Text", "text": "Hello"} ] },
          { "name": "Sub", "use": "Label" }
        ] }
    ] }
  ]
})";

struct SceneFixture : ::testing::Test {
    TestWorld w;
    Probe* probe = nullptr;
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null probe.
        ASSERT_TRUE(w.Load("Test", Json::parse(kScene)));
        probe = w->Find("Canvas/Window")->GetComponent<Probe>();
        ASSERT_NE(probe, nullptr);
    }
    Vector2 CentreOf(const char* path) { return w->Find(path)->WorldRect().center(); }
};
}  // namespace

TEST_F(SceneFixture, FieldsAndReferencesComeFromTheFile) {
    EXPECT_EQ(probe->label, "win");
    EXPECT_EQ(probe->target, w->Find("Canvas/Window/Ok"));
    EXPECT_EQ(probe->other, probe);
    // Title's own Text entry overrides the template's "?", while Sub brings no components and gets
    // the template's font size of 30.
    EXPECT_EQ(w->Find("Canvas/Window/Title")->GetComponent<Text>()->text, "Hello");
    EXPECT_EQ(w->Find("Canvas/Window/Sub")->GetComponent<Text>()->fontSize, 30);
    Rect ok = w->Find("Canvas/Window/Ok")->WorldRect();
    // The numbers fit a 1080 by 1920 canvas, where the centred window spans x 140 to 940 and y 660
    // to 1260. Anchor and pivot [0.5, 1] put the button's middle at x 540 and one edge at y 1260:
    // 540 - 150 = 390 and 1260 - 100 = 1160.
    EXPECT_EQ(ok, (Rect{390, 1160, 300, 100}));
}

TEST_F(SceneFixture, ATapClicksTheTopMostButtonAndRunsBindingsThenListeners) {
    std::vector<int> order;
    auto* button = w->Find("Canvas/Window/Ok")->GetComponent<Button>();
    // Records the counter at call time: 5 if the binding ran first, 0 if the listener did.
    button->AddListener([&] { order.push_back(probe->counter); });
    EXPECT_TRUE(w->events().Tap(CentreOf("Canvas/Window/Ok")));
    EXPECT_EQ(probe->counter, 5);
    EXPECT_EQ(order, (std::vector<int>{5}));  // the listener saw the binding's effect
    button->RemoveAllListeners();
    EXPECT_TRUE(w->events().Tap(CentreOf("Canvas/Window/Ok")));
    EXPECT_EQ(order.size(), 1u);
    // Off the button the backdrop takes the tap: nothing clicks.
    EXPECT_FALSE(w->events().Tap({10, 10}));
}

TEST_F(SceneFixture, TapsDoNotReachButtonsThatCannotTakeThem) {
    GameObject* ok = w->Find("Canvas/Window/Ok");
    auto* group = w->Find("Canvas/Window")->GetComponent<CanvasGroup>();
    auto* button = ok->GetComponent<Button>();
    std::string why;
    // One way to make the button unclickable and the step that takes it back, so that each case is
    // tried alone.
    struct Case {
        const char* name;
        std::function<void()> apply, undo;
    };
    GameObject* cover = w.Make("Cover", w->Find("Canvas"));
    cover->rect.anchorMin = {0, 0};
    cover->rect.anchorMax = {1, 1};
    cover->rect.sizeDelta = {0, 0};
    auto* coverImage = cover->AddComponent<Image>();
    // Stays disabled until the "covered" case; enabled, it would refuse the click in the other
    // cases too and hide what they test.
    coverImage->setEnabled(false);
    std::vector<Case> cases = {
        {"inactive", [&] { ok->SetActive(false); }, [&] { ok->SetActive(true); }},
        {"not interactable", [&] { button->interactable = false; }, [&] { button->interactable = true; }},
        {"group not interactable", [&] { group->interactable = false; }, [&] { group->interactable = true; }},
        {"group transparent", [&] { group->alpha = 0; }, [&] { group->alpha = 1; }},
        {"covered", [&] { coverImage->setEnabled(true); }, [&] { coverImage->setEnabled(false); }},
    };
    for (auto& c : cases) {
        c.apply();
        EXPECT_FALSE(w->events().ClickObject(ok, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        c.undo();
    }
    // No refused click ran the binding, so the single accepted click below brings the counter to
    // exactly 5.
    EXPECT_EQ(probe->counter, 0);
    EXPECT_TRUE(w->events().ClickObject(ok, &why)) << why;
    EXPECT_EQ(probe->counter, 5);
    // A transparent cover does not block.
    coverImage->setEnabled(true);
    coverImage->color.a = 0;
    EXPECT_TRUE(w->events().ClickObject(ok, &why)) << why;
}

TEST_F(SceneFixture, TriggersMoveTheAnimatorAndItsClipsTweenAndCallEvents) {
    auto* anim = w->Find("Canvas/Window")->GetComponent<Animator>();
    auto* group = w->Find("Canvas/Window")->GetComponent<CanvasGroup>();
    w.Frames(1);
    // The journal is static and not tied to this probe, so it is emptied here to leave only what
    // the animation adds.
    Probe::Journal().clear();
    EXPECT_TRUE(anim->IsInState("Hidden"));
    anim->SetTrigger("Show");
    EXPECT_TRUE(anim->IsInState("Hidden"));  // acted on by the next frame
    w.Frames(1);
    EXPECT_TRUE(anim->IsInState("Show"));
    // Halfway through the 0.5 second fade from 0 to 1, alpha is due at about 0.5. The tolerance of
    // 0.05 allows for 0.025 seconds of drift from stepping in frames.
    w.Seconds(0.25);
    EXPECT_NEAR(group->alpha, 0.5f, 0.05f);
    // At 0.55 seconds in total the clip is over, so "next" has moved Show on to Stay without a
    // trigger, and alpha rests exactly on its last key.
    w.Seconds(0.3);
    EXPECT_TRUE(anim->IsInState("Stay"));
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_EQ(Probe::Journal(), (std::vector<std::string>{"Window:Ping"}));
    anim->SetTrigger("Hide");
    // Out lasts 0.2 seconds and Hide names no next state, so the animator is still in Hide after
    // the clip has ended.
    w.Seconds(0.3);
    EXPECT_TRUE(anim->IsInState("Hide"));
    EXPECT_FALSE(w->Find("Canvas/Window/Ok")->activeSelf());
    EXPECT_EQ(anim->TakeReceivedTriggers(), (std::vector<std::string>{"Show", "Hide"}));
    EXPECT_TRUE(anim->TakeReceivedTriggers().empty());
}

TEST_F(SceneFixture, ATriggerWithNoTransitionWaitsUntilOneTakesIt) {
    auto* anim = w->Find("Canvas/Window")->GetComponent<Animator>();
    anim->SetTrigger("Hide");  // nothing leaves Hidden on Hide
    w.Frames(2);
    EXPECT_TRUE(anim->IsInState("Hidden"));
    anim->SetTrigger("Show");
    w.Seconds(0.6);  // Show plays out into Stay, where the waiting Hide is taken
    EXPECT_TRUE(anim->IsInState("Hide"));
}

TEST(Audio, OneShotsLayerOnASourceAndStopEndsThemToo) {
    TestWorld w;
    auto* src = w.Make("Music")->AddComponent<AudioSource>();
    auto loop = std::make_shared<AudioClip>();
    loop->name = "Question1_5";
    loop->length = 4;
    auto shot = std::make_shared<AudioClip>();
    shot->name = "RightAnswer";
    shot->length = 1;
    src->clip = loop;
    src->loop = true;
    src->Play();
    src->PlayOneShot(shot);
    EXPECT_EQ(src->clip, loop);  // the shot does not replace the clip
    // Ten seconds is two and a half rounds of the 4 second clip, so it is looping that keeps the
    // source playing; the 1 second shot is long over.
    w.Seconds(10);
    EXPECT_TRUE(src->isPlaying());
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    src->loop = false;
    src->PlayOneShot(shot);
    EXPECT_TRUE(src->isPlaying());
    w.Seconds(1.1);
    EXPECT_FALSE(src->isPlaying());
    auto events = w->audio().Take();
    // One Play, two PlayOneShot and one Stop: a shot that runs out by itself adds no event.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].op, "Play");
    EXPECT_EQ(events[0].clip, "Question1_5");
    EXPECT_TRUE(events[0].loop);
    EXPECT_EQ(events[1].op, "PlayOneShot");
    EXPECT_EQ(events[1].clip, "RightAnswer");
    EXPECT_EQ(events[2].op, "Stop");
    EXPECT_EQ(events[0].source, "Music");
}
