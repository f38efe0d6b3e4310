// The house banner strip over the real Game scene: no control of the menu or the game screen
// may sit under it, since a tap there lands on the banner.
#include <gtest/gtest.h>

#include "platform/ads/HouseAds.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/UI.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/push/PushFake.h"
#include "support/TestWorld.h"

namespace {
class BannerStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        ApplicationFake::Install();
        house = &HouseAds::Install({});
        PushFake::Install();
        PlayerPrefs::SetString("language", "EN");
        PlayerPrefs::SetInt("tutorialShown", 1);
    }
    void TearDown() override {
        AdNetworks::Install(nullptr, nullptr);
        PushService::Install(nullptr);
        Application::SetHost(nullptr);
    }
    bool Click(const std::string& path) {
        std::string why;
        GameObject* o = tw->Find(path);
        bool clicked = o && tw->events().ClickObject(o, &why);
        EXPECT_TRUE(clicked) << path << ": " << why;
        return clicked;
    }
    // The buttons a player could reach under the strip, by path.
    std::vector<std::string> ButtonsUnderTheStrip() {
        std::vector<std::string> under;
        GameObject* strip = house->banner();
        if (!strip) return {"no banner"};
        Rect s = strip->WorldRect();
        for (Button* b : tw->FindObjectsOfType<Button>()) {
            GameObject* o = b->gameObject;
            if (o->Path().rfind("HouseAds", 0) == 0 || !GroupsAllowInteraction(o) || !GroupsBlockRaycasts(o)) continue;
            Rect r = o->WorldRect();
            if (r.width > 0 && r.height > 0 && r.y + r.height > s.y && r.x < s.x + s.width && r.x + r.width > s.x)
                under.push_back(o->Path());
        }
        return under;
    }

    TestWorld tw{1, "2026-12-23T12:00:00Z"};
    HouseAds* house = nullptr;
};

TEST_F(BannerStripTest, NoControlOfTheMenuOrTheGameScreenSitsUnderTheStrip) {
    ASSERT_TRUE(tw->LoadScene("Game"));
    tw.Seconds(1.5);  // the banner is up; the start-up windows are not yet
    EXPECT_EQ(ButtonsUnderTheStrip(), std::vector<std::string>{}) << "menu";
    ASSERT_TRUE(Click("Canvas/Menu/Play"));
    tw.Seconds(0.5);
    ASSERT_TRUE(Click("Canvas/Menu/Modes/Classic"));
    tw.Seconds(4);
    EXPECT_EQ(ButtonsUnderTheStrip(), std::vector<std::string>{}) << "game screen";
}
}  // namespace
