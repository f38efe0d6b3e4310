#pragma once
// The hub's wire: length-prefixed frames, a kind byte and a body. Reading never trusts the
// peer: every length is checked before it is used, and a refusal says why.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace services::hub {

enum class FrameKind : uint8_t { Control = 1, Answer = 2, Event = 3, Send = 4, Relay = 5, Heartbeat = 6 };

constexpr size_t kHeaderBytes = 4;
constexpr uint32_t kMaxFrameLength = 65536;  // the kind byte and the body
constexpr int kMaxJsonDepth = 64;

bool KnownKind(uint8_t kind);

// The four length bytes, least significant first: the length when it is within 1 to the cap.
std::optional<uint32_t> ReadLength(std::span<const uint8_t, kHeaderBytes> header);

struct Frame {
    FrameKind kind = FrameKind::Heartbeat;
    std::vector<uint8_t> body;
};

// One frame from the front of a buffer: a frame and the bytes it took, more bytes needed, or a
// refusal (the connection is closed on it).
struct FrameRead {
    enum class Status { Frame, NeedMore, Refused };
    Status status = Status::NeedMore;
    Frame frame;
    size_t consumed = 0;
    std::string reason;
};
FrameRead ReadFrame(std::span<const uint8_t> bytes);

// The whole frame's bytes; empty when the body is over the cap.
std::vector<uint8_t> BuildFrame(FrameKind kind, std::span<const uint8_t> body);
std::vector<uint8_t> BuildJsonFrame(FrameKind kind, const nlohmann::json& body);

// A relay's body: the sender's id (1 to 255 bytes) then the message's bytes.
struct RelayBody {
    std::string sender;
    std::vector<uint8_t> message;
};
std::vector<uint8_t> BuildRelayBody(std::string_view sender, std::span<const uint8_t> message);
std::optional<RelayBody> ReadRelayBody(std::span<const uint8_t> body);

// A JSON object body (UTF-8, nesting at most 64 deep); no value and a reason otherwise.
std::optional<nlohmann::json> ReadJsonObject(std::span<const uint8_t> body, std::string& reason);

}  // namespace services::hub
