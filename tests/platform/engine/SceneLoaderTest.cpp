/*
 * Checks how scene files become object trees and how one scene replaces another. The fixture
 * points the loader at the test scenes and the tests load them by name, or build small scenes as
 * JSON in place, then look objects up by path. A load either succeeds and swaps the scenes, or
 * logs an error and leaves the running one as it was. Probes record their lifecycle calls in a
 * shared journal, which shows the order of a swap and that a failed load makes no calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/engine/SceneLoader.h"
#include "platform/engine/UI.h"
#include "support/Probe.h"
#include "support/TestWorld.h"

namespace {
struct SceneFiles : ::testing::Test {
    void SetUp() override { setenv("VANTARO_SCENE_PATH", VANTARO_SOURCE_DIR "/tests/fixtures/scenes", 1); }
    // Built before SetUp runs, so the scene path is set after the world exists and before the
    // first load.
    TestWorld w;
    // A missing object and one without a Text both give "(none)", so a wrong path shows as a
    // failed comparison rather than a crash.
    std::string TextAt(const char* path) {
        GameObject* o = w->Find(path);
        return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->text : "(none)";
    }
};
}  // namespace

TEST_F(SceneFiles, AnInstanceIsTheSubSceneRootWithTheInstancingKeysMergedByChildPath) {
    ASSERT_TRUE(w->LoadScene("Loader/Composed"));
    // Without a name or keys of its own, the instance is the sub-scene's root as written.
    EXPECT_EQ(TextAt("Canvas/Window/Title"), "Window");
    EXPECT_EQ(w->Find("Canvas/Window")->GetComponent<Probe>()->label, "window");
    EXPECT_TRUE(w->Find("Canvas/Window/Body/Label")->activeSelf());
    // The second instance is renamed, moved, and overridden child by child.
    GameObject* left = w->Find("Canvas/Left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetComponent<Probe>()->label, "left");
    EXPECT_EQ(left->components().size(), 1u);  // merged by type, not added
    EXPECT_EQ(left->rect.anchoredPosition, (Vector2{-200, 0}));
    EXPECT_EQ(left->rect.sizeDelta, (Vector2{800, 600}));  // rect keys merge one by one
    EXPECT_EQ(TextAt("Canvas/Left/Title"), "Left");
    EXPECT_EQ(w->Find("Canvas/Left/Title")->GetComponent<Text>()->fontSize, 30);
    GameObject* label = w->Find("Canvas/Left/Body/Label");
    // The same child is active in the first instance: an override stays with the instance that
    // makes it.
    EXPECT_FALSE(label->activeSelf());
    EXPECT_EQ(label->GetComponent<Text>()->fontSize, 24);
    EXPECT_EQ(label->GetComponent<Text>()->text, "?");
    // Instances nest, and the sub-scene's template serves the scene that instances it.
    EXPECT_NE(w->Find("Canvas/Left/Body/Badge")->GetComponent<Image>(), nullptr);
    // An instance can add a child of its own; the one beside it does not get it.
    EXPECT_EQ(TextAt("Canvas/Left/Extra"), "?");
    EXPECT_EQ(w->Find("Canvas/Window/Extra"), nullptr);
    // Two instances, two children: a sub-scene's root takes the instance's place with no extra
    // object around it.
    EXPECT_EQ(w->Find("Canvas")->children().size(), 2u);
}

TEST_F(SceneFiles, AButtonWrittenByHandCallsItsOperationWhenClicked) {
    ASSERT_TRUE(w->LoadScene("Loader/ClickMe"));
    auto* probe = w->Find("Canvas/Counter")->GetComponent<Probe>();
    std::string why;
    // Clicks once by object and once by the point at the middle of its rectangle; both must be
    // accepted.
    EXPECT_TRUE(w->events().ClickObject(w->Find("Canvas/Add"), &why)) << why;
    EXPECT_TRUE(w->events().Tap(w->Find("Canvas/Add")->WorldRect().center()));
    EXPECT_EQ(probe->counter, 6);
}

// Each bad file fails with one error naming file, path and field; the running scene stays,
// still updating, and no lifecycle call reaches either tree.
TEST_F(SceneFiles, ABadSceneFileFailsWithWhereAndTheRunningSceneStays) {
    struct Case {
        const char* scene;
        const char* error;  // after "Scene '<scene>' couldn't be loaded: "
    };
    // The place named is where the fault lies, not always the scene asked for: CycleA fails in
    // CycleB.json, the file that closes the ring, and TwoRoots in the sub-scene. The range cases
    // carry 3000000000, beyond the 2147483647 of a signed 32-bit int, and 1e+300, beyond a float.
    // TooDeep gives a line instead of an object path, and "../Game" is turned down by its name, so
    // no file is mentioned.
    const Case cases[] = {
        {"Bad/UnknownTopKey", "Bad/UnknownTopKey.json: prefabs: unknown top-level key"},
        {"Bad/UnknownObjectKey", "Bad/UnknownObjectKey.json: Root/X: visible: unknown object key"},
        {"Bad/UnknownRectKey", "Bad/UnknownRectKey.json: Root: rect.margin: unknown rect key"},
        {"Bad/UnknownComponent", "Bad/UnknownComponent.json: Root: Nope: unknown component type"},
        {"Bad/UnknownField", "Bad/UnknownField.json: Root/X: Probe.colour: unknown field"},
        {"Bad/WrongType", "Bad/WrongType.json: Root/X: Probe.counter: cannot take \"five\""},
        {"Bad/WrongTypeEnabled", "Bad/WrongTypeEnabled.json: Root: Probe.enabled: cannot take \"yes\""},
        {"Bad/WrongTypeUse", "Bad/WrongTypeUse.json: Root: use: cannot take 3"},
        {"Bad/WrongTypeColor", "Bad/WrongTypeColor.json: Root: Image.color: cannot take [\"red\",0,0]"},
        {"Bad/OutOfRange", "Bad/OutOfRange.json: Root/Label: Text.fontSize: cannot take 3000000000.0"},
        {"Bad/OutOfRangeEnum", "Bad/OutOfRangeEnum.json: Root: Text.fontStyle: cannot take 7"},
        {"Bad/OutOfRangeFloat", "Bad/OutOfRangeFloat.json: Root: Probe.speed: cannot take 1e+300"},
        {"Bad/TooDeep", "Bad/TooDeep.json: line 2: nesting deeper than 64"},
        {"Bad/NotJson", "Bad/NotJson.json: not valid JSON"},
        {"Bad/MissingInstance", "Bad/MissingInstance.json: Root/Menu: instance: no scene file Bad/Nowhere.json"},
        {"Bad/BadInstanceName", "Bad/BadInstanceName.json: Root/Menu: instance: not a scene name"},
        {"Bad/CycleA", "Bad/CycleB.json: B/A: instance: instance cycle: Bad/CycleA -> Bad/CycleB -> Bad/CycleA"},
        {"Bad/TwoRoots", "Bad/TwoRootsSub.json: objects: an instanced scene holds exactly one root object"},
        {"Bad/UnknownTemplate", "Bad/UnknownTemplate.json: Root/X: use: unknown template Nope"},
        {"Bad/Clash", "Loader/Window.json: templates.Caption: template also defined differently in Bad/Clash.json"},
        {"Bad/MissingReference",
         "Bad/MissingReference.json: Root/X: Probe.target: no object or component \"Root/Nowhere\""},
        {"Bad/BadBinding", "Bad/BadBinding.json: Root: Button.onClick[0]: Probe has no operation Nope"},
        {"Bad/BadClip", "Bad/BadClip.json: clips.Pop: length: not a number: \"long\""},
        {"../Game", "not a scene name"},
    };
    ASSERT_TRUE(w->LoadScene("Loader/Composed"));
    auto* running = w->Find("Canvas/Left")->GetComponent<Probe>();
    size_t roots = w->roots().size();
    // Lets pending Start calls happen before the journal is cleared; an entry after that would
    // come from a failed load.
    w.Frames(1);
    Probe::Journal().clear();
    for (const Case& c : cases) {
        w.logs.clear();
        int updates = running->updates;
        // Starts as true, so a load that throws fails the next check as well.
        bool loaded = true;
        EXPECT_NO_THROW(loaded = w->LoadScene(c.scene)) << c.scene;
        EXPECT_FALSE(loaded) << c.scene;
        ASSERT_EQ(w.CountLogs(LogLevel::Error), 1) << c.scene;
        EXPECT_TRUE(w.Logged(std::string("Scene '") + c.scene + "' couldn't be loaded: " + c.error, LogLevel::Error))
            << c.scene << "\n  got: " << w.logs.back().text;
        EXPECT_EQ(w->sceneName(), "Loader/Composed") << c.scene;
        // Stops the test if the scene was replaced, since running would then point to a destroyed
        // component and is read below.
        ASSERT_EQ(w->Find("Canvas/Left")->GetComponent<Probe>(), running) << c.scene;
        EXPECT_EQ(w->roots().size(), roots) << c.scene;
        w.Frames(1);
        EXPECT_EQ(running->updates, updates + 1) << c.scene;
    }
    EXPECT_EQ(Probe::Journal(), std::vector<std::string>{});
}

TEST_F(SceneFiles, ALoadSwapsTheScenesInOrderAndKeepsWhatIsKept) {
    ASSERT_TRUE(w->LoadScene("Loader/Composed"));
    GameObject* kept = w.Make("Kept");
    kept->AddComponent<Probe>();
    DontDestroyOnLoad(kept);
    w.Frames(1);
    Probe::Journal().clear();
    // References see the tree being built and the kept objects, never the scene replaced.
    const char* toOld = R"({"objects": [{"name": "N", "components": [{"type": "Probe", "target": "Canvas/Left"}]}]})";
    EXPECT_FALSE(w.Load("ToOld", Json::parse(toOld)));
    // The reference is refused before the old scene is touched.
    EXPECT_TRUE(Probe::Journal().empty());
    ASSERT_TRUE(w->LoadScene("Loader/ClickMe"));
    // The old scene goes before the new one wakes; the kept object sees neither.
    auto& j = Probe::Journal();
    ASSERT_FALSE(j.empty());
    // Window is from the old scene and Counter from the new, so the first and last entries show
    // the order.
    EXPECT_EQ(j.front(), "Window:OnDisable");
    EXPECT_EQ(j.back(), "Counter:OnEnable");
    EXPECT_EQ(std::count(j.begin(), j.end(), "Kept:OnDisable"), 0);
    EXPECT_EQ(w->Find("Kept"), kept);
    EXPECT_EQ(w->Find("Canvas/Left"), nullptr);
    const char* toKept = R"({"objects": [{"name": "N", "components": [{"type": "Probe", "target": "Kept"}]}]})";
    ASSERT_TRUE(w.Load("ToKept", Json::parse(toKept)));
    EXPECT_EQ(w->Find("N")->GetComponent<Probe>()->target, kept);
    // Asked for inside a frame, the load happens when the frame is over.
    int hook = w->AddFrameHook([&] { w->LoadScene("Loader/ClickMe"); });
    w.Frames(1);
    // Left in place, the hook would ask for the scene again in a later frame.
    w->RemoveFrameHook(hook);
    EXPECT_EQ(w->sceneName(), "Loader/ClickMe");
    EXPECT_EQ(w->Find("N"), nullptr);
}

TEST(SceneTree, ObjectsThatTemplatesNestBeyondTheBoundAreRefused) {
    // Each template nests two levels: no file is deep, the tree they make is.
    auto scene = [](int templates) {
        Json j = {{"templates", Json::object()}, {"objects", Json::array({{{"name", "Root"}, {"use", "T0"}}})}};
        // Template Ti puts "a" and, inside it, "b" under its user, and "b" uses the next template;
        // the last one ends the chain.
        for (int i = 0; i < templates; ++i) {
            Json inner = {{"name", "b"}};
            if (i + 1 < templates) inner["use"] = "T" + std::to_string(i + 1);
            j["templates"]["T" + std::to_string(i)] = {
                {"children", Json::array({{{"name", "a"}, {"children", Json::array({inner})}}})}};
        }
        return j;
    };
    TestWorld w;
    EXPECT_TRUE(w.Load("Shallow", scene(31)));  // 63 levels
    // The root and two levels for each of 40 templates make 81, past the bound of 64. With 31 they
    // make 1 + 62 = 63, and 32 would already be 65.
    EXPECT_FALSE(w.Load("Deep", scene(40)));
    EXPECT_TRUE(w.Logged("Scene 'Deep' couldn't be loaded: Deep.json: Root/a/b", LogLevel::Error));
    EXPECT_TRUE(w.Logged("children: objects nest deeper than 64", LogLevel::Error));
    EXPECT_EQ(w->sceneName(), "Shallow");
}
