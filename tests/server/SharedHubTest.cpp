// Two hubs sharing one Redis act as one: players on either are matched, relayed and told of
// departures, and a hub that dies takes its players out of their rooms.
#include <gtest/gtest.h>

#include <thread>

#include "server/CatalogueFile.h"
#include "server/HubClient.h"
#include "server/MemoryScoreStore.h"
#include "server/ServicesClock.h"
#include "server/hub/Hub.h"
#include "support/RedisServer.h"

using nlohmann::json;
using services::hub::FrameKind;

namespace {

std::vector<services::CatalogueEntry> BuiltIn(bool boards) {
    std::vector<services::CatalogueEntry> b, a;
    std::string error;
    if (!services::ParseCatalogueText(services::BuiltInCatalogueText(), b, a, error)) std::abort();
    return boards ? b : a;
}

// Both hubs get this as their presence expiry, and the test with the dying hub measures in
// multiples of it: it waits up to 4 * 800 = 3200 ms for the departure and fails if that took 2400
// ms or more.
constexpr std::chrono::milliseconds kPresence{800};

// One hub of several: its own threads, the players' store and the Redis shared.
class SharedHub {
public:
    // Sharing is set up before listening, and the && skips Listen when it fails, so error holds
    // the text of the step that went wrong. Port 0 lets the system pick a free port, which keeps
    // two hubs in one process from colliding. The threads start even when ready is false, and the
    // destructor joins them in either case.
    SharedHub(services::ScoreStore& store, const std::string& redis, const std::string& prefix)
        : hub(io, store, clock), work(io.get_executor()) {
        std::string error;
        bool inUse = false;
        ready = hub.ShareThrough({redis, prefix, kPresence}, error) && hub.Listen("127.0.0.1:0", error, inUse);
        EXPECT_TRUE(ready) << error;
        // Two threads run the one io_context, so handlers of the same hub may run at the same
        // time.
        for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
    }
    ~SharedHub() { Stop(); }
    // A second call returns at once because threads is empty by then; Die followed by the
    // destructor depends on this. The order matters: the hub closes while its threads still run,
    // then the guard is released so that run() can return when the remaining work is done. The
    // threads must be joined before the vector goes, since destroying a joinable std::thread ends
    // the process.
    void Stop() {
        if (threads.empty()) return;
        hub.Close();
        work.reset();
        // Gives pending work up to 200 * 10 ms = 2 s to drain; after that io.stop() ends run()
        // with whatever is left.
        for (int i = 0; i < 200 && !io.stopped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        io.stop();
        for (auto& t : threads) t.join();
        threads.clear();
    }
    // As a hub that died: nothing more reaches Redis, its key is left to expire.
    void Die() {
        // Halt has to come before Stop, because Stop closes the hub while its threads still run,
        // and with Redis still reachable that would be an orderly departure and not a death.
        hub.Shared()->Halt();
        Stop();
    }
    uint16_t Port() const { return hub.Port(); }

    // Members are destroyed in reverse, so the guard and the hub go before the clock and the
    // context they were built on.
    asio::io_context io;
    services::ServicesClock clock;
    services::hub::Hub hub;
    bool ready = false;

private:
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::vector<std::thread> threads;
};

class SharedHubs : public ::testing::Test {
protected:
    // The common prefix and address are what join the two hubs, and a prefix new for each test
    // keeps its keys apart from other tests'. A failed ASSERT here makes gtest skip the test body,
    // so no test runs with only one working hub.
    void SetUp() override {
        const std::string error = redis.Start();
        ASSERT_TRUE(error.empty()) << error;
        const std::string prefix = testsupport::RedisServer::UniquePrefix();
        for (auto& h : hubs) h = std::make_unique<SharedHub>(store, redis.Address(), prefix);
        ASSERT_TRUE(hubs[0]->ready && hubs[1]->ready);
    }

