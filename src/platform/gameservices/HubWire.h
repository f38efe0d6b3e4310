#pragma once
// The game's side of the hub's wire: length-prefixed frames (four length bytes, least
// significant first, then a kind byte and the body). Everything read from the hub is
// bounded before it is used: lengths, kinds, the relay's sender and the JSON's nesting.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Json.h"

namespace hubwire {

enum class Kind : uint8_t { Control = 1, Answer = 2, Event = 3, Send = 4, Relay = 5, Heartbeat = 6 };

constexpr size_t kHeaderBytes = 4;
constexpr uint32_t kMaxLength = 65536;  // the kind byte and the body

struct Frame {
    Kind kind = Kind::Heartbeat;
    std::string body;
};

// The frame's bytes; empty when the body would pass the cap.
std::string Build(Kind kind, std::string_view body);
std::string BuildJson(Kind kind, const Json& body);

// Collects the bytes the hub sends and cuts them into frames. A frame of length 0, over the
// cap or of an unknown kind spoils the stream for good: the connection must close.
class Reader {
public:
    void Append(std::span<const uint8_t> bytes);
    // The next whole frame; nothing when more bytes are needed or the stream is spoilt.
    std::optional<Frame> Next();
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    std::string pending_;
    size_t start_ = 0;
    std::string error_;
};

struct Relay {
    std::string sender;
    std::vector<uint8_t> message;
};
// A relay body: one byte n, n bytes of the sender's id (1 to 255), then the message.
std::optional<Relay> ReadRelay(std::string_view body);

// A JSON object (nesting at most 64 deep); nothing, with `error` saying why, otherwise.
std::optional<Json> ReadObject(std::string_view body, std::string& error);

}  // namespace hubwire
