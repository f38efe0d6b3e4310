// The real client against a real hub, in this process on a port of its own.
#include "platform/gameservices/GameServicesClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "server/ServicesHost.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writes room events down as strings in the order they arrive, so a test can wait for one by its
// exact wording. Setup progress and newly connected peers are dropped, so no test can wait for
// those. Messages are kept apart with their sender, so their number and order can be checked.
struct Recorder : RoomListener {
    std::vector<std::string> events;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> messages;
    void OnRoomSetupProgress(float) override {}
    void OnRoomConnected(bool success) override { events.push_back(success ? "connected" : "connect failed"); }
    void OnLeftRoom() override { events.push_back("left room"); }
    void OnParticipantLeft(const RoomParticipant& p) override {
        events.push_back("participant left " + p.participantId);
    }
    void OnPeersConnected(const std::vector<std::string>&) override {}
    void OnPeersDisconnected(const std::vector<std::string>& ids) override {
        for (const auto& id : ids) events.push_back("peer disconnected " + id);
    }
    void OnRealTimeMessageReceived(bool, const std::string& sender, const std::vector<uint8_t>& data) override {
        messages.emplace_back(sender, data);
    }
    bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

// One installation's encrypted store, as the program hands it to the client.
struct Secrets {
    // Lives outside the client, so a second client given the same map behaves like a restarted
    // program, and one given another map like a different installation.
    std::map<std::string, std::string> values;
};

// Gives each test a hub with its own data directory and any number of clients. The client's calls
// report through callbacks, so a test starts an operation and then pumps until the answer has
// arrived.
class GameServicesClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep runs side by side out of each other's data; whatever an
        // earlier run left under the same name is removed before the hub starts.
        dataDir = fs::temp_directory_path() / ("vantaro-hub-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir);
        StartHub();
    }
    void TearDown() override {
        clients.clear();
        // TearDown also runs after a failed SetUp, when no host was created.
        if (host) host->Stop();
        fs::remove_all(dataDir);
    }
    void StartHub() {
        services::ServicesOptions o;
        // Port 0 lets the system pick a free port; Client asks the host which one it got.
        o.listen = "127.0.0.1:0";
        o.dataDir = dataDir.string();
        std::string error;
        bool inUse = false;
        host = services::ServicesHost::Start(o, error, inUse);
        ASSERT_TRUE(host) << error;
    }

    // The reference stays valid when more clients are added, because the vector holds pointers and
    // not the clients themselves. It ends with clients.clear().
    GameServicesClient& Client(Secrets& secrets, std::string name = "") {
        GameServicesClientOptions o;
        o.hubAddress = "127.0.0.1:" + std::to_string(host->HubPort());
        o.playerName = std::move(name);
        // Short, so that a failed first connection is tried again well within the five seconds a
        // test waits.
        o.firstRetry = 50ms;
        // A missing key reads as an empty string, and asking first keeps the lookup from adding an
        // entry to the map.
        o.readSecret = [&secrets](const std::string& k) { return secrets.values.count(k) ? secrets.values[k] : ""; };
        o.writeSecret = [&secrets](const std::string& k, const std::string& v) {
            secrets.values[k] = v;
            return true;
        };
        // The mark shows that a score passed through this function: 900 has to come back as
        // "#900".
        o.formatScore = [](int64_t v) { return "#" + std::to_string(v); };
        clients.push_back(std::make_unique<GameServicesClient>(std::move(o)));
        return *clients.back();
    }

