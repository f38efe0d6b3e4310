/*
 * Keeps two tables from a name to a help text and a handler, one for fakes and one for fixtures.
 * The Add calls fill them, and the lookups hand out a pointer to the stored handler, or null for
 * an unknown name.
 */
#include "platform/headless/ConsoleExtensions.h"

#include <map>

namespace {
struct Entry {
    std::string help;
    ConsoleHandler handler;
};
// Built on first use, so an Add call works however early it runs.
std::map<std::string, Entry>& Fakes() {
    static std::map<std::string, Entry> m;
    return m;
}
std::map<std::string, Entry>& Fixtures() {
    static std::map<std::string, Entry> m;
    return m;
}
}  // namespace

void ConsoleExtensions::AddFake(const std::string& service, std::string help, ConsoleHandler handler) {
    Fakes()[service] = {std::move(help), std::move(handler)};
}

void ConsoleExtensions::AddFixture(const std::string& kind, std::string help, ConsoleHandler handler) {
    Fixtures()[kind] = {std::move(help), std::move(handler)};
}

// The pointer leads into the map: adding other services leaves it valid, while adding this one
// again replaces the handler behind it.
const ConsoleHandler* ConsoleExtensions::Fake(const std::string& service) {
    auto it = Fakes().find(service);
    return it == Fakes().end() ? nullptr : &it->second.handler;
}

const ConsoleHandler* ConsoleExtensions::Fixture(const std::string& kind) {
    auto it = Fixtures().find(kind);
    return it == Fixtures().end() ? nullptr : &it->second.handler;
}

// Sorted by service name, not by order of registration.
std::vector<std::string> ConsoleExtensions::FakeHelp() {
    std::vector<std::string> out;
    for (auto& [name, e] : Fakes()) out.push_back(e.help);
    return out;
}

std::vector<std::string> ConsoleExtensions::FixtureKinds() {
    std::vector<std::string> out;
    for (auto& [name, e] : Fixtures()) out.push_back(e.help);
    return out;
}
