#pragma once
// vantaro-services in a process: the hub (and later faces) on threads of its own. The program
// runs one; the game embeds one when nothing listens on its loopback hub address.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace services {

class ScoreStore;

struct ServicesOptions {
    std::string listen = "127.0.0.1:8788";
    std::string http;                // the web face's HOST:PORT; empty: none
    std::string region = "unknown";  // the web face's region answer: inside, outside or unknown
    std::string dataDir;             // empty: the user's services folder
    std::string redis;
    int threads = 2;
    std::optional<int64_t> startUnixSeconds;
};

class ServicesHost {
public:
    // Binds and starts on threads of its own. addressInUse is set when the bind failed because
    // another process holds the address (the caller then uses that one).
    static std::unique_ptr<ServicesHost> Start(const ServicesOptions&, std::string& error, bool& addressInUse);
    // The same over a given store (tests).
    static std::unique_ptr<ServicesHost> Start(const ServicesOptions&, std::shared_ptr<ScoreStore> store,
                                               std::string& error, bool& addressInUse);
    uint16_t HubPort() const;   // the bound port (useful with port 0)
    uint16_t HttpPort() const;  // the web face's bound port; 0 when it has none
    void Stop();                // idempotent; the destructor stops too
    virtual ~ServicesHost();

    struct State;

private:
    explicit ServicesHost(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// $XDG_DATA_HOME or ~/.local/share, then vantaro/services; empty when neither is known.
std::string DefaultServicesDir();

}  // namespace services
