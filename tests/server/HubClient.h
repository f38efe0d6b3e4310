#pragma once
// A game's side of the hub's wire over a plain blocking socket, for the hub's tests: frames
// out, frames in with a time limit, and the sign-in a game does.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/hub/Frame.h"

class HubClient {
public:
    explicit HubClient(uint16_t port, const char* host = "127.0.0.1");
    ~HubClient();
    HubClient(const HubClient&) = delete;
    HubClient& operator=(const HubClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Nonce() const { return nonce_; }  // from the hello

    bool SendRaw(const std::vector<uint8_t>& bytes);
    bool Send(services::hub::FrameKind kind, const std::vector<uint8_t>& body);
    bool SendJson(services::hub::FrameKind kind, const nlohmann::json& body);
    bool SendMessage(const std::vector<uint8_t>& message) { return Send(services::hub::FrameKind::Send, message); }

    // The next frame within the limit (frames put aside by the calls below come first).
    std::optional<services::hub::Frame> Next(int timeoutMs = 3000);
    // True when the hub closes the connection within the limit (frames before that are dropped).
    bool ClosedWithin(int timeoutMs = 3000);

    // A request with a fresh id and its answer; other frames meanwhile are put aside.
    nlohmann::json Request(nlohmann::json request, int timeoutMs = 3000);
    // The next event of that name, and the next relay, skipping nothing else of their kind.
    std::optional<nlohmann::json> NextEvent(const std::string& name, int timeoutMs = 3000);
    std::optional<services::hub::RelayBody> NextRelay(int timeoutMs = 3000);

    // Registers with a fresh key pair (kept for SignIn); the answer.
    nlohmann::json Register(const std::string& name = "Tester");
    nlohmann::json SignIn(const std::string& playerId, const std::array<uint8_t, crypto_sign_SECRETKEYBYTES>& secret);
    std::string Signature(const std::array<uint8_t, crypto_sign_SECRETKEYBYTES>& secret) const;  // over this nonce

    std::string playerId;
    std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secretKey{};

private:
    bool ReadExactly(uint8_t* out, size_t n, int timeoutMs);
    std::optional<services::hub::Frame> TakeAside(services::hub::FrameKind kind, const std::string& event);

    int fd_ = -1;
    int64_t nextId_ = 1;
    std::string nonce_;
    std::deque<services::hub::Frame> aside_;
};

std::string Hex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Bytes(const std::string& text);
