/*
 * Drives the local push service on a settable clock through consent, posting, delivery, and
 * opening or clearing what was shown. Start builds a service over one folder per process and
 * installs it as the current one; calling it again stands in for a restart, because stored
 * requests and the user id carry over in the folder. A frame hook pumps the current service, which
 * is why the tests advance frames before they look at answers or deliveries. The last two tests
 * put the OneSignalInit component on top and check what it posts and how it handles an opened
 * notification.
 */
#include "platform/push/LocalPushService.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/engine/Settings.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/push/SendAfter.h"
#include "services/OneSignalInit.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kAppId = "3c1d6a40-5b2e-4f0a-9d11-0a5e7c2b1e01";

// Shows what it is given and tells nothing back unless the test opens or closes one.
struct RecordingNotifier : PushNotifier {
    std::vector<std::string> shown, closed;
    bool Show(const std::string& id, const std::string& text) override {
        // shown and ids grow together, so ids[i] belongs to the notification whose text is
        // shown[i]. Tests use that to open a particular one.
        shown.push_back(text);
        ids.push_back(id);
        return true;
    }
    void Close(const std::string& id) override { closed.push_back(id); }
    void Pump() override {}
    std::vector<std::string> ids;
};

class LocalPushServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        // The folder is emptied first in case an earlier run with the same id left files there.
        dir = fs::temp_directory_path() / ("vantaro-push-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Uninstalled before the folder goes and while the fixture's members still exist, since
        // the notifier factory and the handler passed in Consent both capture this.
        PushService::Install(nullptr);
        fs::remove_all(dir);
    }
    // A fresh process start on the same data folder.
    LocalPushService& Start(bool desktop = false) {
        // The old pointer refers to a notifier owned by the previous service. It is set again only
        // when the new service calls the factory for a desktop, so tests assert that it is not
        // null before using it.
        notifier = nullptr;
        auto svc = std::make_unique<LocalPushService>(dir.string(), [this, desktop]() -> std::unique_ptr<PushNotifier> {
            if (!desktop) return nullptr;
            auto n = std::make_unique<RecordingNotifier>();
            notifier = n.get();
            return n;
        });
        // Taken before the move, as svc is empty afterwards. Ownership passes to PushService, so
        // the tests stop using an earlier reference once they call Start again.
        LocalPushService& ref = *svc;
        PushService::Install(std::move(svc));
        return ref;
    }
    void Consent(LocalPushService& s, const std::string& appId = kAppId) {
        // The requirement is set before StartInit so that initialisation already runs under it;
        // consent itself comes last.
        s.SetRequiresUserPrivacyConsent(true);
        s.StartInit(appId, [this](const PushOpened& o) { opened.push_back(o); });
        s.UserDidProvideConsent(true);
    }
    Json Request(LocalPushService& s, const std::string& sendAfter, const std::string& text = "Come back") {
        // Addressed to the service's own user id as the single recipient, the only form of address
        // the service accepts.
        return {
            {"contents", {{"en", text}}}, {"include_player_ids", Json::array({s.userId()})}, {"send_after", sendAfter}};
    }

    fs::path dir;
    // Noon on 23 December 2026 is the zero point for the dates below: a request for 24 December
    // 12:00 is exactly one day ahead.
    TestWorld tw{1, "2026-12-23T12:00:00Z"};
    // Declared after tw because the initialiser already uses it. The hook looks up the current
    // service on each frame, so it goes on working after Start has installed another.
    int hook = tw->AddFrameHook([] { LocalPushService::PumpCurrent(); });
    RecordingNotifier* notifier = nullptr;
    std::vector<PushOpened> opened;
};

TEST_F(LocalPushServiceTest, IdsWaitForConsentAndComeOnALaterFrameWithATokenOnlyForAWellFormedId) {
    auto& s = Start();
    std::string firstUser = s.userId();
    std::vector<std::optional<std::string>> tokens;
    auto ask = [&] {
        s.IdsAvailable([&](const std::string&, const std::optional<std::string>& t) { tokens.push_back(t); });
    };
    s.SetRequiresUserPrivacyConsent(true);
    s.StartInit(kAppId, nullptr);
    ask();
    tw.Frames(3);
    EXPECT_TRUE(tokens.empty()) << "nothing before consent";
    s.UserDidProvideConsent(true);
    EXPECT_TRUE(tokens.empty()) << "never inside the call";
    tw.Frames(1);
    // The request made before consent was kept through the three frames, and it is answered once,
    // not once per frame.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_TRUE(tokens[0].has_value());

    // In turn: empty, one digit short at the end, an x where the first dash belongs, and letters
    // that are not hexadecimal. Ids are still answered for these, but without a token.
    for (std::string bad : {"", "3c1d6a40-5b2e-4f0a-9d11-0a5e7c2b1e0", "3c1d6a40x5b2e-4f0a-9d11-0a5e7c2b1e01",
                            "3c1d6a40-5b2e-4f0a-9d11-0a5e7c2b1eZZ"}) {
        s.StartInit(bad, nullptr);
        ask();
        tw.Frames(1);
        EXPECT_FALSE(tokens.back().has_value()) << bad;
    }
    EXPECT_EQ(Start().userId(), firstUser) << "one user id per installation";
}

