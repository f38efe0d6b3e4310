#pragma once
// One running game: settings, the preference stores, the application's folders and the
// world. The window and the console start the game the same way through it.
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Settings.h"
#include "platform/engine/World.h"

struct SessionOptions {
    std::string dataDir;     // empty: a fresh temporary folder
    std::string configFile;  // --config
    std::string edition;     // --edition: the edition to play (stored as "language"); empty: as stored
    std::string scene;       // empty: no scene (a bare world)
    uint64_t seed = 0;
    bool entropySeed = false;    // the window without --seed: a fresh seed from the system, so each game differs
    std::optional<UtcTime> now;  // manual clock's start (console, tests)
    int zoneOffsetMinutes = 0;
    bool manualClock = true;
    bool fastKeyDerivation = false;  // tests only
    bool resetProgress = false;      // --reset-progress: the old store moved aside, a new player
    bool fakeServices = true;        // console and tests: the scripted fakes
};

// "client" (the hub) or "fake": the setting gameServicesBackend; the console keeps the fake
// unless its --config file or the environment names one.
std::string GameServicesBackend(const Settings& settings, const SessionOptions& options);

// 64 bits from the operating system's entropy.
uint64_t EntropySeed();

class Session {
public:
    // Returns null (and prints why on stderr) when the game cannot start.
    static std::unique_ptr<Session> Start(const SessionOptions& options, std::string& error);
    ~Session();

    World& world() { return *world_; }
    const Settings& settings() const { return settings_; }
    const std::string& dataDir() const { return dataDir_; }
    bool temporaryData() const { return temporary_; }
    uint64_t seed() const { return seed_; }  // the one the world's draws started from

private:
    Session() = default;
    Settings settings_;
    std::string dataDir_;
    bool temporary_ = false;
    uint64_t seed_ = 0;
    std::unique_ptr<World> world_;
};
