/*
 * Builds outgoing frames and cuts the incoming byte stream back into them. Reader holds bytes
 * across calls: Append adds what arrived, and Next is called until it gives nothing, which means
 * either wait for more or, when failed() is true, stop for good. ReadRelay and ReadObject then
 * take a frame's body apart, returning nothing for a malformed one.
 */
#include "platform/gameservices/HubWire.h"

#include "platform/engine/JsonDepth.h"

namespace hubwire {

namespace {
// Relies on the kinds being consecutive from Control to Heartbeat; one added outside that range
// would be refused.
bool KnownKind(uint8_t kind) { return kind >= uint8_t(Kind::Control) && kind <= uint8_t(Kind::Heartbeat); }
}  // namespace

std::string Build(Kind kind, std::string_view body) {
    if (body.size() + 1 > kMaxLength) return {};
    // The length counts the kind byte but not the four header bytes: an Answer with body "{}" has
    // length 3 and goes out as 3, 0, 0, 0, 2, '{', '}'.
    uint32_t length = uint32_t(body.size() + 1);
    std::string out;
    out.reserve(kHeaderBytes + length);
    for (int i = 0; i < 4; ++i) out.push_back(char((length >> (8 * i)) & 0xFF));
    out.push_back(char(kind));
    out.append(body);
    return out;
}

std::string BuildJson(Kind kind, const Json& body) { return Build(kind, body.dump()); }

void Reader::Append(std::span<const uint8_t> bytes) {
    if (failed()) return;
    // Drop what has been read before growing, so a long session keeps one frame's worth.
    if (start_ > 0 && start_ == pending_.size()) {
        pending_.clear();
        start_ = 0;
    } else if (start_ > kMaxLength) {
        // Waiting until more than kMaxLength bytes are read avoids moving the unread tail at every
        // call.
        pending_.erase(0, start_);
        start_ = 0;
    }
    pending_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::optional<Frame> Reader::Next() {
    if (failed()) return std::nullopt;
    size_t available = pending_.size() - start_;
    if (available < kHeaderBytes) return std::nullopt;
    uint32_t length = 0;
    // The cast to uint8_t matters: where char is signed, a byte of 0x80 or more would otherwise
    // spread its sign over the higher bits.
    for (size_t i = 0; i < kHeaderBytes; ++i) length |= uint32_t(uint8_t(pending_[start_ + i])) << (8 * i);
    // Checked before waiting for the body, so a senseless length fails at once instead of
    // collecting bytes towards it.
    if (length == 0 || length > kMaxLength) {
        error_ = "frame length " + std::to_string(length) + " outside 1 to " + std::to_string(kMaxLength);
        return std::nullopt;
    }
    // Nothing is consumed yet, so the same frame is tried again after the next Append.
    if (available < kHeaderBytes + length) return std::nullopt;
    uint8_t kind = uint8_t(pending_[start_ + kHeaderBytes]);
    if (!KnownKind(kind)) {
        error_ = "unknown frame kind " + std::to_string(kind);
        return std::nullopt;
    }
    Frame frame{Kind(kind), pending_.substr(start_ + kHeaderBytes + 1, length - 1)};
    start_ += kHeaderBytes + length;
    return frame;
}

std::optional<Relay> ReadRelay(std::string_view body) {
    if (body.empty()) return std::nullopt;
    size_t n = uint8_t(body[0]);
    // A body of exactly 1 + n bytes is accepted and gives an empty message.
    if (n == 0 || body.size() < 1 + n) return std::nullopt;
    Relay relay;
    relay.sender.assign(body.substr(1, n));
    relay.message.assign(body.begin() + 1 + std::ptrdiff_t(n), body.end());
    return relay;
}

std::optional<Json> ReadObject(std::string_view body, std::string& error) {
    // Runs on the raw text, so overly deep nesting is refused before the parser builds anything.
    if (!CheckJsonDepth(body, error)) return std::nullopt;
    Json value = Json::parse(body, nullptr, false);
    if (value.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!value.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    return value;
}

}  // namespace hubwire