TEST_F(LocalPushServiceTest, APostIsCheckedAndAMalformedOneRefusedWithErrors) {
    auto& s = Start();
    Consent(s);
    std::string good = SendAfter::Format(*ParseIsoUtc("2026-12-24T12:00:00Z"));
    ASSERT_EQ(good, "Thursday, 24 December 2026 12:00:00");
    // The three bad dates fail for different reasons: 24 December 2026 is a Thursday and not a
    // Friday, November has 30 days, and " UTC" follows a time that is otherwise good.
    struct Case {
        const char* what;
        Json request;
        bool ok;
    } cases[] = {
        {"well formed", Request(s, good), true},
        {"another device",
         {{"contents", {{"en", "x"}}}, {"include_player_ids", {"someone"}}, {"send_after", good}},
         false},
        {"two recipients",
         {{"contents", {{"en", "x"}}}, {"include_player_ids", {s.userId(), s.userId()}}, {"send_after", good}},
         false},
        {"no en text",
         {{"contents", {{"de", "x"}}}, {"include_player_ids", {s.userId()}}, {"send_after", good}},
         false},
        {"ISO time", Request(s, "2026-12-24T12:00:00Z"), false},
        {"wrong weekday", Request(s, "Friday, 24 December 2026 12:00:00"), false},
        {"no such day", Request(s, "Thursday, 31 November 2026 12:00:00"), false},
        {"trailing text", Request(s, good + " UTC"), false},
        {"not an object", Json::array(), false},
    };
    for (auto& c : cases) {
        std::vector<Json> ok, failed;
        // The cases share one service, so an accepted request stays pending for those after it.
        // Comparing with the count from just before keeps each case independent.
        size_t before = s.pendingCount();
        s.PostNotification(
            c.request, [&](const Json& a) { ok.push_back(a); }, [&](const Json& a) { failed.push_back(a); });
        EXPECT_TRUE(ok.empty() && failed.empty()) << c.what << ": answered inside the call";
        tw.Frames(1);
        if (c.ok) {
            ASSERT_EQ(ok.size(), 1u) << c.what;
            EXPECT_EQ(ok[0]["recipients"], 1);
            EXPECT_TRUE(ok[0]["id"].is_string());
            EXPECT_EQ(s.pendingCount(), before + 1);
        } else {
            ASSERT_EQ(failed.size(), 1u) << c.what;
            EXPECT_FALSE(failed[0]["errors"].empty()) << c.what;
            EXPECT_EQ(s.pendingCount(), before) << c.what;
        }
    }
}

TEST_F(LocalPushServiceTest, ADueRequestIsDeliveredOnceAndOneMoreThanThreeDaysLateIsDropped) {
    auto& s = Start(true);
    Consent(s);
    // Counted from the clock's start, the three requests are due in one, three and seven days.
    s.PostNotification(Request(s, "Thursday, 24 December 2026 12:00:00", "tomorrow"), nullptr, nullptr);
    s.PostNotification(Request(s, "Saturday, 26 December 2026 12:00:00", "in three days"), nullptr, nullptr);
    s.PostNotification(Request(s, "Wednesday, 30 December 2026 12:00:00", "in a week"), nullptr, nullptr);
    tw.Frames(2);
    EXPECT_TRUE(s.TakeDelivered().empty());
    // One second past the first due time, with the other two still ahead.
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-24T12:00:01Z"));
    tw.Frames(1);
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(notifier->shown, std::vector<std::string>{"tomorrow"});
    auto delivered = s.TakeDelivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]["shown"], "desktop");

    // Closed over a week: the next start delivers the one just under 3 days late, drops the other.
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-29T11:00:00Z"));
    auto& again = Start();
    Consent(again);
    tw.Frames(1);
    delivered = again.TakeDelivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]["text"], "in three days");
    EXPECT_EQ(delivered[0]["shown"], "log") << "no desktop service: a log line";
    EXPECT_TRUE(tw.Logged("push: reminder: in three days", LogLevel::Info));
    // The last request was due on 30 December 12:00, so it is now 4 days and one second late and
    // is dropped with a warning.
    tw->clock.SetUtcNow(*ParseIsoUtc("2027-01-03T12:00:01Z"));
    tw.Frames(1);
    EXPECT_TRUE(again.TakeDelivered().empty());
    EXPECT_TRUE(tw.Logged("more than 3 days late", LogLevel::Warning));

    // Another start on the same folder shows that delivered and dropped requests are gone from the
    // stored data too, not just from memory.
    auto& third = Start();
    Consent(third);
    tw.Frames(2);
    EXPECT_TRUE(third.TakeDelivered().empty()) << "nothing delivered twice";
    EXPECT_EQ(third.pendingCount(), 0u);
}

