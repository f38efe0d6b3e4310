/*
 * Feeds a small window scene with Show and Hide triggers and checks where its animator ends up and
 * whether the window can be tapped. The scene text defines clips, states and transitions; the
 * tests load it into a TestWorld, set triggers, advance time and read the state and the alpha of
 * the CanvasGroup. The rule under test is that the trigger set last decides, even when several are
 * set before one frame.
 */
#include "platform/engine/Animator.h"

#include <gtest/gtest.h>

#include "platform/engine/UI.h"
#include "support/TestWorld.h"

namespace {
// The game's window controller: every trigger has a transition from every state, and Show
// and Hide each loop on the state they lead to.
const char* kWindowScene = R"({
  "clips": {
    "Hidden": { "length": 0, "tracks": [ {"path": "", "property": "alpha", "keys": [[0, 0]]} ] },
    "FadeOut": { "length": 0.3, "tracks": [ {"path": "", "property": "alpha", "keys": [[0, 1], [0.3, 0]]} ] },
    "FadeIn": { "length": 0.3, "tracks": [ {"path": "", "property": "alpha", "keys": [[0, 0], [0.3, 1]]} ] },
    "Shown": { "length": 0, "tracks": [ {"path": "", "property": "alpha", "keys": [[0, 1]]} ] }
  },
  "controllers": {
    "Window": { "entry": "Hidden",
      "states": { "Hidden": {"clip": "Hidden"}, "Hide": {"clip": "FadeOut", "next": "Hidden"},
                  "Show": {"clip": "FadeIn", "next": "Stay"}, "Stay": {"clip": "Shown"} },
      "transitions": [
        {"from": "Hidden", "trigger": "Show", "to": "Show"}, {"from": "Show", "trigger": "Show", "to": "Show"},
        {"from": "Stay", "trigger": "Show", "to": "Stay"}, {"from": "Hide", "trigger": "Show", "to": "Show"},
        {"from": "Hidden", "trigger": "Hide", "to": "Hidden"}, {"from": "Show", "trigger": "Hide", "to": "Hide"},
        {"from": "Stay", "trigger": "Hide", "to": "Hide"}, {"from": "Hide", "trigger": "Hide", "to": "Hide"} ] }
  },
  "objects": [
    { "name": "Window", "components": [ {"type": "CanvasGroup"}, {"type": "Animator", "controller": "Window"} ] }
  ]
})";

// Triggers set together (in one frame), then that much game time.
struct Step {
    std::vector<std::string> triggers;
    // Time to run after the triggers. AnimatorClosing uses a negative value for no time at all, so
    // that the triggers are still waiting when it looks.
    double seconds;
};

struct TriggerCase {
    const char* name;
    std::vector<Step> steps;
    const char* state;  // where the window ends
};

// Each fade lasts 0.3 s, so a step of 1 s runs it to its end, while 0.1 s stops in the middle of
// it. Hide set during a fade in, for instance, leads through the fade out to Hidden.
const std::vector<TriggerCase> kTriggerCases = {
    {"ShowOpens", {{{"Show"}, 1}}, "Stay"},
    {"ShowThenHideInOneFrameEndsClosed", {{{"Show", "Hide"}, 1}}, "Hidden"},
    {"HideWhileClosedThenShowInOneFrameOpens", {{{"Hide", "Show"}, 1}}, "Stay"},
    {"OpenThenHideAndShowInOneFrameOpensAgain", {{{"Show"}, 1}, {{"Hide", "Show"}, 1}}, "Stay"},
    {"OpenThenShowAndHideInOneFrameCloses", {{{"Show"}, 1}, {{"Show", "Hide"}, 1}}, "Hidden"},
    {"ATriggerSetAgainCountsAsTheLatest", {{{"Show"}, 1}, {{"Hide", "Show", "Hide"}, 1}}, "Hidden"},
    {"ShowDuringTheFadeOutOpens", {{{"Show"}, 1}, {{"Hide"}, 0.1}, {{"Show"}, 1}}, "Stay"},
    {"HideDuringTheFadeInCloses", {{{"Show"}, 0.1}, {{"Hide"}, 1}}, "Hidden"},
    {"OpenAgainAndAgainStaysOpen", {{{"Show"}, 1}, {{"Show"}, 0}, {{"Show"}, 1}}, "Stay"},
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of
// TriggerCase. It makes failures show the name of the case.
void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class AnimatorTriggers : public ::testing::TestWithParam<TriggerCase> {};
}  // namespace

TEST_P(AnimatorTriggers, EndInTheStateOfTheLastWish) {
    TestWorld w;
    ASSERT_TRUE(w.Load("Test", Json::parse(kWindowScene)));
    auto* anim = w->Find("Window")->GetComponent<Animator>();
    auto* group = w->Find("Window")->GetComponent<CanvasGroup>();
    ASSERT_NE(anim, nullptr);
    // Lets the animator settle in its entry state before the first trigger.
    w.Frames(1);
    for (auto& step : GetParam().steps) {
        for (auto& t : step.triggers) anim->SetTrigger(t);
        // Handles the triggers of the step together, and makes sure that even a step of 0 seconds
        // gets a frame.
        w.Frames(1);
        w.Seconds(step.seconds);
    }
    EXPECT_EQ(anim->currentState(), GetParam().state);
    // The picture agrees with the state: a window thought open is seen.
    EXPECT_EQ(group->alpha, anim->IsInState("Stay") ? 1.0f : 0.0f);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, AnimatorTriggers, ::testing::ValuesIn(kTriggerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A window on its way out still shows, but takes no taps: from the frame its Hide is set,
// through the fade, unless a Show set after it keeps it open.
TEST(AnimatorClosing, AWindowFadingOutTakesNoTaps) {
    struct Case {
        const char* name;
        std::vector<Step> steps;  // after the window is open
        bool takesTaps;
    };
    const Case cases[] = {
        {"open", {}, true},
        {"hide set in this frame", {{{"Hide"}, -1}}, false},
        {"a tenth of a second into the fade", {{{"Hide"}, 0.1}}, false},
        {"hide then show in one frame", {{{"Hide", "Show"}, -1}}, true},
        {"opening again during the fade", {{{"Hide"}, 0.1}, {{"Show"}, 0.05}}, true},
    };
    for (auto& c : cases) {
        TestWorld w;
        ASSERT_TRUE(w.Load("Test", Json::parse(kWindowScene)));
        GameObject* window = w->Find("Window");
        // The taps are asked about for a child, since it is the group on the parent that has to
        // block them.
        GameObject* ok = w.Make("Ok", window);
        auto* anim = window->GetComponent<Animator>();
        anim->SetTrigger("Show");
        // Long enough for the 0.3 s fade in to end in Stay.
        w.Seconds(1);
        for (auto& step : c.steps) {
            for (auto& t : step.triggers) anim->SetTrigger(t);
            // With -1 no frame runs, so the answer has to take account of triggers that are set
            // but not yet handled.
            if (step.seconds >= 0) w.Seconds(step.seconds);
        }
        // Applies only to the case that stops inside the fade: after 0.1 of 0.3 s the alpha is
        // still about two thirds.
        if (!c.takesTaps && !c.steps.empty() && c.steps.back().seconds > 0) {
            EXPECT_GT(window->GetComponent<CanvasGroup>()->alpha, 0.0f) << c.name << ": the window still shows";
        }
        EXPECT_EQ(GroupsAllowInteraction(ok), c.takesTaps) << c.name;
    }
}
