/*
 * Checks how OneSignalInit starts the push service, asks for consent and books reminders, using a
 * fake service and a clock set by hand. Each booking leaves a preference key behind, and the tests
 * move the clock, the registration state and the moment of the answer to see when that key holds
 * back another post. The fixture sets settings and language before the component's first frame, as
 * the service starts in that frame.
 */
#include "services/OneSignalInit.h"

#include <gtest/gtest.h>

#include "platform/engine/Settings.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/push/PushFake.h"
#include "support/TestWorld.h"

namespace {

class OneSignalInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::SetCurrent(Settings::Load(VANTARO_SOURCE_DIR "/content/settings.json"));
        push = &PushFake::Install();
        PlayerPrefs::SetString("language", "DE");
        signal = tw.Make("OneSignal")->AddComponent<OneSignalInit>();
        tw.Frames(1);
    }
    void TearDown() override {
        PushService::Install(nullptr);
        Settings::SetCurrent(Settings());
    }

    // UTC and local time share the date here, but one hour later local time is already on the 24th
    // while UTC stays on the 23rd.
    TestWorld tw{1, "2026-12-23T22:30:00Z", 60};  // 23:30 local
    PushFake* push = nullptr;
    OneSignalInit* signal = nullptr;
};

TEST_F(OneSignalInitTest, TheServiceStartsSilentUnderTheEditionsId) {
    EXPECT_TRUE(push->consentRequired());
    EXPECT_FALSE(push->consentGiven());
    EXPECT_EQ(push->appId(), OneSignalInit::GetOneSignalId());
    EXPECT_EQ(push->appId().size(), 36u);
    PlayerPrefs::SetString("language", "XX");
    EXPECT_EQ(OneSignalInit::GetOneSignalId(), "");
}

TEST_F(OneSignalInitTest, ConsentBooksTheNewUserRemindersOnceEver) {
    push->registered = false;
    signal->ReceivedUserConsent();
    EXPECT_TRUE(push->consentGiven());
    tw.Seconds(3.1);
    EXPECT_TRUE(push->requests().empty()) << "no token, no post";
    EXPECT_EQ(PlayerPrefs::GetInt("onesignalnew"), 1) << "written without waiting for the service";
    EXPECT_EQ(OneSignalInit::extraMessage, "ERROR: Device is not registered.");

    // Tells a check for the key from a check of its value: if the value counted, 0 would let the
    // now registered device book the reminders.
    PlayerPrefs::SetInt("onesignalnew", 0);  // present all the same
    push->registered = true;
    signal->ReceivedUserConsent();
    tw.Seconds(3.1);
    EXPECT_TRUE(push->requests().empty());
}

TEST_F(OneSignalInitTest, TheBonusReminderIsBookedOncePerLocalDay) {
    signal->SetBonusReminder();
    signal->SetBonusReminder();
    ASSERT_EQ(push->requests().size(), 1u);
    const auto& r = push->requests()[0];
    EXPECT_EQ(r["include_player_ids"], Json::array({"fake-push-user"}));
    EXPECT_TRUE(r["contents"].contains("en"));
    // Exactly 24 hours after the clock's 22:30 UTC on the 23rd, written in UTC although the local
    // time is 23:30.
    EXPECT_EQ(r["send_after"], "Thursday, 24 December 2026 22:30:00");
    EXPECT_TRUE(PlayerPrefs::HasKey("23/12/2026bonusPush"));

    // The UTC date is still the 23rd, so a second post proves that the guard goes by the local
    // date.
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-23T23:30:00Z"));  // 00:30 local, the next day
    signal->SetBonusReminder();
    EXPECT_EQ(push->requests().size(), 2u);
}

TEST_F(OneSignalInitTest, AnAnswerAfterMidnightGuardsTheDayItWasAskedOn) {
    // Answers are held back until AnswerIds, which leaves a gap between asking and answering.
    push->holdIds = true;
    signal->SetDailyChallengeReminder();
    signal->SetDailyChallengeReminder();  // before the first answer: both post
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-23T23:30:00Z"));
    // Both calls were waiting, since the guard key is written on the answer and not on the call.
    EXPECT_EQ(push->AnswerIds(), 2);
    EXPECT_EQ(push->requests().size(), 2u);
    EXPECT_TRUE(PlayerPrefs::HasKey("23/12/2026dailyPush"));
    EXPECT_FALSE(PlayerPrefs::HasKey("24/12/2026dailyPush"));
}

TEST_F(OneSignalInitTest, AnOpenedNotificationWithAnAddressOpensIt) {
    auto& app = ApplicationFake::Install();
    push->Open({"Come back", {{"url", "https://example.org/news"}}, std::nullopt});
    EXPECT_EQ(app.Opened(), std::vector<std::string>{"https://example.org/news"});
    push->Open({"Come back", nullptr, std::string("later")});
    // The first address is no longer in the list, so empty means that a notification without data
    // opened nothing.
    EXPECT_TRUE(app.Opened().empty());
    EXPECT_EQ(OneSignalInit::extraMessage, "Pressed ButtonId: later");
    Application::SetHost(nullptr);
}

}  // namespace
