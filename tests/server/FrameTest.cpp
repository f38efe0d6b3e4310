// The hub's frame reader over byte strings: whole frames, partial ones and refusals.
#include <gtest/gtest.h>

#include "server/HubClient.h"
#include "server/hub/Frame.h"

using services::hub::FrameKind;
using services::hub::FrameRead;

namespace {

// Takes two digits at a time, so an odd digit at the end is dropped and an empty string gives an
// empty vector. A pair that does not start with a hex digit makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

TEST(Frame, ReadsTheWireByteForByte) {
    struct Case {
        const char* hex;
        FrameRead::Status status;
        FrameKind kind;
        const char* body;
        size_t consumed;
    };
    using S = FrameRead::Status;
    // The length is four bytes, lowest first, and counts the kind byte plus the body.
    // "0300000004520a" has length 3, kind 04 and body 52 0a, so 4 + 3 = 7 bytes are consumed.
    const Case cases[] = {
        {"", S::NeedMore, {}, "", 0},
        {"010000", S::NeedMore, {}, "", 0},
        {"01000000", S::NeedMore, {}, "", 0},  // the kind has not come yet
        {"0100000006", S::Frame, FrameKind::Heartbeat, "", 5},
        {"0300000004520a", S::Frame, FrameKind::Send, "520a", 7},
        {"0300000004520aff", S::Frame, FrameKind::Send, "520a", 7},  // the next frame's first byte stays
        {"030000000452", S::NeedMore, {}, "", 0},
        {"00000000", S::Refused, {}, "", 0},
        {"01000100", S::Refused, {}, "", 0},   // 65,537
        {"00000100", S::NeedMore, {}, "", 0},  // 65,536: at the cap, waits for its body
        {"ffffffff01", S::Refused, {}, "", 0},
        {"0100000000", S::Refused, {}, "", 0},  // kind 0
        {"0500000007", S::Refused, {}, "", 0},  // kind 7, refused before its body
    };
    for (const auto& c : cases) {
        const auto bytes = FromHex(c.hex);
        const FrameRead read = services::hub::ReadFrame(bytes);
        EXPECT_EQ(read.status, c.status) << c.hex;
        if (read.status == S::Refused) {
            EXPECT_FALSE(read.reason.empty()) << c.hex;
        }
        // Rows that expect no frame hold only placeholders for kind, body and consumed, so those
        // are compared only when a frame was both expected and read.
        if (c.status != S::Frame || read.status != S::Frame) continue;
        EXPECT_EQ(read.frame.kind, c.kind) << c.hex;
        EXPECT_EQ(Hex(read.frame.body), c.body) << c.hex;
        EXPECT_EQ(read.consumed, c.consumed) << c.hex;
    }
}

TEST(Frame, BuildsWhatItReadsAndRefusesABodyOverTheCap) {
    const std::vector<uint8_t> body{1, 2, 3};
    EXPECT_EQ(Hex(services::hub::BuildFrame(FrameKind::Relay, body)), "0400000005010203");
    // 65,535 body bytes and the kind byte make exactly the 65,536 cap; the four length bytes are
    // not counted in it. One more body byte gives an empty vector instead of a frame.
    EXPECT_EQ(services::hub::BuildFrame(FrameKind::Send, std::vector<uint8_t>(65535)).size(), 4u + 65536u);
    EXPECT_TRUE(services::hub::BuildFrame(FrameKind::Send, std::vector<uint8_t>(65536)).empty());
}

TEST(Frame, RelayBodiesNameTheirSender) {
    const auto body = services::hub::BuildRelayBody("p7", std::vector<uint8_t>{'R', 9});
    // One byte of sender length (02), the sender "p7" (70 37), then the message untouched (52 09).
    EXPECT_EQ(Hex(body), "0270375209");
    auto read = services::hub::ReadRelayBody(body);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sender, "p7");
    EXPECT_EQ(Hex(read->message), "5209");
    // In turn: no length byte, an empty sender, five sender bytes promised with one present, and
    // 255 promised with none.
    for (const char* bad : {"", "00", "0570", "ff"}) EXPECT_FALSE(services::hub::ReadRelayBody(FromHex(bad))) << bad;
    EXPECT_TRUE(services::hub::BuildRelayBody("", {}).empty());
    // The sender's length has to fit in one byte, so 255 is the longest that can be written.
    EXPECT_TRUE(services::hub::BuildRelayBody(std::string(256, 'x'), {}).empty());
}
