#pragma once
// The short messages that keep the devices of a match in step, as the bytes that travel through
// the room: a version byte, a type letter, then nothing, a boolean byte or a 32-bit signed
// integer, least significant byte first. Every type has one fixed length.
//
// Reading never trusts the bytes: anything that is not exactly one of the nine messages comes
// back refused with its reason, and nothing past the end of the input is ever looked at.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The type letters as sent in byte 1.
enum class MatchMessageType : uint8_t {
    Ready = 'S',           // the sender has joined the room
    RandomNumber = 'R',    // the sender's election number
    QuestionNo = 'Q',      // the master's pick, by question id
    TimerStarted = 'Z',    // the sender shows the question
    UsedLifeline = 'L',    // the sender used a lifeline, 1 to 4
    Answered = 'A',        // the sender locked in an answer
    ToCheckAnswers = 'T',  // the master counted every answer: check yours
    AnswerChecked = 'C',   // the sender's verdict
    Master = 'M',          // the sender is the master
};

struct MatchMessage {
    MatchMessageType type = MatchMessageType::Ready;
    int32_t number = 0;          // election number, question id or lifeline number; 0 for the others
    bool answeredRight = false;  // the verdict of AnswerChecked; false for the others
    uint8_t version = 1;         // written as given; read back as received, never checked

    static MatchMessage Ready() { return {.type = MatchMessageType::Ready}; }
    static MatchMessage RandomNumber(int32_t randNumber) {
        return {.type = MatchMessageType::RandomNumber, .number = randNumber};
    }
    static MatchMessage QuestionNo(int32_t questionNo) {
        return {.type = MatchMessageType::QuestionNo, .number = questionNo};
    }
    static MatchMessage TimerStarted() { return {.type = MatchMessageType::TimerStarted}; }
    static MatchMessage UsedLifeline(int32_t lifelineNo) {
        return {.type = MatchMessageType::UsedLifeline, .number = lifelineNo};
    }
    static MatchMessage Answered() { return {.type = MatchMessageType::Answered}; }
    static MatchMessage ToCheckAnswers() { return {.type = MatchMessageType::ToCheckAnswers}; }
    static MatchMessage AnswerChecked(bool answeredRight) {
        return {.type = MatchMessageType::AnswerChecked, .answeredRight = answeredRight};
    }
    static MatchMessage Master() { return {.type = MatchMessageType::Master}; }

    bool operator==(const MatchMessage&) const = default;
};

enum class MatchMessageFault {
    None,         // read
    TooShort,     // under two bytes: there is no type to read
    UnknownType,  // byte 1 is none of the nine letters
    WrongLength,  // the type is known but the bytes are not exactly its length
};

struct MatchMessageRead {
    MatchMessageFault fault = MatchMessageFault::TooShort;
    uint8_t typeByte = 0;  // byte 1 as received, whenever there were two bytes, so a refusal can name it
    MatchMessage message;  // meaningful only when ok()
    std::string reason;    // empty when read; otherwise what was wrong with the bytes

    bool ok() const { return fault == MatchMessageFault::None; }
};

class MatchMessages {
public:
    static constexpr uint8_t _protocolVersion = 1;

    // The sender starts its buffer at this capacity; the receiver wants exactly this many bytes.
    static constexpr int _readyMessageLength = 2;
    static constexpr int _randomNumberMessageLength = 6;
    static constexpr int _usedLifelineMessageLength = 6;
    static constexpr int _answeredMessageLength = 2;
    static constexpr int _masterMessageLength = 2;
    static constexpr int _checkAnswersMessageLength = 2;
    static constexpr int _timerStartedMessageLength = 2;
    static constexpr int _answerCheckMessageLength = 3;
    static constexpr int _questionNoMessageLength = 6;

    // The message's bytes: a verdict goes out as 1 or 0, a number least significant byte first.
    // Empty only for a type value outside the nine, which no caller can make without a cast.
    static std::vector<uint8_t> Build(const MatchMessage& message);
    // The message the bytes hold, or the fault and its reason. Any non-zero verdict byte reads
    // as right, and any version is accepted.
    static MatchMessageRead Read(std::span<const uint8_t> data);

    // The exact length of the type that byte 1 names; 0 when it names none.
    static int LengthOf(uint8_t typeByte);
    // Byte 1 for a status line: the letter itself when printable, else its value in hex ("0x07").
    static std::string TypeLetter(uint8_t typeByte);
};
