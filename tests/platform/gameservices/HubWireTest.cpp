/*
 * Pins down how messages are framed on the hub's byte stream. Build writes a four-byte length, a
 * kind byte and the body, where the length counts kind and body together. Reader collects bytes
 * and hands out whole frames, whose bodies ReadRelay and ReadObject then parse.
 */
#include "platform/gameservices/HubWire.h"

#include <gtest/gtest.h>

namespace {
using hubwire::Kind;

// This is a view and not a copy, so the string must outlive it. Where a temporary is passed, that
// holds only until the end of the statement.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(HubWire, FramesCutFromBytesThatArriveInPieces) {
    // The relay body is a sender length of 2, the sender p1 and the message. The message needs an
    // explicit size because its first byte is zero, which would end a C string.
    std::string stream = hubwire::Build(Kind::Event, R"({"event":"hello"})") + hubwire::Build(Kind::Heartbeat, "") +
                         hubwire::Build(Kind::Relay, std::string("\x02") + "p1" + std::string("\x00\x07", 2));
    hubwire::Reader reader;
    std::vector<hubwire::Frame> frames;
    // One byte at a time: every split of a header or body must wait for the rest.
    for (char c : stream) {
        reader.Append(Bytes(std::string(1, c)));
        while (auto f = reader.Next()) frames.push_back(*f);
    }
    ASSERT_FALSE(reader.failed());
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].kind, Kind::Event);
    EXPECT_EQ(frames[0].body, R"({"event":"hello"})");
    EXPECT_EQ(frames[1].kind, Kind::Heartbeat);
    EXPECT_TRUE(frames[1].body.empty());
    auto relay = hubwire::ReadRelay(frames[2].body);
    ASSERT_TRUE(relay);
    EXPECT_EQ(relay->sender, "p1");
    EXPECT_EQ(relay->message, (std::vector<uint8_t>{0x00, 0x07}));
}

TEST(HubWire, LengthIsLeastSignificantByteFirstAndCapped) {
    // The length 3 is the kind byte plus two body bytes. The literal is split before ab because
    // those letters would otherwise be read as part of the hex escape.
    EXPECT_EQ(hubwire::Build(Kind::Control, "ab"), std::string("\x03\x00\x00\x00\x01"
                                                               "ab",
                                                               7));
    // The cap is 65536 for kind and body, so 65535 body bytes just fit and one more gives an empty
    // result.
    EXPECT_EQ(hubwire::Build(Kind::Send, std::string(65535, 'x')).size(), 4u + 65536u);
    EXPECT_TRUE(hubwire::Build(Kind::Send, std::string(65536, 'x')).empty());
}

TEST(HubWire, ABadHeaderSpoilsTheStream) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The bytes 01 00 01 00 mean 65537, one above the cap.
    const Case cases[] = {
        {"length 0", std::string("\x00\x00\x00\x00\x06", 5)}, {"over the cap", std::string("\x01\x00\x01\x00\x06", 5)},
        {"huge", std::string("\xff\xff\xff\xff\x06", 5)},     {"kind 0", std::string("\x01\x00\x00\x00\x00", 5)},
        {"kind 7", std::string("\x01\x00\x00\x00\x07", 5)},
    };
    for (const auto& c : cases) {
        hubwire::Reader reader;
        // A good heartbeat follows the bad header, and the reader must not pick up there: after a
        // wrong header no frame boundary can be relied on.
        reader.Append(Bytes(c.bytes + hubwire::Build(Kind::Heartbeat, "")));
        EXPECT_FALSE(reader.Next()) << c.what;
        EXPECT_TRUE(reader.failed()) << c.what;
        EXPECT_FALSE(reader.Next()) << c.what << ": nothing after a refusal";
    }
}

TEST(HubWire, RelayAndJsonBodiesAreBounded) {
    EXPECT_FALSE(hubwire::ReadRelay(""));
    // A sender length of 0 is refused, and so is a length of 5 with only three bytes behind it. A
    // sender without a message is accepted.
    EXPECT_FALSE(hubwire::ReadRelay(std::string("\x00", 1) + "msg"));
    EXPECT_FALSE(
        hubwire::ReadRelay("\x05"
                           "abc"));
    auto empty = hubwire::ReadRelay(
        "\x01"
        "a");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->message.empty());

    std::string error;
    EXPECT_TRUE(hubwire::ReadObject(R"({"ok":true})", error));
    EXPECT_FALSE(hubwire::ReadObject("[1]", error));
    EXPECT_FALSE(hubwire::ReadObject("{\"a\":", error));
    EXPECT_FALSE(hubwire::ReadObject(std::string(65, '[') + std::string(65, ']'), error));
}
}  // namespace
