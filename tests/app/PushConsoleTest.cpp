// The push scheduler in the console (the setting pushBackend = local): reminders booked on the
// first consent, kept through a SIGKILL, delivered once when due, and the fake push words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/ConsoleSession.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The bookings as they stand on disk. A missing or unreadable file gives null, which counts as
// empty with size 0, so an empty result does not prove that the file exists.
json Pending(const std::string& dataDir) {
    std::ifstream in(fs::path(dataDir) / "push-scheduler.json");
    json j = json::parse(in, nullptr, false);
    return j.is_object() ? j.value("pending", json::array()) : json();
}

TEST(PushConsole, RemindersSurviveAKillAndComeOnceWhenDue) {
    fs::path config = fs::temp_directory_path() / ("vantaro-push-config-" + std::to_string(::getpid()) + ".json");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // console opens it.
    std::ofstream(config) << R"({"pushBackend": "local"})";
    std::vector<std::string> common = {"--config", config.string(), "--lang", "EN", "--tz-offset", "-90"};
    // An empty data leaves out --data; the first console's folder is then handed to the later
    // ones, which is how they share its bookings.
    auto args = [&](const std::string& now, const std::string& data) {
        auto a = common;
        a.insert(a.end(), {"--now", now});
        if (!data.empty()) a.insert(a.end(), {"--data", data});
        return a;
    };

    ConsoleSession first(args("2026-12-23T12:00:00Z", ""));
    ASSERT_TRUE(first.started());
    const std::string data = first.DataDir();
    first.Value("call OneSignalInit ReceivedUserConsent");
    first.Value("tick 2.9");
    EXPECT_TRUE(Pending(data).empty()) << "3 s after consent, not before";
    // 2.9 + 0.3 = 3.2 s passes the 3 s mark. The due times are that mark, 12:00:03, plus one day
    // and plus seven days.
    first.Value("tick 0.3");
    json pending = Pending(data);
    ASSERT_EQ(pending.size(), 2u) << pending;
    EXPECT_EQ(pending[0]["due"], "2026-12-24T12:00:03.000000Z");
    EXPECT_EQ(pending[1]["due"], "2026-12-30T12:00:03.000000Z");
    json dictionaryText = first.Value("call Localisation GetLocalisedValue dailyChallengePush");
    EXPECT_FALSE(dictionaryText.get<std::string>().empty());
    EXPECT_EQ(pending[0]["text"], dictionaryText);
    EXPECT_EQ(pending[1]["text"], dictionaryText);
    EXPECT_EQ(first.Value("fake push delivered"), json::array());
    // The kill gives the console no chance to save on the way out, so the bookings must already be
    // in the file.
    first.Kill();

    {
        // An hour past the first due time and six days short of the second, so just one reminder
        // may come.
        ConsoleSession second(args("2026-12-24T13:00:00Z", data));
        second.Value("call OneSignalInit ReceivedUserConsent");
        // Far below the 3 s after consent, so what is delivered comes from the stored bookings and
        // not from new ones.
        second.Value("tick 0.1");
        json delivered = second.Value("fake push delivered");
        ASSERT_EQ(delivered.size(), 1u) << delivered;
        EXPECT_EQ(delivered[0]["text"], dictionaryText);
        EXPECT_EQ(second.Value("fake push tray").size(), 1u);
        // Reading the delivered list empties it, while the tray keeps its entry until a
        // notification is opened.
        EXPECT_EQ(second.Value("fake push delivered"), json::array()) << "read once";

        // Opening one: its address goes through the scheme check, and the tray is cleared.
        second.Value(R"(fake push open {"body": "Come back", "data": {"url": "https://example.org/news"}})");
        EXPECT_EQ(second.Value("fake app opened"), json::array({"https://example.org/news"}));
        EXPECT_EQ(second.Value("fake push tray"), json::array());
        second.Value(R"(fake push open {"body": "x", "data": {"url": "file:///etc/passwd"}, "actionId": "later"})");
        // The opened list is emptied by reading too: the https address is gone, and the file
        // address was never added.
        EXPECT_EQ(second.Value("fake app opened"), json::array());

        // No token: the error status and no guard; a scripted refusal reaches the failure status.
        second.Value("fake push token off");
        second.Value("call OneSignalInit SetBonusReminder");
        second.Value("tick 0.1");
        EXPECT_EQ(second.Value("get OneSignalInit.extraMessage"), "ERROR: Device is not registered.");
        second.Value("fake push token on");
        second.Value(R"(fake push answer fail {"errors": ["quota"]})");
        // The same call as before must post again here, which shows that the failed try without a
        // token did not block it.
        second.Value("call OneSignalInit SetBonusReminder");
        second.Value("tick 0.1");
        EXPECT_EQ(second.Value("get OneSignalInit.extraMessage"),
                  "Notification failed to post:\n{\"errors\":[\"quota\"]}");
        // The one left is the seven-day reminder; this session's ticks add up to 0.3 s, too little
        // for the consent to book more.
        EXPECT_EQ(Pending(data).size(), 1u) << "a refused post keeps nothing";
        EXPECT_FALSE(second.Ok("fake push answer maybe"));
        EXPECT_FALSE(second.Ok("fake push open {not json"));
    }

    // The block above has ended the second console, so this one has the folder to itself. Its
    // clock is a day past the seven-day reminder.
    ConsoleSession third(args("2026-12-31T12:00:00Z", data));
    third.Value("call OneSignalInit ReceivedUserConsent");
    third.Value("tick 0.1");
    json delivered = third.Value("fake push delivered");
    ASSERT_EQ(delivered.size(), 1u) << "the 1-day reminder is not delivered again: " << delivered;
    EXPECT_EQ(delivered[0]["due"], "2026-12-30T12:00:03.000000Z");
    EXPECT_TRUE(Pending(data).empty());
    fs::remove(config);
}

// Without the setting the console keeps the recording fake, whose old words still work.
TEST(PushConsole, TheRecordingFakeStaysTheConsolesDefault) {
    ConsoleSession console({"--lang", "EN"});
    // On hold, a request waits until fake push answer releases it; the 1 that comes back matches
    // the single request made.
    console.Value("fake push hold on");
    console.Value("call OneSignalInit SetBonusReminder");
    EXPECT_EQ(console.Value("fake push answer"), 1);
    EXPECT_EQ(console.Value("fake push requests").size(), 1u);
    EXPECT_EQ(console.Value("fake push delivered"), json::array());
    console.Value("fake push token off");
    console.Value("call OneSignalInit SetDailyChallengeReminder");
    console.Value("fake push answer");
    EXPECT_EQ(console.Value("get OneSignalInit.extraMessage"), "ERROR: Device is not registered.");
    // The fake keeps its requests out of the data folder, so a scheduler file here would mean that
    // the local backend had run.
    EXPECT_FALSE(fs::exists(fs::path(console.DataDir()) / "push-scheduler.json"));
}

}  // namespace
