#pragma once
// Subsystems add their fakes ("fake ads …") and fixtures ("fixture questions …") to the
// console here, without changing its grammar. Each binding lives beside its fake and is added
// by an explicit call from the program's start (AddConsoleBindings in src/app): a static
// initialiser in a static library is dropped by the linker when nothing else refers to it.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// NOLINTNEXTLINE(bugprone-exception-escape): the throw it sees is inside the JSON library's noexcept move
struct ConsoleReply {
    bool ok = true;
    nlohmann::ordered_json value;
    std::string error;
    static ConsoleReply Ok(nlohmann::ordered_json v = nullptr) { return {true, std::move(v), {}}; }
    static ConsoleReply Fail(std::string e) { return {false, nullptr, std::move(e)}; }
};

using ConsoleHandler = std::function<ConsoleReply(const std::vector<std::string>& args)>;

class ConsoleExtensions {
public:
    // `fake <service> <args…>`; help is one line per command, shown by "fake help".
    static void AddFake(const std::string& service, std::string help, ConsoleHandler handler);
    // `fixture <kind> <args…>`.
    static void AddFixture(const std::string& kind, std::string help, ConsoleHandler handler);
    static const ConsoleHandler* Fake(const std::string& service);
    static const ConsoleHandler* Fixture(const std::string& kind);
    static std::vector<std::string> FakeHelp();
    static std::vector<std::string> FixtureKinds();
};
