/*
 * Turns match messages into bytes and back, with one table of layouts driving both directions.
 * Build looks up the message's type in the table and appends the payload that row names. Read
 * looks up byte 1, compares the size with the row's length and only then decodes. A compile-time
 * check ties the lengths to the payload widths, so the two directions cannot drift apart through a
 * changed length alone. Nothing here keeps state between calls.
 */
#include "online/MatchMessages.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {
enum class Payload { None, Verdict, Int32 };

struct Layout {
    MatchMessageType type;
    int length;
    Payload payload;
};

// Rows are found by type, so their order is free. A type without a row builds to no bytes and is
// refused on reading. If a row is removed while the size stays 9, the zero-filled row left over
// has length 0 and fails the check below.
constexpr std::array<Layout, 9> kLayouts{{
    {MatchMessageType::Ready, MatchMessages::_readyMessageLength, Payload::None},
    {MatchMessageType::RandomNumber, MatchMessages::_randomNumberMessageLength, Payload::Int32},
    {MatchMessageType::QuestionNo, MatchMessages::_questionNoMessageLength, Payload::Int32},
    {MatchMessageType::TimerStarted, MatchMessages::_timerStartedMessageLength, Payload::None},
    {MatchMessageType::UsedLifeline, MatchMessages::_usedLifelineMessageLength, Payload::Int32},
    {MatchMessageType::Answered, MatchMessages::_answeredMessageLength, Payload::None},
    {MatchMessageType::ToCheckAnswers, MatchMessages::_checkAnswersMessageLength, Payload::None},
    {MatchMessageType::AnswerChecked, MatchMessages::_answerCheckMessageLength, Payload::Verdict},
    {MatchMessageType::Master, MatchMessages::_masterMessageLength, Payload::None},
}};

// These widths must match the bytes Build appends and Read takes: an Int32 message is 2 + 4 = 6
// bytes, a verdict 2 + 1 = 3.
constexpr int PayloadWidth(Payload payload) {
    return payload == Payload::Int32 ? 4 : payload == Payload::Verdict ? 1 : 0;
}

// Read takes the payload's bytes once the length matches, so each length must cover its payload.
constexpr bool LengthsHoldTheirPayloads() {
    for (const Layout& layout : kLayouts)
        if (layout.length != 2 + PayloadWidth(layout.payload)) return false;
    return true;
}
static_assert(LengthsHoldTheirPayloads());

// The payload starts after the version and type bytes.
constexpr size_t kPayloadAt = 2;

// The pointer leads into the constant table, so it stays valid after the call; null means no row
// has this type.
const Layout* LayoutOf(uint8_t typeByte) {
    for (const Layout& layout : kLayouts)
        if (static_cast<uint8_t>(layout.type) == typeByte) return &layout;
    return nullptr;
}

MatchMessageRead Refused(MatchMessageFault fault, uint8_t typeByte, std::string reason) {
    MatchMessageRead read;
    read.fault = fault;
    read.typeByte = typeByte;
    read.reason = std::move(reason);
    return read;
}
}  // namespace

std::vector<uint8_t> MatchMessages::Build(const MatchMessage& message) {
    const Layout* layout = LayoutOf(static_cast<uint8_t>(message.type));
    if (!layout) return {};
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(layout->length));
    bytes.push_back(message.version);
    bytes.push_back(static_cast<uint8_t>(message.type));
    switch (layout->payload) {
        case Payload::None: break;
        case Payload::Verdict: bytes.push_back(message.answeredRight ? 1 : 0); break;
        case Payload::Int32: {
            // Two's complement by way of the unsigned value, so a negative number has defined bytes.
            const auto value = static_cast<uint32_t>(message.number);
            // Lowest byte first: 300 is 0x012C and goes out as 2C 01 00 00, while -1 goes out as
            // four FF bytes.
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
            break;
        }
    }
    return bytes;
}

MatchMessageRead MatchMessages::Read(std::span<const uint8_t> data) {
    // This has to come before data[1] is touched; an empty span ends here too.
    if (data.size() < kPayloadAt)
        return Refused(MatchMessageFault::TooShort, 0,
                       "a match message has at least 2 bytes, got " + std::to_string(data.size()));
    const uint8_t typeByte = data[1];
    const Layout* layout = LayoutOf(typeByte);
    if (!layout)
        return Refused(MatchMessageFault::UnknownType, typeByte, "unknown match message type " + TypeLetter(typeByte));
    // Longer input is refused as well as shorter. The payload reads below rely on this check and
    // do no bounds checks of their own.
    if (data.size() != static_cast<size_t>(layout->length))
        return Refused(MatchMessageFault::WrongLength, typeByte,
                       "a match message of type " + TypeLetter(typeByte) + " has exactly " +
                           std::to_string(layout->length) + " bytes, got " + std::to_string(data.size()));

    MatchMessageRead read;
    read.fault = MatchMessageFault::None;
    read.typeByte = typeByte;
    read.message.type = layout->type;
    read.message.version = data[0];
    switch (layout->payload) {
        case Payload::None: break;
        case Payload::Verdict: read.message.answeredRight = data[kPayloadAt] != 0; break;
        case Payload::Int32: {
            uint32_t value = 0;
            // Widening before the shift matters: a byte promotes to signed int, and 0x80 or more
            // shifted by 24 would reach its sign bit.
            for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(data[kPayloadAt + i]) << (8 * i);
            read.message.number = static_cast<int32_t>(value);
            break;
        }
    }
    return read;
}

int MatchMessages::LengthOf(uint8_t typeByte) {
    const Layout* layout = LayoutOf(typeByte);
    return layout ? layout->length : 0;
}

std::string MatchMessages::TypeLetter(uint8_t typeByte) {
    if (typeByte >= 0x20 && typeByte < 0x7F) return std::string(1, static_cast<char>(typeByte));
    // Four characters such as 0x07 plus the terminating zero fill this exactly.
    std::array<char, 5> hex{};
    std::snprintf(hex.data(), hex.size(), "0x%02X", typeByte);
    return hex.data();
}
