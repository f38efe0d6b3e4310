/*
 * Exercises the game services client while no hub can be reached, and the splitting of hub
 * addresses into host and port. The tests drive the client by calling Pump and watch variables
 * that the callbacks capture. One test connects and waits through failed attempts, the other never
 * connects and expects its calls to fail.
 */
#include "platform/gameservices/GameServicesClient.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
using namespace std::chrono_literals;

// Nothing listens on port 1 of this machine: every connection is refused at once.
GameServicesClientOptions Unreachable(int& localHubAsked, bool localHubStarts) {
    // localHubAsked is captured by reference, so the counter must outlive the client built from
    // these options. The short first retry keeps repeated attempts well inside the time limit of
    // PumpUntil.
    GameServicesClientOptions o;
    o.hubAddress = "127.0.0.1:1";
    o.firstRetry = 10ms;
    o.startLocalHub = [&localHubAsked, localHubStarts] {
        ++localHubAsked;
        return localHubStarts;
    };
    return o;
}

bool PumpUntil(GameServicesClient& c, const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
    // The condition is checked right after each pump, so a result delivered by the last pump still
    // counts. A limit of zero returns false without pumping, and the steady clock keeps the limit
    // unaffected by changes to the system time.
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        c.Pump();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(GameServicesClientOffline, NoHubAtALoopbackAddressAsksForALocalHubOnceAndKeepsRetrying) {
    int asked = 0;
    GameServicesClient client(Unreachable(asked, false));
    client.Connect();
    std::vector<bool> results;
    client.Authenticate([&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(PumpUntil(client, [&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{false});
    // Retries go on in the background; the local hub is not asked again.
    client.Authenticate([&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(PumpUntil(client, [&] { return results.size() == 2; }));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(client.IsAuthenticated());
}

TEST(GameServicesClientOffline, SignedOutEveryCallFailsAndNothingIsSentToARoom) {
    int asked = 0;
    GameServicesClientOptions o = Unreachable(asked, false);
    o.startLocalHub = nullptr;
    GameServicesClient client(std::move(o));
    int failed = 0;
    // Both results start with the opposite of what is expected, one row and done set, so the
    // checks below pass only if the callbacks really ran.
    std::vector<GameServicesScore> scores{{}};
    FilteredScores filtered;
    filtered.done = true;
    // Adds one for an answer of false, so the two reports together bring the count to 2.
    client.ReportScore(5, "b", [&](bool ok) { failed += !ok; });
    client.ReportProgress("a", 50, [&](bool ok) { failed += !ok; });
    client.LoadScores({"b"}, [&](const std::vector<GameServicesScore>& s) { scores = s; });
    client.LoadFilteredScores("b", {"x"}, [&](const FilteredScores& f) { filtered = f; });
    struct : RoomListener {
        std::vector<std::string> seen;
        void OnRoomSetupProgress(float) override {}
        void OnRoomConnected(bool s) override { seen.push_back(s ? "connected" : "failed"); }
        void OnLeftRoom() override { seen.push_back("left"); }
        void OnParticipantLeft(const RoomParticipant&) override {}
        void OnPeersConnected(const std::vector<std::string>&) override {}
        void OnPeersDisconnected(const std::vector<std::string>&) override {}
        void OnRealTimeMessageReceived(bool, const std::string&, const std::vector<uint8_t>&) override {}
    } listener;
    // Without a sign-in the quick game ends as a failed connection, and leaving still reports that
    // the room was left. That gives the order failed, then left.
    client.CreateQuickGame(1, 1, 3, &listener);
    client.SendReliableMessageToAll({1, 2, 3});
    client.LeaveRoom();
    client.Pump();
    EXPECT_EQ(failed, 2);
    EXPECT_TRUE(scores.empty());
    EXPECT_FALSE(filtered.done);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"failed", "left"}));
    EXPECT_TRUE(client.roomTrace().TakeSent().empty());
    EXPECT_TRUE(client.GetConnectedParticipants().empty());
    EXPECT_EQ(asked, 0);
}

TEST(GameServicesClientOffline, HubAddressesSplitAndLoopbackIsTold) {
    struct Case {
        const char* address;
        bool valid;
        const char* host;
        uint16_t port;
        bool loopback;
    };
    // Ports run from 1 to 65535, so 0 and 65536 are both refused. An IPv6 host is written in
    // brackets and comes back without them, and a trailing letter as in 88x spoils the whole
    // address.
    const Case cases[] = {
        {"127.0.0.1:8788", true, "127.0.0.1", 8788, true},
        {"localhost:1", true, "localhost", 1, true},
        {"[::1]:9000", true, "::1", 9000, true},
        {"10.0.0.5:8788", true, "10.0.0.5", 8788, false},
        {"127.0.0.1:0", false, "", 0, false},
        {"127.0.0.1:65536", false, "", 0, false},
        {"127.0.0.1", false, "", 0, false},
        {":8788", false, "", 0, false},
        {"127.0.0.1:88x", false, "", 0, false},
    };
    for (const auto& c : cases) {
        std::string host;
        uint16_t port = 0;
        ASSERT_EQ(SplitHostPort(c.address, host, port), c.valid) << c.address;
        // The host and port columns of refused addresses are only fillers and are not compared.
        if (!c.valid) continue;
        EXPECT_EQ(host, c.host) << c.address;
        EXPECT_EQ(port, c.port) << c.address;
        EXPECT_EQ(IsLoopbackHost(host), c.loopback) << c.address;
    }
}
}  // namespace
