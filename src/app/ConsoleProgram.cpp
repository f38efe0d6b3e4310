/*
 * Runs the game from a text stream: it parses the options, starts a session and hands each input
 * line to the console until the console declines or the input ends. Messages about a failed start
 * go to standard error, which keeps `out` for answers. A renderer has to be installed before
 * RunConsole is called with --render.
 */
#include "app/ConsoleProgram.h"

#include <iostream>

#include "app/CommandLine.h"
#include "app/ConsoleBindings.h"
#include "app/Session.h"
#include "platform/engine/Time.h"
#include "platform/headless/Console.h"

namespace {
// A function-local static is built on first use, so the installer can be set at whatever point of
// start-up. An empty function means that there is no renderer.
std::function<bool(std::string&)>& RenderInstaller() {
    static std::function<bool(std::string&)> installer;
    return installer;
}
}  // namespace

void SetConsoleRenderInstaller(std::function<bool(std::string& error)> installer) {
    RenderInstaller() = std::move(installer);
}

int RunConsole(int argc, char** argv) { return RunConsole(argc, argv, std::cin, std::cout); }

int RunConsole(int argc, char** argv, std::istream& in, std::ostream& out) {
    CLI::App app(
        "The game with no window: one command a line on standard input, one JSON answer a line on "
        "standard output. \"help\" lists the commands.",
        "vantaro-headless");
    SessionOptions session;
    AddSharedOptions(app, session, "--edition,--lang");
    // AddSharedOptions must have run already, because get_option throws for an option that is not
    // registered.
    app.get_option("--data")->description("Data folder (default: a fresh temporary folder, removed at the end)");
    CLI::Validator iso(
        [](std::string& text) { return ParseIsoUtc(text) ? std::string() : "not an ISO-8601 UTC time: " + text; }, "");
    app.add_option_function<std::string>(
           "--now", [&session](const std::string& text) { session.now = ParseIsoUtc(text); },
           "Start time of the manual clock, e.g. 2026-12-23T12:00:00Z")
        ->type_name("TIME")
        ->check(iso);
    app.add_option("--tz-offset", session.zoneOffsetMinutes, "Local time's offset from UTC")
        ->type_name("MINUTES")
        ->check(CLI::Range(-24 * 60, 24 * 60));
    bool render = false;
    app.add_flag("--render", render, "Draw off-screen, so \"screenshot\" works");
    app.add_flag("--fast-kdf", session.fastKeyDerivation, "Cheap key derivation for the encrypted store")
        ->group("For tests");
    if (auto code = ParseCommandLine(app, argc, argv, out, std::cerr)) return *code;

    // The console exists before the game starts, so the first "log" holds the start's lines.
    Console console(render);
    AddConsoleBindings();
    std::string error;
    // Declared after the console, so the session is destroyed first on return.
    auto running = Session::Start(session, error);
    if (!running) {
        std::cerr << "vantaro-headless: " << error << "\n";
        return 1;
    }
    // The installer is called only with --render, and after the session has started. When none is
    // set, the empty `error` selects the fallback message.
    if (render && (!RenderInstaller() || !RenderInstaller()(error))) {
        std::cerr << "vantaro-headless: cannot render: " << (error.empty() ? "no renderer in this build" : error)
                  << "\n";
        return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
        // getline removes the "\n" alone, so a line ending in "\r\n" would reach the console as
        // "help\r".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!console.Handle(line, out)) break;
    }
    return 0;
}