TEST_F(LocalPushServiceTest, NothingIsDeliveredBeforeConsentAndClearingTheTrayClosesOurs) {
    auto& s = Start(true);
    Consent(s);
    s.PostNotification(Request(s, "Thursday, 24 December 2026 12:00:00"), nullptr, nullptr);
    s.PostNotification(Request(s, "Thursday, 24 December 2026 12:00:00", "second"), nullptr, nullptr);
    // Both requests fall due here, but no frame has run since they were posted, so the first
    // service delivers neither. They reach the next one through the folder.
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-24T13:00:00Z"));
    auto& next = Start(true);
    tw.Frames(2);
    EXPECT_TRUE(next.TakeDelivered().empty()) << "the next start waits for consent";
    Consent(next);
    tw.Frames(1);
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(next.Tray().size(), 2u);
    // Delivery follows the order of posting, so ids[1] is the request with the text "second".
    // Opening it takes it out of the tray, and ClearNotifications then has only ids[0] left to
    // close.
    notifier->onOpened(notifier->ids[1], std::nullopt);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].body, "second");
    EXPECT_EQ(next.Tray().size(), 1u);
    next.ClearNotifications();
    EXPECT_EQ(notifier->closed, std::vector<std::string>{notifier->ids[0]});
    EXPECT_TRUE(next.Tray().empty());
}

// The controller against the scheduler: the new-user reminders and a device without a token.
TEST_F(LocalPushServiceTest, TheControllersRemindersAreKeptAndNoTokenMeansTheErrorStatus) {
    Settings::SetCurrent(Settings::Load(VANTARO_SOURCE_DIR "/content/settings.json"));
    PlayerPrefs::SetString("language", "EN");
    auto& local = Start();
    auto* signal = tw.Make("OneSignal")->AddComponent<OneSignalInit>();
    tw.Frames(1);
    signal->ReceivedUserConsent();
    tw.Seconds(3.2);
    EXPECT_EQ(PlayerPrefs::GetInt("onesignalnew"), 1);
    EXPECT_EQ(local.pendingCount(), 2u);
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text.
    EXPECT_EQ(OneSignalInit::extraMessage.rfind("Notification posted successful!", 0), 0u)
        << OneSignalInit::extraMessage;
    // One day and four seconds after the clock's start makes one of the two reminders due. The
    // jump to seven days and four seconds below does the same for the other.
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-24T12:00:04Z"));
    tw.Frames(1);
    EXPECT_EQ(local.TakeDelivered().size(), 1u);
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-30T12:00:04Z"));
    tw.Frames(1);
    EXPECT_EQ(local.TakeDelivered().size(), 1u);

    PlayerPrefs::SetString("language", "XX");  // no push application: no token
    auto& s = Start();
    auto* again = tw.Make("OneSignal2")->AddComponent<OneSignalInit>();
    tw.Frames(1);
    again->ReceivedUserConsent();
    again->SetBonusReminder();
    tw.Frames(2);
    EXPECT_EQ(OneSignalInit::extraMessage, "ERROR: Device is not registered.");
    // The key would carry the clock's current day, 30 December. Its absence shows that a reminder
    // that could not be posted is not recorded as set.
    EXPECT_FALSE(PlayerPrefs::HasKey("30/12/2026bonusPush"));
    EXPECT_EQ(s.pendingCount(), 0u);
    // Settings are shared by the whole process, so the defaults are put back for the tests that
    // follow.
    Settings::SetCurrent(Settings());
}

TEST_F(LocalPushServiceTest, AnOpenedNotificationWithAnAddressGoesThroughTheSchemeCheck) {
    auto& app = ApplicationFake::Install();
    Settings::SetCurrent(Settings::Load(VANTARO_SOURCE_DIR "/content/settings.json"));
    PlayerPrefs::SetString("language", "EN");
    auto& s = Start(true);
    tw.Make("OneSignal")->AddComponent<OneSignalInit>();
    tw.Frames(1);
    // Consent is not used here because it would call StartInit with the fixture's own handler, and
    // the opened notifications have to reach the component.
    s.UserDidProvideConsent(true);
    Json request = Request(s, "Thursday, 24 December 2026 12:00:00", "news");
    request["data"] = {{"url", "https://example.org/news"}};
    s.PostNotification(request, nullptr, nullptr);
    request["data"] = {{"url", "file:///etc/passwd"}};
    s.PostNotification(request, nullptr, nullptr);
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-24T12:00:01Z"));
    tw.Frames(2);
    ASSERT_NE(notifier, nullptr);
    ASSERT_EQ(notifier->ids.size(), 2u);
    for (auto& id : notifier->ids) notifier->onOpened(id, std::nullopt);
    // Both notifications were opened and both left the tray, but only the https address was passed
    // on to the application host.
    EXPECT_EQ(app.Opened(), std::vector<std::string>{"https://example.org/news"});
    EXPECT_TRUE(s.Tray().empty());
    Application::SetHost(nullptr);
    Settings::SetCurrent(Settings());
}

}  // namespace
