// Every tap on a button clicks, through the Game scene's click sound, until the settings'
// sound switch silences it.
#include "quiz/ButtonClickSound.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ads/AdsFake.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/UI.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/push/PushFake.h"
#include "support/TestWorld.h"

namespace {

class ButtonClickSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths, the host and the ad and push fakes are installed before the scene loads, so
        // its objects find them from their first frame.
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        ApplicationFake::Install();
        AdsFake::Install();
        PushFake::Install();
        PlayerPrefs::SetString("language", "EN");
        ASSERT_TRUE(tw->LoadScene("Game"));
        tw.Frames(2);
        // Drops the sounds made while loading, so the first count in a test starts from zero.
        tw->audio().Take();
    }
    void TearDown() override {
        // These installs are global and would outlast the test. The world is a member, so it still
        // exists here and is destroyed after TearDown.
        AdNetworks::Install(nullptr, nullptr);
        PushService::Install(nullptr);
        Application::SetHost(nullptr);
    }
    // The clicks heard since the last look.
    int Clicks() {
        // Take empties the log, so each call counts from the previous one. Source, operation and
        // clip must all match, which keeps other sounds out of the count.
        auto events = tw->audio().Take();
        return int(std::count_if(events.begin(), events.end(), [](const AudioEvent& e) {
            return e.source == "Systems/SoundControl/Click" && e.op == "PlayOneShot" && e.clip == "pods";
        }));
    }
    bool Tap(const std::string& path) {
        // False means either that no object has this path or that no control took the tap at its
        // centre.
        GameObject* o = tw->Find(path);
        return o && tw->events().Tap(o->WorldRect().center());
    }

    TestWorld tw{1, "2026-12-23T12:00:00Z"};
};

TEST_F(ButtonClickSoundTest, ATapOnAButtonClicksOnceAndAMissedTapIsSilent) {
    EXPECT_FALSE(Tap("Canvas/Menu/Bank")) << "a text, no button";
    EXPECT_EQ(Clicks(), 0);
    ASSERT_TRUE(Tap("Canvas/Menu/SettingsButton"));
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(ButtonClickSoundTest, TheSoundSwitchSilencesTheClickFromItsOwnTap) {
    ASSERT_TRUE(Tap("Canvas/Menu/SettingsButton"));
    tw.Seconds(1);
    Clicks();
    ASSERT_TRUE(Tap("Canvas/Menu/Settings/Sound"));  // off
    EXPECT_EQ(PlayerPrefs::GetString("sound"), "off");
    ASSERT_TRUE(Tap("Canvas/Menu/Settings/Close"));
    tw.Seconds(1);
    // Covers two taps: the one that switched the sound off and the one on Close.
    EXPECT_EQ(Clicks(), 0);
    ASSERT_TRUE(Tap("Canvas/Menu/SettingsButton"));
    tw.Seconds(1);
    ASSERT_TRUE(Tap("Canvas/Menu/Settings/Sound"));  // on again, and heard
    // The settings button was tapped while the sound was still off, so the single click belongs to
    // the switch itself.
    EXPECT_EQ(Clicks(), 1);
}

}  // namespace
