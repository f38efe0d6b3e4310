/*
 * Pins down the byte form of the match messages, in both directions, through MatchMessages::Build,
 * Read and LengthOf. Hex and ToHex turn spaced hex text into bytes and back, so failures print in
 * the same form as the expectations. WireCases is the shared table: one test builds and reads each
 * row as it stands, and another cuts, lengthens and alters the same rows. The remaining tests use
 * literals of their own for versions, unusual values, refusals and two-byte inputs. A message is a
 * version byte, a type byte and a payload whose length depends on the type.
 */
#include "online/MatchMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// "01 52 39 30 00 00" as bytes, so the expectations read as the wire does.
Bytes Hex(const std::string& text) {
    // Pairs are split on whitespace, so text without any gives an empty vector. Text that is not
    // hex makes std::stoul throw, and a value above FF would be cut to its low byte.
    Bytes bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

std::string ToHex(const Bytes& bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        char pair[4];
        // The separator depends on text still being empty, so the first byte gets no leading
        // space. Four chars are exactly enough: space, two digits, terminator.
        std::snprintf(pair, sizeof pair, "%s%02X", text.empty() ? "" : " ", b);
        text += pair;
    }
    return text;
}

// One row serves both directions: bytes is what Build must produce from message and what Read must
// turn back into it.
struct WireCase {
    const char* name;
    MatchMessage message;
    const char* bytes;
    // Counts the whole message, version and type bytes included, so "01 53" has length 2.
    int lengthConstant;
};

// Every message of the match, its bytes worked out by hand from the wire layout.
const std::vector<WireCase>& WireCases() {
    // Built on the first call and kept, so the returned reference stays valid. Numbers travel as
    // four bytes, lowest first: 12345 is 0x3039 and goes out as 39 30 00 00. Negative ones are
    // two's complement, so -1 is FF FF FF FF.
    static const std::vector<WireCase> cases = {
        {"Ready", MatchMessage::Ready(), "01 53", MatchMessages::_readyMessageLength},
        {"ElectionNumber12345", MatchMessage::RandomNumber(12345), "01 52 39 30 00 00",
         MatchMessages::_randomNumberMessageLength},
        {"ElectionNumber31999", MatchMessage::RandomNumber(31999), "01 52 FF 7C 00 00",
         MatchMessages::_randomNumberMessageLength},
        {"Question42", MatchMessage::QuestionNo(42), "01 51 2A 00 00 00", MatchMessages::_questionNoMessageLength},
        {"QuestionBytesInOrder", MatchMessage::QuestionNo(0x01020304), "01 51 04 03 02 01",
         MatchMessages::_questionNoMessageLength},
        {"QuestionMinusOne", MatchMessage::QuestionNo(-1), "01 51 FF FF FF FF",
         MatchMessages::_questionNoMessageLength},
        {"QuestionLowest", MatchMessage::QuestionNo(std::numeric_limits<int32_t>::min()), "01 51 00 00 00 80",
         MatchMessages::_questionNoMessageLength},
        {"QuestionHighest", MatchMessage::QuestionNo(std::numeric_limits<int32_t>::max()), "01 51 FF FF FF 7F",
         MatchMessages::_questionNoMessageLength},
        {"TimerStarted", MatchMessage::TimerStarted(), "01 5A", MatchMessages::_timerStartedMessageLength},
        {"LifelineAskTheAudience", MatchMessage::UsedLifeline(2), "01 4C 02 00 00 00",
         MatchMessages::_usedLifelineMessageLength},
        {"LifelineSecondChance", MatchMessage::UsedLifeline(4), "01 4C 04 00 00 00",
         MatchMessages::_usedLifelineMessageLength},
        {"Answered", MatchMessage::Answered(), "01 41", MatchMessages::_answeredMessageLength},
        {"CheckAnswers", MatchMessage::ToCheckAnswers(), "01 54", MatchMessages::_checkAnswersMessageLength},
        {"AnswerCheckedRight", MatchMessage::AnswerChecked(true), "01 43 01", MatchMessages::_answerCheckMessageLength},
        {"AnswerCheckedWrong", MatchMessage::AnswerChecked(false), "01 43 00",
         MatchMessages::_answerCheckMessageLength},
        {"Master", MatchMessage::Master(), "01 4D", MatchMessages::_masterMessageLength},
    };
    return cases;
}