    // Pumps every client until `done` holds; false after five seconds.
    bool PumpUntil(const std::function<bool()>& done) {
        // All clients are pumped in each round, since one may be waiting for something another has
        // to send. The condition is asked after the pumping, so it sees what that round delivered.
        for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
            for (auto& c : clients) c->Pump();
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    bool SignIn(GameServicesClient& c) {
        // Stays empty until an answer comes, which keeps "no answer yet" apart from "refused". The
        // caller gets false for both a refusal and a timeout.
        std::optional<bool> result;
        c.Authenticate([&](bool ok) { result = ok; });
        return PumpUntil([&] { return result.has_value(); }) && *result;
    }

    fs::path dataDir;
    std::unique_ptr<services::ServicesHost> host;
    std::vector<std::unique_ptr<GameServicesClient>> clients;
};

TEST_F(GameServicesClientTest, TheFirstStartRegistersAndALaterStartSignsInAsTheSamePlayer) {
    Secrets secrets;
    GameServicesClient& first = Client(secrets, "Ada");
    ASSERT_TRUE(SignIn(first));
    std::string id = first.LocalUserId();
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(first.displayName(), "Ada");
    // Registration leaves a key of 128 characters and the player id in the store, and a later
    // start needs both.
    std::string key = secrets.values["gsSigningKey"];
    EXPECT_EQ(key.size(), 128u);
    EXPECT_EQ(secrets.values["gsPlayerId"], id);

    clients.clear();
    // No name is given this time, so "Ada" has to come from what the first start left behind.
    GameServicesClient& later = Client(secrets);
    ASSERT_TRUE(SignIn(later));
    EXPECT_EQ(later.LocalUserId(), id);
    EXPECT_EQ(later.displayName(), "Ada") << "the name made or given at the first start is kept";
    EXPECT_EQ(secrets.values["gsSigningKey"], key) << "a later start signs with the same key";
}

TEST_F(GameServicesClientTest, AnotherInstallationsKeyCannotSignInAsThePlayer) {
    Secrets owner, thief;
    ASSERT_TRUE(SignIn(Client(owner)));
    ASSERT_TRUE(SignIn(Client(thief)));
    clients.clear();
    // The thief knows the player id but holds only its own key.
    thief.values["gsPlayerId"] = owner.values["gsPlayerId"];
    GameServicesClient& c = Client(thief);
    // A timeout would give false here too; the checks below add that the client has not taken over
    // the borrowed id.
    EXPECT_FALSE(SignIn(c));
    EXPECT_FALSE(c.IsAuthenticated());
    EXPECT_TRUE(c.LocalUserId().empty());
}

TEST_F(GameServicesClientTest, ScoresProfilesAndAchievementsRoundTrip) {
    Secrets a, b;
    GameServicesClient& ca = Client(a, "Ada");
    GameServicesClient& cb = Client(b, "Bo");
    ASSERT_TRUE(SignIn(ca));
    ASSERT_TRUE(SignIn(cb));

    // Counts refusals as well as successes, so the wait ends once all four answers are in and a
    // refused score cannot stall it.
    int done = 0;
    std::vector<bool> reports;
    auto report = [&](GameServicesClient& c, int64_t v, const std::string& board) {
        c.ReportScore(v, board, [&](bool ok) {
            reports.push_back(ok);
            ++done;
        });
    };
    report(ca, 500, "CgkIvantaroLB001");
    report(ca, 300, "CgkIvantaroLB001");  // lower: the best stays
    report(cb, 900, "CgkIvantaroLB001");
    report(cb, 1, "no-such-board");
    ASSERT_TRUE(PumpUntil([&] { return done == 4; }));
    EXPECT_EQ(reports, (std::vector<bool>{true, true, true, false}));

    std::vector<GameServicesScore> top;
    bool loaded = false;
    ScoreQuery q{"CgkIvantaroLB001", ScoreStart::Top, 5};
    ca.LoadScores(q, [&](const std::vector<GameServicesScore>& s) {
        top = s;
        loaded = true;
    });
    FilteredScores own;
    ca.LoadFilteredScores("CgkIvantaroLB001", {ca.LocalUserId()}, [&](const FilteredScores& f) { own = f; });
    std::vector<GameServicesProfile> profiles;
    ca.LoadUsers({cb.LocalUserId(), "nobody", ca.LocalUserId()},
                 [&](const std::vector<GameServicesProfile>& p) { profiles = p; });
    // The three requests are under way together. The profiles have no flag of their own, so a list
    // that is no longer empty is the sign that they came.
    ASSERT_TRUE(PumpUntil([&] { return loaded && own.done && !profiles.empty(); }));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].userId, cb.LocalUserId());
    EXPECT_EQ(top[0].rank, 1);
    EXPECT_EQ(top[0].formattedValue, "#900");
    EXPECT_EQ(top[1].value, 500);
    EXPECT_EQ(own.localUserValue, 500);
    // The place counts on the whole board, behind Bo's 900, although the query named just one
    // player.
    EXPECT_EQ(own.rangeStart, 2);
    // One profile comes back for each id asked for, in the order asked; the unknown "nobody" keeps
    // its place with an empty name.
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[0].userName, "Bo");
    EXPECT_EQ(profiles[1].userName, "");
    EXPECT_EQ(profiles[2].userName, "Ada");

    std::optional<bool> progress;
    ca.ReportProgress("CgkIvantaro00001", 40, [&](bool ok) { progress = ok; });
    Json achievements;
    ASSERT_TRUE(PumpUntil([&] { return progress.has_value(); }));
    EXPECT_TRUE(*progress);
    // A missing answer is turned into false, because a null would look like no answer yet and the
    // wait would run to its end. The check for the achievements entry then fails at once.
    ca.Request({{"op", "achievements"}}, [&](const Json* answer) { achievements = answer ? *answer : Json(false); });
    ASSERT_TRUE(PumpUntil([&] { return !achievements.is_null(); }));
    ASSERT_TRUE(achievements.contains("achievements"));
    EXPECT_EQ(achievements["achievements"].size(), 20u);

    // Signed out, a score is skipped, not kept.
    ca.SignOut();
    std::optional<bool> skipped;
    ca.ReportScore(10000, "CgkIvantaroLB001", [&](bool ok) { skipped = ok; });
    ASSERT_TRUE(PumpUntil([&] { return skipped.has_value(); }));
    EXPECT_FALSE(*skipped);
}

