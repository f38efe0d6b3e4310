/*
 * Pins how the game services backend is chosen from the settings, a config file and the
 * environment. A table of cases runs through GameServicesBackend: the window obeys the settings,
 * while the console stays on the fake unless its config file or VANTARO_GAME_SERVICES_BACKEND
 * names another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Session.h"

namespace {
namespace fs = std::filesystem;

TEST(GameServicesBackend, TheWindowFollowsTheSettingAndTheConsoleKeepsTheFakeUnlessItsOwnConfigurationNamesOne) {
    fs::path config = fs::temp_directory_path() / ("vantaro-backend-" + std::to_string(::getpid()) + ".json");
    {
        // The inner block closes the stream, so the text is on disk before the cases read it.
        std::ofstream out(config);
        out << R"({"gameServicesBackend": "client"})";
    }
    fs::path other = fs::temp_directory_path() / ("vantaro-other-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(other);
        out << R"({"hubAddress": "127.0.0.1:1"})";
    }
    Settings shipped;
    shipped.Set("gameServicesBackend", "client");
    Settings fakeChosen;
    fakeChosen.Set("gameServicesBackend", "fake");

    struct Case {
        const char* what;
        const Settings& settings;
        bool console;
        std::string configFile;
        const char* environment;
        const char* expected;
    };
    // Both console cases that expect fake hold client in their settings, so the settings alone
    // must not move a console off the fake.
    const Case cases[] = {
        {"window, shipped", shipped, false, "", nullptr, "client"},
        {"window, set to fake", fakeChosen, false, "", nullptr, "fake"},
        {"console, shipped", shipped, true, "", nullptr, "fake"},
        {"console, a config without the key", shipped, true, other.string(), nullptr, "fake"},
        {"console, a config naming the client", shipped, true, config.string(), nullptr, "client"},
        {"console, the environment naming it", shipped, true, "", "client", "client"},
    };
    for (const auto& c : cases) {
        // The environment is shared by the whole process and may come from the shell, so a case
        // without a value clears it.
        if (c.environment) setenv("VANTARO_GAME_SERVICES_BACKEND", c.environment, 1);
        else unsetenv("VANTARO_GAME_SERVICES_BACKEND");
        SessionOptions o;
        o.fakeServices = c.console;
        o.configFile = c.configFile;
        EXPECT_EQ(GameServicesBackend(c.settings, o), c.expected) << c.what;
    }
    unsetenv("VANTARO_GAME_SERVICES_BACKEND");
    fs::remove(config);
    fs::remove(other);
}
}  // namespace
