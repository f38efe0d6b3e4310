// The hub over real sockets: sign-in, refused frames, quick match, relay and departures.
#include <gtest/gtest.h>

#include <thread>

#include "server/HubClient.h"
#include "server/LocalHub.h"

using nlohmann::json;
using services::hub::FrameKind;

namespace {

// A client signed in as a new player.
std::unique_ptr<HubClient> Player(const LocalHub& hub, const std::string& name = "Tester") {
    // Held by pointer because a client cannot be copied, and so that a test can close the
    // connection with reset().
    auto c = std::make_unique<HubClient>(hub.Port());
    EXPECT_TRUE(c->Connected());
    // Request gives null when no answer comes, and value() throws on null, so a silent hub fails
    // the test here rather than later.
    EXPECT_TRUE(c->Register(name).value("ok", false));
    return c;
}

// The answer only says that the player was queued; the match itself arrives as a "roomconnected"
// event. A room takes opponents + 1 players, so the default makes pairs.
json QuickMatch(HubClient& c, int variant, int opponents = 1) {
    return c.Request({{"op", "quickmatch"}, {"variant", variant}, {"minOpponents", 1}, {"maxOpponents", opponents}});
}

// Keeps the order of the list, because the tests compare it with the order in which players
// queued.
std::vector<std::string> Ids(const json& participants) {
    std::vector<std::string> ids;
    for (const auto& p : participants) ids.push_back(p.value("id", ""));
    return ids;
}

// Two players matched into one room.
struct Pair {
    std::unique_ptr<HubClient> a, b;
};
// Ann queues first, so she comes first in the room. Both events are awaited before returning, so
// either side can send at once. The variant must have nobody else waiting in it, or the two could
// be matched with others.
Pair Matched(const LocalHub& hub, int variant = 3) {
    Pair p{Player(hub, "Ann"), Player(hub, "Bob")};
    EXPECT_TRUE(QuickMatch(*p.a, variant).value("ok", false));
    EXPECT_TRUE(QuickMatch(*p.b, variant).value("ok", false));
    EXPECT_TRUE(p.a->NextEvent("roomconnected"));
    EXPECT_TRUE(p.b->NextEvent("roomconnected"));
    return p;
}

}  // namespace

TEST(Hub, HelloCarriesAFreshNonceForEachConnection) {
    LocalHub hub;
    ASSERT_TRUE(hub.listening);
    HubClient a(hub.Port()), b(hub.Port());
    // 64 hex digits, which is 32 bytes. The size check also catches a missing hello, which would
    // leave the nonce empty.
    EXPECT_EQ(a.Nonce().size(), 64u);
    EXPECT_NE(a.Nonce(), b.Nonce());
}

// Sends each wrong sign-in over the same connection, then the right one, so it also shows that a
// refusal costs the client nothing.
TEST(Hub, SignInNeedsTheKeyOfTheIdOverThisConnectionsNonce) {
    LocalHub hub;
    HubClient first(hub.Port());
    const json made = first.Register("Ann");
    ASSERT_TRUE(made.value("ok", false)) << made;
    EXPECT_EQ(made.value("name", ""), "Ann");
    const std::string id = first.playerId;
    const auto secret = first.secretKey;

    std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> otherPublic{};
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> otherSecret{};
    // A valid pair that has nothing to do with Ann's id, so signatures made with it are well
    // formed and fail only because of whose key it is.
    crypto_sign_keypair(otherPublic.data(), otherSecret.data());

    HubClient later(hub.Port());
    struct Case {
        const char* what;
        json request;
        bool ok;
    };
    // The order matters: a connection signs in once, so the right key comes after all the refusals
    // and the repeat after it.
    const Case cases[] = {
        {"another key", {{"op", "signin"}, {"playerId", id}, {"signature", later.Signature(otherSecret)}}, false},
        {"another connection's nonce",
         {{"op", "signin"}, {"playerId", id}, {"signature", first.Signature(secret)}},
         false},
        {"unknown id", {{"op", "signin"}, {"playerId", "nobody"}, {"signature", later.Signature(secret)}}, false},
        {"signature not hex", {{"op", "signin"}, {"playerId", id}, {"signature", "zz"}}, false},
        {"registering with a key it cannot sign for",
         {{"op", "register"},
          {"publicKey", Hex({otherPublic.begin(), otherPublic.end()})},
          {"signature", later.Signature(secret)}},
         false},
        // The connection stays open, unsigned, after each refusal: the right signature still works.
        {"the right key", {{"op", "signin"}, {"playerId", id}, {"signature", later.Signature(secret)}}, true},
        {"a second sign-in", {{"op", "signin"}, {"playerId", id}, {"signature", later.Signature(secret)}}, false},
    };
    for (const auto& c : cases) {
        const json answer = later.Request(c.request);
        // Stops on a timeout or a closed connection, where the answer is null and value() below
        // would throw.
        ASSERT_TRUE(answer.is_object()) << c.what;
        EXPECT_EQ(answer.value("ok", !c.ok), c.ok) << c.what << ": " << answer;
        if (!c.ok) {
            EXPECT_FALSE(answer.value("error", "").empty()) << c.what;
        }
    }
    // The refused second sign-in must not undo the first, so an op for signed-in players still has
    // to work.
    const json answer = later.Request({{"op", "participants"}});
    EXPECT_TRUE(answer.value("ok", false)) << "signed in as " << id;
}

