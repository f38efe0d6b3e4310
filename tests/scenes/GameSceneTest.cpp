#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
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

}  // namespace
