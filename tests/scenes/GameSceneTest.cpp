#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Particles.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TestWorld.h"

namespace {

TEST(GameSceneTest, LoadsWithEveryReferenceResolved) {
    TestWorld tw;
    Application::Configure("", EnginePaths::DefaultStreamingAssets());
    PlayerPrefs::SetString("language", "EN");
    ASSERT_TRUE(tw->LoadScene("Game"));
    tw.Frames(2);
    for (auto& l : tw.logs)
        if (l.level != LogLevel::Info) ADD_FAILURE() << l.text;
}

TEST(GameSceneTest, LabelsNamedAfterDictionaryKeysShowTheEditionsTexts) {
    TestWorld tw;
    Application::Configure("", EnginePaths::DefaultStreamingAssets());
    PlayerPrefs::SetString("language", "EN");
    ASSERT_TRUE(tw->LoadScene("Game"));
    tw.Frames(2);
    const std::pair<const char*, const char*> labels[] = {
        {"Canvas/Menu/Play/newGame", "New Game"},
        {"Canvas/Menu/Modes/Time/timeBasedTitle", "Against the Clock"},
        {"Canvas/Ladder/TakeMoney/takeMoneyLabel", "Take the Money"},
        {"Canvas/Game/EndControls/EndGame/endGame", "End Game"},
        {"Canvas/Stats/Captions/gamesWon", "Games won"},
        {"Canvas/EndWindow/Leaderboard/recordsTable", "Leaderboard"},
    };
    for (auto& [path, expected] : labels) {
        auto* o = tw->Find(path);
        ASSERT_NE(o, nullptr) << path;
        EXPECT_EQ(o->GetComponent<Text>()->text, expected) << path;
    }
}

// Effects fall behind what the player reads and taps: within its screen or window, no text and no
// control is drawn before an effect (drawing follows the tree), so none lies under a particle.
TEST(GameSceneTest, EffectsAreDrawnBeneathEveryTextAndControlOfTheirScreen) {
    TestWorld tw;
    Application::Configure("", EnginePaths::DefaultStreamingAssets());
    PlayerPrefs::SetString("language", "EN");
    ASSERT_TRUE(tw->LoadScene("Game"));
    GameObject* canvas = tw->Find("Canvas");
    ASSERT_TRUE(canvas);
    // A screen is a child of the canvas; a window is one of those or a child of the menu or game screen.
    auto isScreen = [&](const GameObject* o) {
        const GameObject* up = o->parent();
        return up == canvas || (up && up->parent() == canvas && (up->name == "Menu" || up->name == "Game"));
    };
    int effects = 0;
    for (ParticleSystem* ps : tw->FindObjectsOfType<ParticleSystem>(true)) {
        GameObject* effect = ps->gameObject;
        GameObject* screen = effect->parent();
        while (screen && !isScreen(screen)) screen = screen->parent();
        ASSERT_TRUE(screen) << effect->Path();
        ++effects;
        std::vector<std::string> above;
        bool reached = false;
        std::function<void(GameObject*)> walk = [&](GameObject* o) {
            if (reached) return;
            if (o == effect) {
                reached = true;
                return;
            }
            if (o->GetComponent<Text>() || o->GetComponent<Button>()) above.push_back(o->Path());
            for (auto& child : o->children()) walk(child.get());
        };
        walk(screen);
        EXPECT_TRUE(above.empty()) << effect->Path() << " covers " << ::testing::PrintToString(above);
    }
    EXPECT_GE(effects, 8);  // the menu's coins, snow, confetti, the call's sparks, the end's fireworks, …
}

}  // namespace