// Before sign-in, a control op gets a refusal and the connection lives on, while a send or a
// heartbeat ends it.
TEST(Hub, ControlBeforeSignInIsRefusedAndOtherKindsClose) {
    LocalHub hub;
    HubClient c(hub.Port());
    const json answer = QuickMatch(c, 1);
    EXPECT_FALSE(answer.value("ok", true));
    EXPECT_TRUE(c.Register().value("ok", false)) << "still open after a refused op";

    for (FrameKind kind : {FrameKind::Send, FrameKind::Heartbeat}) {
        HubClient early(hub.Port());
        // The heartbeat goes out empty because one with a body closes the connection for that
        // reason alone, which would hide what is tested here.
        ASSERT_TRUE(early.Send(kind, kind == FrameKind::Send ? std::vector<uint8_t>{'r', 0} : std::vector<uint8_t>{}));
        EXPECT_TRUE(early.ClosedWithin()) << "kind " << int(kind);
    }
}

TEST(Hub, ClosesOnAFrameItCannotTake) {
    LocalHub hub;
    // Writes the bytes by hand, lowest length byte first, because BuildFrame returns nothing for a
    // body over the cap. The length is passed separately from the body so that the two can
    // disagree.
    auto frame = [](uint32_t length, uint8_t kind, const std::string& body) {
        std::string out{char(length), char(length >> 8), char(length >> 16), char(length >> 24), char(kind)};
        return Bytes(out + body);
    };
    // The length is the body plus one for the kind byte, so these frames are sound and only their
    // JSON can be refused.
    auto control = [&](const std::string& body) { return frame(uint32_t(body.size() + 1), 1, body); };
    // 65 arrays inside one another, 66 levels with the request object around them. The brackets
    // balance, so depth is the only thing wrong.
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The two oversized rows send a header and no body, so the hub has to close on the length
    // alone instead of waiting for the rest. From "kind 0" on, the lengths match the bodies: "{}"
    // with its kind byte is 3. Those rows are refused for their content, or for the state the
    // player is in.
    const Case cases[] = {
        {"length 0", frame(0, 1, "")},
        {"length over the cap", frame(65537, 4, "")},
        {"length 2^32-1", frame(0xFFFFFFFF, 1, "")},
        {"kind 0", frame(1, 0, "")},
        {"kind 7", frame(1, 7, "")},
        {"a hub-only kind", frame(1, uint8_t(FrameKind::Relay), "")},
        {"an answer from the game", frame(3, uint8_t(FrameKind::Answer), "{}")},
        {"not JSON", control("{\"op\":")},
        {"not an object", control("[1]")},
        {"no id", control(R"({"op":"participants"})")},
        {"an id that is not whole", control(R"({"op":"participants","id":1.5})")},
        {"nested too deep", control(R"({"op":"participants","id":1,"x":)" + deep + "}")},
        {"bad UTF-8", control("{\"op\":\"participants\",\"id\":1,\"x\":\"\xff\"}")},
        {"a heartbeat with a body", frame(2, uint8_t(FrameKind::Heartbeat), "x")},
        {"a send outside a room", frame(3, uint8_t(FrameKind::Send), "r\x01")},
    };
    for (const auto& c : cases) {
        // Each row needs a new signed-in client, since the one before was closed, and signing in
        // first rules out a close for lack of it.
        auto client = Player(hub);
        ASSERT_TRUE(client->SendRaw(c.bytes)) << c.what;
        EXPECT_TRUE(client->ClosedWithin()) << c.what;
    }
    // A frame at the cap is taken: a relay body of 65,535 bytes reaches the other player.
    auto p = Matched(hub);
    // The relay body is one length byte, the sender's id and the message, and may hold 65,535
    // bytes so that the kind byte brings it to the cap. With an id of 10 characters the message
    // would be 65,535 - 1 - 10 = 65,524 bytes.
    ASSERT_TRUE(p.a->SendMessage(std::vector<uint8_t>(65535 - 1 - p.a->playerId.size(), 7)));
    auto relay = p.b->NextRelay();
    ASSERT_TRUE(relay);
    EXPECT_EQ(relay->message.size(), 65535 - 1 - p.a->playerId.size());
}

