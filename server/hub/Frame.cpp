/*
 * Cuts received bytes into frames and builds the same layout for sending, with helpers for relay
 * and JSON bodies. ReadFrame takes one frame from the front of a buffer by way of ReadLength and
 * KnownKind; ReadRelayBody or ReadJsonObject can then take its body apart. No state is kept
 * between calls, so the caller holds the unread bytes and drops the consumed ones.
 */
#include "server/hub/Frame.h"

namespace services::hub {

bool KnownKind(uint8_t kind) { return kind >= uint8_t(FrameKind::Control) && kind <= uint8_t(FrameKind::Heartbeat); }

// Each byte is widened before its shift; as a promoted signed int, a high top byte shifted by 24
// would reach the sign bit. The bytes 2C 01 00 00 read as 300.
std::optional<uint32_t> ReadLength(std::span<const uint8_t, kHeaderBytes> header) {
    const uint32_t length =
        uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
    if (length == 0 || length > kMaxFrameLength) return std::nullopt;
    return length;
}

FrameRead ReadFrame(std::span<const uint8_t> bytes) {
    FrameRead read;
    if (bytes.size() < kHeaderBytes) return read;
    const auto length = ReadLength(bytes.first<kHeaderBytes>());
    if (!length) {
        read.status = FrameRead::Status::Refused;
        read.reason = "frame length out of range";
        return read;
    }
    // The kind is judged as soon as it arrives, so a bad frame is refused before its body.
    if (bytes.size() > kHeaderBytes && !KnownKind(bytes[kHeaderBytes])) {
        read.status = FrameRead::Status::Refused;
        read.reason = "unknown frame kind " + std::to_string(bytes[kHeaderBytes]);
        return read;
    }
    // The subtraction cannot wrap, as fewer than four bytes returned above. A bare header also
    // returns here, since the length is at least 1, so the kind byte below is there to read.
    if (bytes.size() - kHeaderBytes < *length) return read;
    read.status = FrameRead::Status::Frame;
    read.frame.kind = FrameKind(bytes[kHeaderBytes]);
    // The length counts the kind byte: length 6 gives a 5-byte body and consumes 10 bytes, and
    // length 1 gives an empty body.
    read.frame.body.assign(bytes.begin() + kHeaderBytes + 1, bytes.begin() + kHeaderBytes + *length);
    read.consumed = kHeaderBytes + *length;
    return read;
}

std::vector<uint8_t> BuildFrame(FrameKind kind, std::span<const uint8_t> body) {
    if (body.size() + 1 > kMaxFrameLength) return {};
    const auto length = uint32_t(body.size() + 1);
    std::vector<uint8_t> out;
    out.reserve(kHeaderBytes + length);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(length >> shift));
    out.push_back(uint8_t(kind));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> BuildJsonFrame(FrameKind kind, const nlohmann::json& body) {
    // Replacing bad UTF-8 keeps a peer's odd name from throwing out of the hub.
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Text over the frame cap comes back as an empty vector.
    return BuildFrame(kind, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<uint8_t> BuildRelayBody(std::string_view sender, std::span<const uint8_t> message) {
    // The size has to fit the one prefix byte; 256 would be written as 0, which ReadRelayBody
    // refuses.
    if (sender.empty() || sender.size() > 255) return {};
    std::vector<uint8_t> out;
    out.reserve(1 + sender.size() + message.size());
    out.push_back(uint8_t(sender.size()));
    out.insert(out.end(), sender.begin(), sender.end());
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

std::optional<RelayBody> ReadRelayBody(std::span<const uint8_t> body) {
    // Emptiness is tested first so that body[0] can be read. The message may be empty, the sender
    // may not.
    if (body.empty() || body[0] == 0 || body.size() < size_t(1) + body[0]) return std::nullopt;
    RelayBody relay;
    relay.sender.assign(body.begin() + 1, body.begin() + 1 + body[0]);
    relay.message.assign(body.begin() + 1 + body[0], body.end());
    return relay;
}

namespace {

// The deepest nesting of arrays and objects outside strings; the parser never sees a text
// deeper than the limit, so neither it nor the value's destructor recurses without bound.
bool NestingWithin(std::span<const uint8_t> text, int limit) {
    // A stray closing bracket takes this below zero, but the parser fails at that bracket and
    // never descends into what follows.
    int depth = 0;
    bool inString = false, escaped = false;
    for (uint8_t c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') --depth;
    }
    return true;
}

}  // namespace

std::optional<nlohmann::json> ReadJsonObject(std::span<const uint8_t> body, std::string& reason) {
    if (!NestingWithin(body, kMaxJsonDepth)) {
        reason = "JSON nested too deep";
        return std::nullopt;
    }
    // The last argument turns exceptions off, so bad text yields a discarded value.
    nlohmann::json value = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded()) {
        reason = "not JSON";
        return std::nullopt;
    }
    if (!value.is_object()) {
        reason = "not a JSON object";
        return std::nullopt;
    }
    return value;
}

}  // namespace services::hub
