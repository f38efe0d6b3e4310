#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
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

}  // namespace