TEST(Hub, DisplayNamesAreCutAndCleaned) {
    LocalHub hub;
    struct Case {
        std::string given, kept;
    };
    // Control characters are dropped and the rest is cut to 24 characters. Each "é" is two bytes
    // in UTF-8, so a cut by bytes would keep only twelve of them. The C1 controls are two bytes as
    // well, so they have to be found as characters.
    const Case cases[] = {
        {"Ann", "Ann"},
        {std::string(30, 'x'), std::string(24, 'x')},
        {"A\nn\tn\x7f", "Ann"},
        {"\xc2\x85Zoë\xc2\x9f", "Zoë"},                             // C1 controls
        {"ééééééééééééééééééééééééé", "éééééééééééééééééééééééé"},  // characters, not bytes
        {"\x01\x02", ""},                                           // becomes Player + id
    };
    for (const auto& c : cases) {
        HubClient client(hub.Port());
        const json answer = client.Register(c.given);
        ASSERT_TRUE(answer.value("ok", false)) << answer;
        // A name with nothing left after cleaning becomes "Player" and the first six characters of
        // the id.
        const std::string kept = c.kept.empty() ? "Player" + client.playerId.substr(0, 6) : c.kept;
        EXPECT_EQ(answer.value("name", ""), kept);
        // Renaming must follow the same rules as registering; the added carriage return has to
        // vanish in each row.
        const json renamed = client.Request({{"op", "setname"}, {"name", c.given + "\r"}});
        EXPECT_EQ(renamed.value("name", ""), kept) << c.given;
        // Reads the name back through another op, so it must have been stored and not merely
        // echoed.
        const json profiles = client.Request({{"op", "profiles"}, {"ids", {client.playerId}}});
        EXPECT_EQ(profiles["profiles"][0].value("name", ""), kept);
    }
}

// Four players queue under variants 1, 2, 1 and -2, so only the first and third can meet.
TEST(Hub, QuickMatchPairsInQueueOrderWithinAVariant) {
    LocalHub hub;
    auto a = Player(hub, "A"), b = Player(hub, "B"), c = Player(hub, "C"), d = Player(hub, "D");
    ASSERT_TRUE(QuickMatch(*a, 1).value("ok", false));
    auto setup = a->NextEvent("setup");
    ASSERT_TRUE(setup);
    // One of the two places is filled while A waits alone.
    EXPECT_EQ(setup->value("percent", -1), 50);
    ASSERT_TRUE(QuickMatch(*b, 2).value("ok", false));
    ASSERT_TRUE(QuickMatch(*c, 1).value("ok", false));
    // A negative variant is one of its own: -2 must not be paired with the 2 that B waits under.
    ASSERT_TRUE(QuickMatch(*d, -2).value("ok", false));

    auto roomA = a->NextEvent("roomconnected"), roomC = c->NextEvent("roomconnected");
    ASSERT_TRUE(roomA && roomC);
    EXPECT_TRUE(roomA->value("success", false));
    EXPECT_EQ(roomA->value("room", ""), roomC->value("room", ""));
    // Both players must get the same list, in queue order, and not each with itself first.
    const std::vector<std::string> order{a->playerId, c->playerId};
    EXPECT_EQ(Ids((*roomA)["participants"]), order);
    EXPECT_EQ(Ids((*roomC)["participants"]), order);
    EXPECT_EQ((*roomA)["participants"][1].value("name", ""), "C");
    // When all is well these waits run out in full, so their limits are shorter than the default
    // of three seconds.
    EXPECT_FALSE(b->NextEvent("roomconnected", 300)) << "variant 2 waits alone";
    EXPECT_FALSE(d->NextEvent("roomconnected", 100));

    // B has kept its place while the other pair was made, so the next player under variant 2
    // completes its room.
    auto e = Player(hub, "E");
    ASSERT_TRUE(QuickMatch(*e, 2).value("ok", false));
    auto roomB = b->NextEvent("roomconnected");
    ASSERT_TRUE(roomB);
    EXPECT_EQ(Ids((*roomB)["participants"]), (std::vector<std::string>{b->playerId, e->playerId}));
    EXPECT_FALSE(QuickMatch(*a, 1).value("ok", true)) << "already in a room";
}