// Build and Read are each held to the handwritten bytes, not just to each other; a byte order
// wrong in both would otherwise cancel out and pass.
TEST(MatchMessages, EveryMessageIsBuiltToItsExactBytesAndReadBack) {
    for (const WireCase& c : WireCases()) {
        SCOPED_TRACE(c.name);
        const Bytes expected = Hex(c.bytes);
        const Bytes built = MatchMessages::Build(c.message);
        EXPECT_EQ(ToHex(built), ToHex(expected));
        EXPECT_EQ(static_cast<int>(built.size()), c.lengthConstant);
        // LengthOf takes the type byte, which is at index 1 after the version.
        EXPECT_EQ(MatchMessages::LengthOf(expected[1]), c.lengthConstant);

        const MatchMessageRead read = MatchMessages::Read(expected);
        // A refused read ends the whole test here, since the message compared below would mean
        // nothing.
        ASSERT_TRUE(read.ok()) << read.reason;
        EXPECT_EQ(read.message, c.message);
        EXPECT_EQ(read.typeByte, expected[1]);
        EXPECT_TRUE(read.reason.empty());
    }
}

TEST(MatchMessages, ATypeOutsideTheNineBuildsNothing) {
    // The cast makes a value that no enumerator has; an empty vector is how Build reports it.
    EXPECT_TRUE(MatchMessages::Build({.type = static_cast<MatchMessageType>('X')}).empty());
}

TEST(MatchMessages, TheVersionIsWrittenAsGivenAndNeverChecked) {
    MatchMessage question = MatchMessage::QuestionNo(42);
    // The factories set version 1, as the table's bytes show, so 7 proves that Build copies the
    // field instead of writing a constant.
    question.version = 7;
    EXPECT_EQ(ToHex(MatchMessages::Build(question)), "07 51 2A 00 00 00");

    for (const char* bytes : {"00 51 2A 00 00 00", "02 51 2A 00 00 00", "FF 51 2A 00 00 00"}) {
        SCOPED_TRACE(bytes);
        const MatchMessageRead read = MatchMessages::Read(Hex(bytes));
        ASSERT_TRUE(read.ok()) << read.reason;
        EXPECT_EQ(read.message.type, MatchMessageType::QuestionNo);
        EXPECT_EQ(read.message.number, 42);
        EXPECT_EQ(read.message.version, Hex(bytes)[0]);
    }
}

