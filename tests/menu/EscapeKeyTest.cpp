// Escape in the Game scene: it closes the window on top, and in a running game it asks
// before leaving instead of leaving at once.
#include "menu/EscapeKey.h"

#include <gtest/gtest.h>

#include "menu/MainMenu.h"
#include "platform/ads/AdsFake.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Input.h"
#include "platform/engine/UI.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TestWorld.h"

namespace {

// Plays the real Game scene with fake ads and game services. Windows are judged by the triggers
// their animators received, not by what is drawn, so a test clears old triggers before the press
// it wants to observe.
class EscapeKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        PlayerPrefs::SetString("language", "EN");
        PlayerPrefs::SetInt("tutorialShown", 1);
        AdsFake::Install();
        GameServicesFake::Install();
        // The start-up offers would cover the menu.
        EncryptedPrefs::SetString("rewardTime", "2099-01-01T00:00:00");
        PlayerPrefs::SetInt("dontShowRate", 1);
        ASSERT_TRUE(tw->LoadScene("Game"));
        tw.Frames(2);
        Forget();
    }
    // The fake networks are taken out again so that they do not outlast the test.
    void TearDown() override { AdNetworks::Install(nullptr, nullptr); }

    void Click(const std::string& path) {
        std::string why;
        ASSERT_TRUE(tw->events().ClickObject(tw->Find(path), &why)) << path << ": " << why;
        tw.Seconds(0.5);
    }
    void Escape() {
        Input::PressKey("escape");
        tw.Seconds(0.5);
    }
    // Taking the triggers also empties the record, so a second call reports just what came in
    // between.
    std::vector<std::string> Triggers(const std::string& path) {
        return tw->Find(path)->GetComponent<Animator>()->TakeReceivedTriggers();
    }
    // The true argument takes in inactive objects as well, so hidden windows are cleared too.
    void Forget() {
        for (auto* a : tw->FindObjectsOfType<Animator>(true)) a->TakeReceivedTriggers();
    }
    // canPress serves as the sign that the menu takes presses; it is false while a game runs.
    bool MenuIsLive() { return tw->FindObjectOfType<MainMenu>(true)->canPress; }

    TestWorld tw{1, "2026-12-23T12:00:00Z"};
};

TEST_F(EscapeKeyTest, EachPressClosesTheWindowOnTopAndAtTheBareMenuNothingHappens) {
    Click("Canvas/Menu/SettingsButton");
    Click("Canvas/Menu/Settings/Suggest");  // the suggestion form over the settings
    Forget();
    Escape();
    EXPECT_EQ(Triggers("Canvas/Menu/SuggestWindow"), std::vector<std::string>{"Hide"});
    EXPECT_TRUE(Triggers("Canvas/Menu/Settings").empty()) << "one window a press";
    Escape();
    EXPECT_EQ(Triggers("Canvas/Menu/Settings"), std::vector<std::string>{"Hide"});
    Escape();
    for (auto* a : tw->FindObjectsOfType<Animator>(true)) EXPECT_TRUE(a->TakeReceivedTriggers().empty());
    EXPECT_TRUE(MenuIsLive());
}

TEST_F(EscapeKeyTest, InARunningGameItAsksBeforeLeavingAndAskingAgainIsAnswerNo) {
    Click("Canvas/Menu/Play");
    Click("Canvas/Menu/Modes/Classic");
    ASSERT_FALSE(MenuIsLive()) << "a game runs";
    Forget();
    Escape();
    EXPECT_EQ(Triggers("Canvas/TakeMoney"), std::vector<std::string>{"Show"});
    EXPECT_FALSE(MenuIsLive()) << "asked, not left";
    Escape();
    EXPECT_EQ(Triggers("Canvas/TakeMoney"), std::vector<std::string>{"Hide"});
    EXPECT_FALSE(MenuIsLive()) << "the game goes on";
    std::string why;
    // The click has to reach the answer button, which shows that the hidden window no longer
    // covers the game.
    EXPECT_TRUE(tw->events().ClickObject(tw->Find("Canvas/Game/Quest/AnswerA"), &why)) << why;
}

}  // namespace