// With two opponents a room needs three different players, and a second connection of the same
// player must not count as one of them.
TEST(Hub, RoomsHoldExactlyOnePlusMaxOpponentsAndNeverOnePlayerTwice) {
    LocalHub hub;
    auto a = Player(hub, "A");
    // The same player on a second connection waits on rather than meeting itself.
    HubClient again(hub.Port());
    // The second connection is let in while the first is still open, so one player can wait in the
    // queue twice.
    ASSERT_TRUE(again.SignIn(a->playerId, a->secretKey).value("ok", false));
    ASSERT_TRUE(QuickMatch(*a, 5, 2).value("ok", false));
    ASSERT_TRUE(QuickMatch(again, 5, 2).value("ok", false));
    auto b = Player(hub, "B");
    ASSERT_TRUE(QuickMatch(*b, 5, 2).value("ok", false));
    // Three connections are waiting now but only two players, so no room may open.
    EXPECT_FALSE(a->NextEvent("roomconnected", 300));

    auto c = Player(hub, "C");
    ASSERT_TRUE(QuickMatch(*c, 5, 2).value("ok", false));
    // The second connection queued before B and C but is passed over, so the room lists A, B and
    // C.
    const std::vector<std::string> order{a->playerId, b->playerId, c->playerId};
    for (HubClient* client : {a.get(), b.get(), c.get()}) {
        auto room = client->NextEvent("roomconnected");
        ASSERT_TRUE(room);
        EXPECT_EQ(Ids((*room)["participants"]), order);
    }
    // The passed-over connection must not be told of a room that its player joined through the
    // other one.
    EXPECT_FALSE(again.NextEvent("roomconnected", 200));
    const json inRoom = b->Request({{"op", "participants"}});
    EXPECT_EQ(Ids(inRoom["participants"]), order);
}

// Two players send at the same time to a room of three, and each receiver checks count, order and
// sender.
TEST(Hub, RelayKeepsOrderStampsTheSenderAndNeverComesBack) {
    LocalHub hub({}, std::nullopt, 4);
    auto a = Player(hub, "A"), b = Player(hub, "B"), c = Player(hub, "C");
    for (HubClient* p : {a.get(), b.get(), c.get()}) ASSERT_TRUE(QuickMatch(*p, 9, 2).value("ok", false));
    for (HubClient* p : {a.get(), b.get(), c.get()}) ASSERT_TRUE(p->NextEvent("roomconnected"));

    // A message made to look like a relay from B still arrives as A's, bytes untouched.
    const std::vector<uint8_t> forged = Bytes(char(b->playerId.size()) + b->playerId + "Q");
    ASSERT_TRUE(a->SendMessage(forged));
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) {
        // The number is split into low and high byte because 300 messages do not fit in one: 299
        // goes out as 43 and 1, and 43 + 1 * 256 = 299.
        ASSERT_TRUE(a->SendMessage({'A', uint8_t(i), uint8_t(i >> 8)}));
        ASSERT_TRUE(b->SendMessage({'B', uint8_t(i), uint8_t(i >> 8)}));
    }
    int nextFromA[3] = {0, 0, 0}, nextFromB[3] = {0, 0, 0};
    HubClient* receivers[3] = {a.get(), b.get(), c.get()};
    for (int r = 0; r < 3; ++r) {
        // A gets only B's 300. B gets A's 300 and the forged one, 301. C gets both series and the
        // forged one, 601.
        const int expected = r == 0 ? kCount : r == 1 ? kCount + 1 : 2 * kCount + 1;
        // A never receives its own forged message, so for A it counts as seen from the start;
        // otherwise the flag makes the first message from A be compared with it.
        bool forgedSeen = r == 0;
        for (int n = 0; n < expected; ++n) {
            auto relay = receivers[r]->NextRelay();
            ASSERT_TRUE(relay) << "receiver " << r << " after " << n;
            if (!forgedSeen && relay->sender == a->playerId) {
                // A's first message comes first of A's, as A's.
                EXPECT_EQ(relay->message, forged);
                forgedSeen = true;
                continue;
            }
            ASSERT_EQ(relay->message.size(), 3u);
            // The shift binds tighter than the or, and both bytes widen to int first, so the high
            // byte is not lost.
            const int seq = relay->message[1] | relay->message[2] << 8;
            if (relay->sender == a->playerId) {
                EXPECT_NE(r, 0) << "back to the sender";
                EXPECT_EQ(relay->message[0], 'A');
                // Order is checked for each sender separately; how the messages of A and B
                // interleave is left open.
                EXPECT_EQ(seq, nextFromA[r]++);
            } else {
                ASSERT_EQ(relay->sender, b->playerId);
                EXPECT_NE(r, 1) << "back to the sender";
                EXPECT_EQ(relay->message[0], 'B');
                EXPECT_EQ(seq, nextFromB[r]++);
            }
        }
        // After the exact count nothing more may come, which rules out duplicates and echoes that
        // the loop did not reach.
        EXPECT_FALSE(receivers[r]->NextRelay(100)) << "receiver " << r << " got more";
    }
}