// Correct type and length are enough for Read; the payload's value is not judged. The verdict 80
// has its low bit clear, so a reader that tested just that bit, or compared with 1, would fail
// here. The number 00 7D 00 00 is 0x7D00, which is 32000.
TEST(MatchMessages, ReceivedValuesAreTakenAsTheyArrive) {
    struct Case {
        const char* bytes;
        MatchMessage expected;
    };
    const std::vector<Case> cases = {
        // Any non-zero verdict byte is a right answer.
        {"01 43 05", MatchMessage::AnswerChecked(true)},
        {"01 43 FF", MatchMessage::AnswerChecked(true)},
        {"01 43 80", MatchMessage::AnswerChecked(true)},
        // A lifeline number outside 1 to 4 still arrives; the slot shows no picture for it.
        {"01 4C 05 00 00 00", MatchMessage::UsedLifeline(5)},
        {"01 4C 00 00 00 00", MatchMessage::UsedLifeline(0)},
        // Election numbers outside the drawn range are the receiver's business, not the reader's.
        {"01 52 00 7D 00 00", MatchMessage::RandomNumber(32000)},
        {"01 52 FF FF FF FF", MatchMessage::RandomNumber(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const MatchMessageRead read = MatchMessages::Read(Hex(c.bytes));
        ASSERT_TRUE(read.ok()) << read.reason;
        EXPECT_EQ(read.message, c.expected);
    }
}

// The rows also fix the order of the checks: fewer than 2 bytes, then the type, then the exact
// length. "53 01" is refused for its type 01, not for its first byte, and lowercase 73 is not
// taken for S.
TEST(MatchMessages, MalformedBytesAreRefusedWithTheirReason) {
    struct Case {
        const char* bytes;
        MatchMessageFault fault;
        // Stays 0 when the input is too short, even if one byte came. An unknown type 00 gives 0
        // as well, so fault is what tells the two apart.
        uint8_t typeByte;
        // A part of the reason, not its full text. Printable types appear as a letter, others as
        // hex such as 0xD3.
        const char* reasonHas;
    };
    const std::vector<Case> cases = {
        {"", MatchMessageFault::TooShort, 0, "at least 2 bytes, got 0"},
        {"01", MatchMessageFault::TooShort, 0, "at least 2 bytes, got 1"},
        {"01 58", MatchMessageFault::UnknownType, 0x58, "unknown match message type X"},
        {"01 58 2A 00 00 00", MatchMessageFault::UnknownType, 0x58, "type X"},
        {"01 73", MatchMessageFault::UnknownType, 0x73, "type s"},
        {"01 00", MatchMessageFault::UnknownType, 0x00, "type 0x00"},
        {"01 D3", MatchMessageFault::UnknownType, 0xD3, "type 0xD3"},
        {"53 01", MatchMessageFault::UnknownType, 0x01, "type 0x01"},
        {"01 51 2A 00 00", MatchMessageFault::WrongLength, 0x51, "type Q has exactly 6 bytes, got 5"},
        {"01 51 2A 00 00 00 00", MatchMessageFault::WrongLength, 0x51, "type Q has exactly 6 bytes, got 7"},
        {"01 52", MatchMessageFault::WrongLength, 0x52, "type R has exactly 6 bytes, got 2"},
        {"01 4C 02", MatchMessageFault::WrongLength, 0x4C, "type L has exactly 6 bytes, got 3"},
        {"01 43", MatchMessageFault::WrongLength, 0x43, "type C has exactly 3 bytes, got 2"},
        {"01 43 01 00", MatchMessageFault::WrongLength, 0x43, "type C has exactly 3 bytes, got 4"},
        {"01 53 00", MatchMessageFault::WrongLength, 0x53, "type S has exactly 2 bytes, got 3"},
        {"01 4D 01 00 00 00", MatchMessageFault::WrongLength, 0x4D, "type M has exactly 2 bytes, got 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const MatchMessageRead read = MatchMessages::Read(Hex(c.bytes));
        EXPECT_FALSE(read.ok());
        EXPECT_EQ(read.fault, c.fault);
        EXPECT_EQ(read.typeByte, c.typeByte);
        EXPECT_NE(read.reason.find(c.reasonHas), std::string::npos) << read.reason;
    }
}

TEST(MatchMessages, EveryTwoByteInputIsReadOnlyWhenItNamesAPayloadlessType) {
    // The type letters whose messages are just version and type, 2 bytes long.
    const std::string payloadless = "SZATM";
    for (int version = 0; version < 256; ++version) {
        // An int counter, because a uint8_t would wrap from 255 to 0 and never end the loop.
        for (int type = 0; type < 256; ++type) {
            const Bytes bytes = {static_cast<uint8_t>(version), static_cast<uint8_t>(type)};
            // Searching for type 0 finds nothing, since a std::string's terminator is not part of
            // its contents.
            const bool named = payloadless.find(static_cast<char>(type)) != std::string::npos;
            ASSERT_EQ(MatchMessages::Read(bytes).ok(), named) << ToHex(bytes);
        }
    }
}

// Whatever a damaged message turns into, reading it stays inside the bytes (the sanitizer build
// watches that) and gives either a refusal or a message that builds back to the same bytes.
TEST(MatchMessages, NoTruncationOrChangedByteOfAMessageIsMisread) {
    for (const WireCase& c : WireCases()) {
        SCOPED_TRACE(c.name);
        const Bytes whole = Hex(c.bytes);

        for (size_t keep = 0; keep < whole.size(); ++keep) {
            // An exact-sized copy, so a read past its end is a heap overflow the sanitizer sees.
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
            const MatchMessageRead read = MatchMessages::Read(cut);
            // Below 2 bytes the type is missing. From 2 on it is intact, so the length is at
            // fault: a question cut to 5 bytes still says Q, which needs 6.
            EXPECT_EQ(read.fault, keep < 2 ? MatchMessageFault::TooShort : MatchMessageFault::WrongLength)
                << ToHex(cut);
        }

        for (int extra = 0; extra < 256; ++extra) {
            Bytes longer = whole;
            longer.push_back(static_cast<uint8_t>(extra));
            ASSERT_EQ(MatchMessages::Read(longer).fault, MatchMessageFault::WrongLength) << ToHex(longer);
        }

        // Each position takes each byte value in turn, its own included, so the undamaged message
        // is tried too.
        for (size_t at = 0; at < whole.size(); ++at) {
            for (int value = 0; value < 256; ++value) {
                Bytes changed = whole;
                changed[at] = static_cast<uint8_t>(value);
                const MatchMessageRead read = MatchMessages::Read(changed);
                // A changed type byte can still make a valid message if the new type has the same
                // length: 01 53 turned into 01 5A reads as TimerStarted. For an unknown type,
                // LengthOf must return something other than the size tried, or this expectation
                // breaks.
                const bool fits = MatchMessages::LengthOf(changed[1]) == static_cast<int>(changed.size());
                ASSERT_EQ(read.ok(), fits) << ToHex(changed);
                if (!read.ok()) {
                    ASSERT_FALSE(read.reason.empty());
                    continue;
                }
                // A changed version byte needs no adjustment here, because Read keeps it and Build
                // writes it back.
                Bytes canonical = changed;
                // A verdict byte other than 0 reads as right and is sent back as 1.
                if (read.message.type == MatchMessageType::AnswerChecked && canonical[2] != 0) canonical[2] = 1;
                ASSERT_EQ(ToHex(MatchMessages::Build(read.message)), ToHex(canonical));
            }
        }
    }
}
}  // namespace
