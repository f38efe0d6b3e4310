#pragma once
// The maker's web face of vantaro-services: the version and region answers the start scene asks
// for, the two question-feedback forms and the privacy policy page.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace services {

struct WebOptions {
    std::string address = "127.0.0.1:8787";  // HOST:PORT; port 0 takes any free one
    std::string dataDir;                     // the versions file and the feedback database
    std::string region = "unknown";          // inside, outside or unknown: the region answer
};

// Request limits: larger bodies are refused whole, and a field is counted in characters.
constexpr size_t kMaxBodyBytes = size_t{16} * 1024;
constexpr size_t kMaxFieldCharacters = 4000;

class WebFace {
public:
    // Binds and serves on threads of its own; null with a reason when it cannot. addressInUse is
    // set when another process holds the address.
    static std::unique_ptr<WebFace> Start(const WebOptions&, std::string& error, bool& addressInUse);
    uint16_t Port() const;
    void Stop();  // idempotent; the destructor stops too
    ~WebFace();

    struct State;

private:
    explicit WebFace(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF); the count of
// its characters, or nothing when it is not.
std::optional<size_t> Utf8Length(const std::string& text);

}  // namespace services