// Whichever way a player goes, the one who stays must get the same two events and keep a working
// room.
TEST(Hub, LeavingClosingOrFallingSilentTellsTheOthers) {
    services::hub::HubSettings quick;
    // Shortened so that the silent case finishes quickly. It has to stay well above the 250 ms
    // between the survivor's heartbeats below.
    quick.silenceLimit = std::chrono::milliseconds(600);
    LocalHub hub(quick);
    enum class How { Leave, Close, Silence };
    for (How how : {How::Leave, How::Close, How::Silence}) {
        auto p = Matched(hub);
        const std::string gone = p.a->playerId;
        if (how == How::Leave) {
            EXPECT_TRUE(p.a->Request({{"op", "leave"}}).value("ok", false));
            // The leaver gets an event of its own besides the answer, and then belongs to no room,
            // so its list of participants is empty.
            EXPECT_TRUE(p.a->NextEvent("leftroom"));
            EXPECT_TRUE(p.a->Request({{"op", "participants"}})["participants"].empty());
        } else if (how == How::Close) {
            // Destroying the client closes the socket with no leave sent, as when a game quits.
            p.a.reset();
        }
        // The survivor keeps talking, so only the other one falls silent.
        for (int i = 0; i < 4 && how == How::Silence; ++i) {
            // Four pauses of 250 ms make a second, past the 600 ms limit for the silent player,
            // while the survivor is never quiet for that long. The loop does nothing in the other
            // two cases.
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            ASSERT_TRUE(p.b->Send(FrameKind::Heartbeat, {}));
        }
        // Both events are looked for by name and others are put aside, so their order relative to
        // each other is not tested.
        auto peers = p.b->NextEvent("peersdisconnected");
        ASSERT_TRUE(peers) << int(how);
        EXPECT_EQ((*peers)["ids"], json({gone}));
        auto left = p.b->NextEvent("participantleft");
        ASSERT_TRUE(left);
        EXPECT_EQ((*left)["participant"].value("id", ""), gone);
        EXPECT_EQ((*left)["participant"].value("name", ""), "Ann");
        // The survivor stays in the room as its only participant rather than being put out of it.
        EXPECT_EQ(Ids(p.b->Request({{"op", "participants"}})["participants"]), std::vector<std::string>{p.b->playerId});
        if (how == How::Silence) {
            // The hub must close the silent connection itself, not just take the player out of the
            // room.
            EXPECT_TRUE(p.a->ClosedWithin());
        }
        // The one left plays on alone: its sends go nowhere, and do not close it.
        EXPECT_TRUE(p.b->SendMessage({'x'}));
        // An answer here proves the connection outlived the send above, as SendRaw alone would not
        // show a close that comes later.
        EXPECT_TRUE(p.b->Request({{"op", "participants"}}).value("ok", false));
    }
}

// A player who disconnects while waiting must not be matched with the next one to queue.
TEST(Hub, AClosedConnectionLeavesTheQueue) {
    LocalHub hub;
    auto a = Player(hub, "A");
    ASSERT_TRUE(QuickMatch(*a, 4).value("ok", false));
    a.reset();
    auto b = Player(hub, "B"), c = Player(hub, "C");
    // Give the hub a moment to see the close before the next player queues.
    for (int i = 0; i < 100 && hub.hub.Rooms().Waiting() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If A's place were still in the queue, B would be matched with it at once; hence the wait
    // above until nobody is waiting.
    ASSERT_TRUE(QuickMatch(*b, 4).value("ok", false));
    EXPECT_FALSE(b->NextEvent("roomconnected", 300));
    ASSERT_TRUE(QuickMatch(*c, 4).value("ok", false));
    auto room = b->NextEvent("roomconnected");
    ASSERT_TRUE(room);
    // B was left waiting and not lost, so C completes the room, with B first because it queued
    // first.
    EXPECT_EQ(Ids((*room)["participants"]), (std::vector<std::string>{b->playerId, c->playerId}));
}