    // Registers a new player on the chosen hub and leaves the connection open for as long as the
    // caller keeps the pointer. A reply without "ok" counts as a refusal.
    std::unique_ptr<HubClient> Player(int hub, const std::string& name) {
        auto c = std::make_unique<HubClient>(hubs[hub]->Port());
        EXPECT_TRUE(c->Connected());
        EXPECT_TRUE(c->Register(name).value("ok", false));
        return c;
    }
    // One opponent is both the least and the most, so a room is complete with two players. The
    // reply only accepts the request; the room itself is announced later by a "roomconnected"
    // event.
    static json QuickMatch(HubClient& c, int variant) {
        return c.Request({{"op", "quickmatch"}, {"variant", variant}, {"minOpponents", 1}, {"maxOpponents", 1}});
    }

    testsupport::RedisServer redis;
    services::MemoryScoreStore store{BuiltIn(true), BuiltIn(false)};
    // Declared after redis and store, so the hubs are stopped while both still exist.
    std::unique_ptr<SharedHub> hubs[2];
};

std::vector<std::string> Ids(const json& participants) {
    std::vector<std::string> ids;
    for (const auto& p : participants) ids.push_back(p.value("id", ""));
    return ids;
}

}  // namespace

TEST_F(SharedHubs, PlayersOnTwoHubsArePairedInQueueOrderAndRelayedBothWays) {
    auto ann = Player(0, "Ann");
    auto bob = Player(1, "Bob");
    auto cy = Player(0, "Cy");
    auto other = Player(1, "Other");
    ASSERT_TRUE(QuickMatch(*other, 9).value("ok", false));  // another variant waits on
    ASSERT_TRUE(QuickMatch(*ann, 4).value("ok", false));
    ASSERT_TRUE(QuickMatch(*bob, 4).value("ok", false));
    ASSERT_TRUE(QuickMatch(*cy, 4).value("ok", false));  // a third waits for the next room

    // Ann queued first and Bob second, each on a different hub, so both must be told of the same
    // room with Ann ahead of Bob.
    const auto a = ann->NextEvent("roomconnected");
    const auto b = bob->NextEvent("roomconnected");
    ASSERT_TRUE(a && b);
    EXPECT_EQ((*a)["room"], (*b)["room"]);
    const std::vector<std::string> order{ann->playerId, bob->playerId};
    EXPECT_EQ(Ids((*a)["participants"]), order);
    EXPECT_EQ(Ids((*b)["participants"]), order);
    EXPECT_EQ(Ids(bob->Request({{"op", "participants"}})["participants"]), order);
    // Nothing can prove that an event will never come, so the test waits 300 ms for it. The check
    // on the other player needs only 50 ms more, as that time has already passed for it too.
    EXPECT_FALSE(cy->NextEvent("roomconnected", 300));
    EXPECT_FALSE(other->NextEvent("roomconnected", 50));

    for (uint8_t i = 0; i < 50; ++i) {
        ASSERT_TRUE(ann->SendMessage({'A', i}));
        ASSERT_TRUE(bob->SendMessage({'B', i}));
    }
    // The second byte numbers the messages, so one lost, doubled or swapped between the hubs makes
    // every comparison after it suspect and at least one fail.
    for (uint8_t i = 0; i < 50; ++i) {
        auto toBob = bob->NextRelay();
        auto toAnn = ann->NextRelay();
        ASSERT_TRUE(toBob && toAnn);
        EXPECT_EQ(toBob->sender, ann->playerId);
        EXPECT_EQ(toBob->message, (std::vector<uint8_t>{'A', i}));
        EXPECT_EQ(toAnn->sender, bob->playerId);
        EXPECT_EQ(toAnn->message, (std::vector<uint8_t>{'B', i}));
    }
    // Ann has already read all 50 messages from Bob, so anything still arriving would be an echo
    // of her own.
    EXPECT_FALSE(ann->NextRelay(200)) << "never back to the sender";

    ASSERT_TRUE(bob->Request({{"op", "leave"}}).value("ok", false));
    const auto gone = ann->NextEvent("peersdisconnected");
    ASSERT_TRUE(gone);
    EXPECT_EQ((*gone)["ids"], json::array({bob->playerId}));
    const auto left = ann->NextEvent("participantleft");
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["participant"]["name"], "Bob");
    EXPECT_EQ(Ids(ann->Request({{"op", "participants"}})["participants"]), std::vector<std::string>{ann->playerId});
}