TEST_F(GameServicesClientTest, ALostHubMidRoomIsReportedAsEveryOtherParticipantLeaving) {
    Secrets a, b;
    GameServicesClient& ca = Client(a, "Ada");
    GameServicesClient& cb = Client(b, "Bo");
    ASSERT_TRUE(SignIn(ca));
    ASSERT_TRUE(SignIn(cb));
    Recorder ra, rb;
    // Both ask with the same arguments, and the hub puts them into one room of two.
    ca.CreateQuickGame(1, 1, 7, &ra);
    cb.CreateQuickGame(1, 1, 7, &rb);
    ASSERT_TRUE(PumpUntil([&] { return ra.Has("connected") && rb.Has("connected"); }));
    auto pa = ca.GetConnectedParticipants();
    ASSERT_EQ(pa.size(), 2u);
    EXPECT_EQ(pa, cb.GetConnectedParticipants()) << "the same list in the same order on both";
    // In a room a player goes by the user id, so the ids below can be compared with senders and
    // event texts.
    EXPECT_EQ(ca.GetSelf().participantId, ca.LocalUserId());

    ca.SendReliableMessageToAll({0x01, 0x02});
    ca.SendReliableMessageToAll({0x03});
    ASSERT_TRUE(PumpUntil([&] { return rb.messages.size() == 2; }));
    EXPECT_EQ(rb.messages[0], (std::pair<std::string, std::vector<uint8_t>>{ca.LocalUserId(), {0x01, 0x02}}));
    EXPECT_EQ(rb.messages[1].second, std::vector<uint8_t>{0x03});
    EXPECT_TRUE(ra.messages.empty()) << "never back to the sender";

    // Copied while the hub is up, so the checks do not depend on what a client says about itself
    // after losing it.
    const std::string idA = ca.LocalUserId(), idB = cb.LocalUserId();
    // TearDown calls Stop on this same host again, so Stop has to bear a second call.
    host->Stop();
    ASSERT_TRUE(PumpUntil([&] { return ra.Has("peer disconnected " + idB) && rb.Has("peer disconnected " + idA); }));
    // A setup event only: told mid-match it would call the match off for the one still playing.
    EXPECT_FALSE(ra.Has("participant left " + idB));
    auto alone = ca.GetConnectedParticipants();
    ASSERT_EQ(alone.size(), 1u) << "the player plays on as the last one";
    EXPECT_EQ(alone[0].participantId, idA);
    // Losing the hub does not count as leaving; the player stays in the room until LeaveRoom is
    // called.
    EXPECT_FALSE(ra.Has("left room"));
    // No hub is there to confirm it, so the client has to report the leaving by itself.
    ca.LeaveRoom();
    ASSERT_TRUE(PumpUntil([&] { return ra.Has("left room"); }));
}
}  // namespace
