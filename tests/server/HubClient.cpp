/*
 * Plays one game's end of a hub connection: it connects, takes the nonce from the hello, signs in
 * over it and trades frames. Incoming frames pass through Next, which empties aside_ before it
 * reads the socket; only ClosedWithin reads the socket past it. Request, NextEvent and NextRelay
 * each wait for one particular frame and put the others in aside_ in order of arrival, so a test
 * may ask for things in a different order than the hub sent them. The socket, the id counter and
 * aside_ have no lock, so a client belongs to one thread at a time.
 */
#include "server/HubClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

using services::hub::Frame;
using services::hub::FrameKind;

std::string Hex(const std::vector<uint8_t>& bytes) {
    // sodium_bin2hex also writes a closing zero, so the buffer has one character more than the
    // digits and loses it again below. Two bytes need five characters and give four.
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
    out.pop_back();
    return out;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Failure is not thrown: fd_ stays or becomes -1, which Connected() reports.
HubClient::HubClient(uint16_t port, const char* host) {
    if (sodium_init() < 0) return;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_pton takes a numeric IPv4 address only; a host name ends here as a failed connection.
    if (::inet_pton(AF_INET, host, &address.sin_addr) != 1 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        // Without this the destructor would close the same descriptor number again, by then
        // perhaps another socket's.
        fd_ = -1;
        return;
    }
    // Small frames go out at once instead of waiting for earlier ones to be acknowledged.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The hello has to be the first frame: just one is read here, and nonce_ stays empty if it is
    // something else or does not come in time.
    auto hello = Next();
    if (hello && hello->kind == FrameKind::Event) {
        // With exceptions off, bad JSON gives a discarded value, which is not an object, so the
        // check below covers it too.
        auto body = nlohmann::json::parse(hello->body.begin(), hello->body.end(), nullptr, false);
        if (body.is_object() && body.value("event", "") == "hello") nonce_ = body.value("nonce", "");
    }
}

HubClient::~HubClient() {
    if (fd_ >= 0) ::close(fd_);
}

// send may take only part of the bytes, hence the loop. True means the system took them all, not
// that the hub has read them.
bool HubClient::SendRaw(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns writing to a closed connection into an error return; the signal would
        // end the whole test process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return fd_ >= 0;
}

bool HubClient::Send(FrameKind kind, const std::vector<uint8_t>& body) {
    return SendRaw(services::hub::BuildFrame(kind, body));
}

bool HubClient::SendJson(FrameKind kind, const nlohmann::json& body) {
    return SendRaw(services::hub::BuildJsonFrame(kind, body));
}

bool HubClient::ReadExactly(uint8_t* out, size_t n, int timeoutMs) {
    // One deadline covers the whole read, so bytes that trickle in do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < n) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        // The time left is checked first because poll takes a negative timeout as waiting forever.
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return false;
        const ssize_t r = ::recv(fd_, out + got, n - got, 0);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// Header and body each get the full limit, so a call can last up to twice timeoutMs. Frames put
// aside are handed out even when the socket is not open.
std::optional<Frame> HubClient::Next(int timeoutMs) {
    if (!aside_.empty()) {
        Frame f = std::move(aside_.front());
        aside_.pop_front();
        return f;
    }
    if (fd_ < 0) return std::nullopt;
    std::array<uint8_t, 5> header{};
    if (!ReadExactly(header.data(), header.size(), timeoutMs)) return std::nullopt;
    const auto length = services::hub::ReadLength(std::span(header).first<4>());
    if (!length) return std::nullopt;
    Frame f;
    f.kind = FrameKind(header[4]);
    // The length counts the kind byte already read in the header, so the body is one shorter:
    // length 3 leaves two bytes. This relies on ReadLength giving nothing for a length of zero.
    f.body.resize(*length - 1);
    if (!f.body.empty() && !ReadExactly(f.body.data(), f.body.size(), timeoutMs)) return std::nullopt;
    return f;
}

bool HubClient::ClosedWithin(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t sink[4096];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return false;
        const ssize_t r = ::recv(fd_, sink, sizeof sink, 0);
        // Zero is an orderly close and a negative result an error such as a reset; both count as
        // closed.
        if (r <= 0) return true;
    }
}

std::optional<Frame> HubClient::TakeAside(FrameKind kind, const std::string& event) {
    for (auto it = aside_.begin(); it != aside_.end(); ++it) {
        if (it->kind != kind) continue;
        // The name matters for events only; for other kinds the oldest frame of that kind is
        // taken. The rest keep their order.
        if (kind == FrameKind::Event) {
            auto body = nlohmann::json::parse(it->body.begin(), it->body.end(), nullptr, false);
            if (!body.is_object() || body.value("event", "") != event) continue;
        }
        Frame f = std::move(*it);
        aside_.erase(it);
        return f;
    }
    return std::nullopt;
}

// The limit applies to each frame waited for, so a stream of other frames can stretch the call. A
// failed send or a timeout gives a null value, not an object.
nlohmann::json HubClient::Request(nlohmann::json request, int timeoutMs) {
    const int64_t id = nextId_++;
    request["id"] = id;
    if (!SendJson(FrameKind::Control, request)) return nullptr;
    std::deque<Frame> others;
    nlohmann::json answer;
    while (auto f = Next(timeoutMs)) {
        if (f->kind == FrameKind::Answer) {
            auto body = nlohmann::json::parse(f->body.begin(), f->body.end(), nullptr, false);
            // An answer with another id, such as a late one to a request that timed out, is put
            // aside like any other frame.
            if (body.is_object() && body.value("id", int64_t(-1)) == id) {
                answer = body;
                break;
            }
        }
        others.push_back(std::move(*f));
    }
    // The frames passed over are older than whatever is still in aside_, so they go back in front.
    aside_.insert(aside_.begin(), others.begin(), others.end());
    return answer;
}

std::optional<nlohmann::json> HubClient::NextEvent(const std::string& name, int timeoutMs) {
    auto frame = TakeAside(FrameKind::Event, name);
    std::deque<Frame> others;
    while (!frame) {
        std::deque<Frame> keep;
        // TakeAside has already searched these frames, so they are lifted out for the call and
        // Next goes straight to the socket.
        keep.swap(aside_);
        auto f = Next(timeoutMs);
        aside_.swap(keep);
        if (!f) break;
        auto body = nlohmann::json::parse(f->body.begin(), f->body.end(), nullptr, false);
        if (f->kind == FrameKind::Event && body.is_object() && body.value("event", "") == name) frame = std::move(f);
        else others.push_back(std::move(*f));
    }
    // These came off the socket after everything in aside_, so they go to the end.
    aside_.insert(aside_.end(), others.begin(), others.end());
    if (!frame) return std::nullopt;
    return nlohmann::json::parse(frame->body.begin(), frame->body.end(), nullptr, false);
}

std::optional<services::hub::RelayBody> HubClient::NextRelay(int timeoutMs) {
    auto frame = TakeAside(FrameKind::Relay, {});
    std::deque<Frame> others;
    while (!frame) {
        std::deque<Frame> keep;
        keep.swap(aside_);
        auto f = Next(timeoutMs);
        aside_.swap(keep);
        if (!f) break;
        if (f->kind == FrameKind::Relay) frame = std::move(f);
        else others.push_back(std::move(*f));
    }
    aside_.insert(aside_.end(), others.begin(), others.end());
    if (!frame) return std::nullopt;
    // An empty result can mean a timeout or a relay body that names no sender.
    return services::hub::ReadRelayBody(frame->body);
}

std::string HubClient::Signature(const std::array<uint8_t, crypto_sign_SECRETKEYBYTES>& secret) const {
    // The nonce goes in as the text the hello carried, not decoded. The hub has to check the same
    // bytes, and a signature made for one connection does not fit another with a different nonce.
    const std::string text = "vantaro-signin:" + nonce_;
    std::vector<uint8_t> signature(crypto_sign_BYTES);
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         secret.data());
    return Hex(signature);
}

nlohmann::json HubClient::Register(const std::string& name) {
    // The new pair replaces the old one before the hub answers, so a refused registration still
    // changes the keys but leaves playerId alone.
    crypto_sign_keypair(publicKey.data(), secretKey.data());
    auto answer = Request({{"op", "register"},
                           {"publicKey", Hex({publicKey.begin(), publicKey.end()})},
                           {"signature", Signature(secretKey)},
                           {"name", name}});
    if (answer.is_object() && answer.value("ok", false)) playerId = answer.value("playerId", "");
    return answer;
}

nlohmann::json HubClient::SignIn(const std::string& id, const std::array<uint8_t, crypto_sign_SECRETKEYBYTES>& secret) {
    auto answer = Request({{"op", "signin"}, {"playerId", id}, {"signature", Signature(secret)}});
    // The id and secret are kept only once the hub accepts them, so a refusal leaves the earlier
    // identity in place.
    if (answer.is_object() && answer.value("ok", false)) {
        playerId = id;
        secretKey = secret;
    }
    return answer;
}
