/*
 * Runs a Redis connection against a live server, and against a port where none is expected. The
 * fixture starts the server and gives the tests a prefix for their keys and channels. The tests
 * check that arguments and reply types come through unchanged, that failures arrive as error text,
 * and that a dropped connection is opened again by a later command.
 */
#include "server/redis/RedisConnection.h"
#include "support/RedisServer.h"

#include <gtest/gtest.h>

using services::RedisConnection;
using services::RedisReply;

namespace {

class RedisConnectionTest : public ::testing::Test {
protected:
    // Start returns an empty string on success and the reason otherwise.
    void SetUp() override { ASSERT_EQ(server.Start(), ""); }

    testsupport::RedisServer server;
    std::string prefix = testsupport::RedisServer::UniquePrefix();
};

TEST_F(RedisConnectionTest, ValuesTravelAsArgumentsWhateverTheyHold) {
    RedisConnection c(server.Host(), server.Port());
    using namespace std::string_literals;
    // The value imitates protocol framing, with line ends, an array header and a length before
    // DEL, so a client that pasted it into the command stream would break. The s suffix keeps the
    // zero byte, where a plain literal would end.
    const std::string tricky = "a b\r\n*3\r\n$3\r\nDEL\0z"s;
    ASSERT_TRUE(c.Command({"SET", prefix + "k", tricky}).ok());
    auto got = c.Command({"GET", prefix + "k"});
    ASSERT_TRUE(got.ok()) << got.error;
    EXPECT_EQ(got.reply->kind, RedisReply::Kind::String);
    EXPECT_EQ(got.reply->text, tricky);

    auto missing = c.Command({"GET", prefix + "none"});
    ASSERT_TRUE(missing.ok());
    EXPECT_TRUE(missing.reply->IsNil());
}

TEST_F(RedisConnectionTest, RepliesKeepTheirTypesAndPipelinesKeepTheirOrder) {
    RedisConnection c(server.Host(), server.Port());
    auto results = c.Pipeline({{"RPUSH", prefix + "l", "x", "y"}, {"LRANGE", prefix + "l", "0", "-1"}, {"PING"}});
    ASSERT_EQ(results.size(), 3u);
    ASSERT_TRUE(results[0].ok() && results[1].ok() && results[2].ok());
    // RPUSH answers with the new length of the list, 2 for x and y.
    EXPECT_EQ(results[0].reply->integer, 2);
    ASSERT_EQ(results[1].reply->items.size(), 2u);
    EXPECT_EQ(results[1].reply->items[1].text, "y");
    EXPECT_EQ(results[2].reply->kind, RedisReply::Kind::Status);
}

TEST_F(RedisConnectionTest, AnErrorReplyIsTextNotAValue) {
    RedisConnection c(server.Host(), server.Port());
    ASSERT_TRUE(c.Command({"SET", prefix + "s", "v"}).ok());
    auto wrong = c.Command({"LPUSH", prefix + "s", "x"});
    EXPECT_FALSE(wrong.ok());
    EXPECT_NE(wrong.error.find("WRONGTYPE"), std::string::npos) << wrong.error;
    EXPECT_TRUE(c.Command({"PING"}).ok()) << "an error reply leaves the connection usable";
}

TEST_F(RedisConnectionTest, ALostConnectionFailsOneCommandAndIsReopenedForTheNext) {
    RedisConnection c(server.Host(), server.Port());
    // The server's own id for this connection lets a second one close it from the far side.
    auto id = c.Command({"CLIENT", "ID"});
    ASSERT_TRUE(id.ok()) << id.error;
    RedisConnection killer(server.Host(), server.Port());
    ASSERT_TRUE(killer.Command({"CLIENT", "KILL", "ID", std::to_string(id.reply->integer)}).ok());

    // The command that meets the closed connection reports the failure and is not quietly sent
    // again. The one after it reconnects.
    EXPECT_FALSE(c.Command({"PING"}).ok());
    EXPECT_FALSE(c.Connected());
    auto again = c.Command({"PING"});
    EXPECT_TRUE(again.ok()) << again.error;
}

TEST_F(RedisConnectionTest, ReadWaitsForPushedMessagesWithoutLosingTheSubscription) {
    RedisConnection sub(server.Host(), server.Port());
    ASSERT_TRUE(sub.Command({"SUBSCRIBE", prefix + "room"}).ok());
    auto nothing = sub.Read(std::chrono::milliseconds(20));
    EXPECT_FALSE(nothing.ok());
    // An empty error marks a wait that ran out, as opposed to a broken connection.
    EXPECT_EQ(nothing.error, "");

    RedisConnection pub(server.Host(), server.Port());
    ASSERT_TRUE(pub.Command({"PUBLISH", prefix + "room", "hello"}).ok());
    auto message = sub.Read(std::chrono::milliseconds(2000));
    ASSERT_TRUE(message.ok()) << message.error;
    // A pushed message is an array of the word message, the channel and the payload, so the text
    // is item 2.
    ASSERT_EQ(message.reply->items.size(), 3u);
    EXPECT_EQ(message.reply->items[2].text, "hello");
}

TEST(RedisConnection, NoServerIsAnErrorWithTheAddress) {
    RedisConnection c("127.0.0.1", 1, std::chrono::milliseconds(200));
    auto r = c.Command({"PING"});
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("127.0.0.1:1"), std::string::npos) << r.error;
}

TEST(RedisConnection, AddressesParseOnlyWithAPort) {
    EXPECT_EQ(RedisConnection::ParseAddress("127.0.0.1:6379"), std::make_pair(std::string("127.0.0.1"), 6379));
    // Refused are a lacking port, an empty host, 0 and 65536 just outside the port range, trailing
    // letters and an empty port.
    for (const char* bad : {"127.0.0.1", ":6379", "h:0", "h:65536", "h:12x", "h:"})
        EXPECT_FALSE(RedisConnection::ParseAddress(bad).has_value()) << bad;
}

}  // namespace
