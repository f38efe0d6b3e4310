/*
 * Drives the fake game services through console lines and checks the replies, the fake's own
 * answers and what a room listener hears. Run splits a line and hands the words to the "gs"
 * handler, which works on the fake installed by the fixture. Tests mix console lines with direct
 * calls on that fake, so both must act on the same state.
 */
#include "platform/gameservices/GameServicesFakeConsole.h"

#include <gtest/gtest.h>

#include "platform/gameservices/GameServicesFake.h"
#include "platform/headless/ConsoleExtensions.h"

namespace {
using nlohmann::json;

// Writes down every room event as one line.
class RecordingListener : public RoomListener {
public:
    // All callbacks append to this one list because the tests compare the order of events. An
    // unexpected progress event would therefore break the comparison too.
    std::vector<std::string> events;
    void OnRoomSetupProgress(float) override { events.push_back("progress"); }
    void OnRoomConnected(bool success) override { events.push_back(success ? "connected" : "failed"); }
    void OnLeftRoom() override { events.push_back("left room"); }
    void OnParticipantLeft(const RoomParticipant& p) override {
        events.push_back("participant left " + p.participantId);
    }
    void OnPeersConnected(const std::vector<std::string>& ids) override { events.push_back("joined " + Join(ids)); }
    void OnPeersDisconnected(const std::vector<std::string>& ids) override { events.push_back("gone " + Join(ids)); }
    void OnRealTimeMessageReceived(bool, const std::string& sender, const std::vector<uint8_t>& data) override {
        events.push_back("message " + sender + " " + RoomTrace::Hex(data));
    }
    static std::string Join(const std::vector<std::string>& ids) {
        std::string out;
        // The comma goes in front of later ids only, so carol and bob give "carol,bob" with
        // nothing trailing.
        for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
        return out;
    }
};

class GameServicesFakeConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = &GameServicesFake::Install();
        AddGameServicesFakeConsole();
        // The handler is looked up after its registration. A failed assertion in SetUp skips the
        // test body, so Run never dereferences a null handler.
        console = ConsoleExtensions::Fake("gs");
        ASSERT_NE(console, nullptr);
    }
    // Empties the global slot so that no later test works on this test's fake.
    void TearDown() override { GameServices::Install(nullptr); }
    // One console line after "fake gs", split into words as the console does.
    ConsoleReply Run(const std::string& line) {
        std::vector<std::string> words;
        size_t at = 0;
        while (at < line.size()) {
            size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            // Doubled spaces give an empty stretch, which is dropped. Quotes have no meaning here,
            // so JSON with spaces in it reaches the handler as several words.
            if (end > at) words.push_back(line.substr(at, end - at));
            // Steps over the space. After the last word this is one past the line's size, which
            // ends the loop.
            at = end + 1;
        }
        return (*console)(words);
    }

    GameServicesFake* fake = nullptr;
    const ConsoleHandler* console = nullptr;
    RecordingListener listener;
};

TEST_F(GameServicesFakeConsoleTest, TheRoomIsScriptedEventByEventAndTracedBothWays) {
    EXPECT_FALSE(Run("room connected true").ok);  // no search yet
    fake->SetSignedIn(true);
    fake->SetLocalUserId("me");
    fake->CreateQuickGame(1, 1, 3, &listener);
    EXPECT_TRUE(Run(R"(room participants [{"id": "me", "name": "Anna"}, {"id": "bob", "name": "Bob"}])").ok);
    EXPECT_TRUE(Run("room connected true").ok);
    // The bytes may be spread over several words and form one message, recorded as 014305.
    EXPECT_TRUE(Run("room message bob 01 43 05").ok);
    // Three digits do not make whole bytes and zz is not hex. Neither line delivers anything, as
    // the event list below shows.
    EXPECT_FALSE(Run("room message bob 014").ok);
    EXPECT_FALSE(Run("room message bob 01zz").ok);
    // The reply is the number of participants after the change: me, bob and carol make 3, and once
    // carol and bob go only me is left.
    EXPECT_EQ(Run("room joined carol").value, 3);
    EXPECT_EQ(Run("room left carol bob").value, 1);
    EXPECT_TRUE(Run("room leftroom").ok);
    EXPECT_FALSE(Run("room connected maybe").ok);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"connected", "message bob 014305", "joined carol",
                                                         "gone carol,bob", "left room"}));

    fake->SendReliableMessageToAll({0x01, 0x53});
    EXPECT_EQ(json(Run("sent").value), json::parse(R"([{"sender":"me","bytes":"0153"}])"));
    EXPECT_EQ(json(Run("received").value), json::parse(R"([{"sender":"bob","bytes":"014305"}])"));
    // Reading the trace hands it over, so a second read finds nothing.
    EXPECT_EQ(json(Run("received").value), json::array());

    // Five events were handled: a wait for them returns at once, a wait for one more runs out.
    auto waited = Run("await 5 1");
    ASSERT_TRUE(waited.ok);
    EXPECT_EQ(waited.value["ok"], true);
    // The wait above used up the five events. Running out of time is no command error: the reply
    // is ok and its value carries the false.
    auto more = Run("await 1 0.05");
    ASSERT_TRUE(more.ok);
    EXPECT_EQ(more.value["ok"], false);
    EXPECT_FALSE(Run("await -1 1").ok);
    EXPECT_FALSE(Run("await 1").ok);
}

TEST_F(GameServicesFakeConsoleTest, BoardsProfilesAndTheLocalPlayerAreScripted) {
    fake->SetSignedIn(true);
    EXPECT_EQ(Run("user me Anna Lee").value, "me");
    EXPECT_EQ(Run(R"(scores daily centred [{"rank": 4, "id": "me", "value": 450000, "formatted": "450,000"},)"
                  R"( {"rank": 5, "id": "x", "value": 10}])")
                  .value,
              2);
    // A rank given as text is refused, and the two rows set before stay in place, as the load
    // below shows.
    EXPECT_FALSE(Run(R"(scores daily centred [{"rank": "4"}])").ok);
    EXPECT_FALSE(Run("scores daily sideways []").ok);
    EXPECT_EQ(Run(R"(profiles [{"id": "x", "name": "Xena"}])").value, 1);

    std::vector<GameServicesScore> rows;
    fake->LoadScores({"daily", ScoreStart::PlayerCentred, 5, ScoreCollection::Public, ScoreSpan::Daily},
                     [&](const std::vector<GameServicesScore>& s) { rows = s; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].formattedValue, "450,000");
    // This row was scripted without formatted text, so its plain value is used.
    EXPECT_EQ(rows[1].formattedValue, "10");
    std::vector<GameServicesProfile> profiles;
    // An id without a profile still takes its place in the result, so two ids give two profiles in
    // the order asked.
    fake->LoadUsers({"x", "nobody"}, [&](const std::vector<GameServicesProfile>& p) { profiles = p; });
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].userName, "Xena");
    EXPECT_EQ(profiles[1].userName, "");
    FilteredScores mine;
    fake->LoadFilteredScores("daily", {"me"}, [&](const FilteredScores& f) { mine = f; });
    EXPECT_TRUE(mine.done);
    EXPECT_EQ(mine.localUserValue, 450000);
    // The range starts at the row's rank, 4, and not at its index in the scripted list, which is
    // 0.
    EXPECT_EQ(mine.rangeStart, 4);
}

}  // namespace
