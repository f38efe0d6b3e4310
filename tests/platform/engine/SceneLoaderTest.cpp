#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/engine/UI.h"
#include "support/Probe.h"
#include "support/TestWorld.h"

namespace {
struct SceneFiles : ::testing::Test {
    void SetUp() override { setenv("VANTARO_SCENE_PATH", VANTARO_SOURCE_DIR "/tests/fixtures/scenes", 1); }
    TestWorld w;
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
    EXPECT_FALSE(label->activeSelf());
    EXPECT_EQ(label->GetComponent<Text>()->fontSize, 24);
    EXPECT_EQ(label->GetComponent<Text>()->text, "?");
    // Instances nest, and the sub-scene's template serves the scene that instances it.
    EXPECT_NE(w->Find("Canvas/Left/Body/Badge")->GetComponent<Image>(), nullptr);
    EXPECT_EQ(TextAt("Canvas/Left/Extra"), "?");
    EXPECT_EQ(w->Find("Canvas/Window/Extra"), nullptr);
    EXPECT_EQ(w->Find("Canvas")->children().size(), 2u);
}