TEST_F(SharedHubs, OnePlayerSignedInOnBothHubsNeverMeetsItself) {
    auto first = Player(0, "Ann");
    HubClient again(hubs[1]->Port());
    // Signs in with the id and key of the first client, which gives one player two open
    // connections on different hubs. Both may queue, yet together they do not count as a pair.
    ASSERT_TRUE(again.SignIn(first->playerId, first->secretKey).value("ok", false));
    ASSERT_TRUE(QuickMatch(*first, 2).value("ok", false));
    ASSERT_TRUE(QuickMatch(again, 2).value("ok", false));
    EXPECT_FALSE(first->NextEvent("roomconnected", 300));
    auto bob = Player(1, "Bob");
    ASSERT_TRUE(QuickMatch(*bob, 2).value("ok", false));
    const auto room = bob->NextEvent("roomconnected");
    ASSERT_TRUE(room);
    EXPECT_EQ(Ids((*room)["participants"]), (std::vector<std::string>{first->playerId, bob->playerId}));
    // The participant list cannot tell the two connections apart, since they carry the same id.
    // This shows that the one queued first, on hub 0, was told of the room.
    EXPECT_TRUE(first->NextEvent("roomconnected"));
}

TEST_F(SharedHubs, AClosedConnectionOnOneHubIsADepartureOnTheOther) {
    auto ann = Player(0, "Ann");
    auto bob = Player(1, "Bob");
    ASSERT_TRUE(QuickMatch(*ann, 1).value("ok", false));
    ASSERT_TRUE(QuickMatch(*bob, 1).value("ok", false));
    ASSERT_TRUE(ann->NextEvent("roomconnected") && bob->NextEvent("roomconnected"));
    ann->SendMessage({'Q', 1});
    // Destroying the client closes its connection directly after the send, without a "leave", so
    // hub 0 meets the close right behind the message.
    ann.reset();
    auto relay = bob->NextRelay();
    ASSERT_TRUE(relay) << "what was sent before leaving still arrives";
    EXPECT_TRUE(bob->NextEvent("peersdisconnected"));
}

TEST_F(SharedHubs, AHubThatDiesTakesItsPlayersOutWithinThePresenceExpiry) {
    auto ann = Player(0, "Ann");
    auto bob = Player(1, "Bob");
    ASSERT_TRUE(QuickMatch(*ann, 5).value("ok", false));
    ASSERT_TRUE(QuickMatch(*bob, 5).value("ok", false));
    ASSERT_TRUE(ann->NextEvent("roomconnected") && bob->NextEvent("roomconnected"));
    auto cy = Player(1, "Cy");
    ASSERT_TRUE(QuickMatch(*cy, 6).value("ok", false));

    // Taken before Die, so the time the hub needs to stop counts towards the limit as well.
    const auto died = std::chrono::steady_clock::now();
    hubs[1]->Die();
    const auto gone = ann->NextEvent("peersdisconnected", 4 * int(kPresence.count()));
    ASSERT_TRUE(gone);
    EXPECT_EQ((*gone)["ids"], json::array({bob->playerId}));
    EXPECT_TRUE(ann->NextEvent("participantleft"));
    EXPECT_LT(std::chrono::steady_clock::now() - died, 3 * kPresence) << "well before the 10 s silence limit";

    // Nor is anyone matched with a player left queued on the dead hub.
    auto dee = Player(0, "Dee");
    auto eve = Player(0, "Eve");
    ASSERT_TRUE(QuickMatch(*dee, 6).value("ok", false));
    ASSERT_TRUE(QuickMatch(*eve, 6).value("ok", false));
    // Cy queued for variant 6 before Dee and Eve did. Were that entry still live, Dee would be
    // paired with Cy and Eve would get no room.
    const auto room = eve->NextEvent("roomconnected");
    ASSERT_TRUE(room);
    EXPECT_EQ(Ids((*room)["participants"]), (std::vector<std::string>{dee->playerId, eve->playerId}));
}
