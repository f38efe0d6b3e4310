// The game in a desktop window. `vantaro --help` lists the options; those for tools and
// benchmarks (--frames, --click PATH@SECONDS, …) are grouped apart.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandLine.h"
#include "app/EditionMemory.h"
#include "app/ScreenCaptureInstall.h"
#include "app/Session.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Debug.h"
#include "platform/engine/LogFile.h"
#include "platform/engine/Time.h"
#include "platform/engine/UI.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/Window.h"

namespace fs = std::filesystem;

namespace {
struct ScriptedClick {
    double at = 0;
    std::string path;
};

struct Options {
    std::vector<ScriptedClick> clicks;
    SessionOptions session;
    WindowOptions window;
    RunOptions run;
    bool verbose = false;
    std::string baseDataDir;  // the editions' data folders lie in it
};

// The per-user data folder: $XDG_DATA_HOME/vantaro, else ~/.local/share/vantaro.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "vantaro").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "vantaro").string();
    return (fs::current_path() / "vantaro-data").string();
}

bool ParseInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v <= 0 || v > 100000) return false;
    out = int(v);
    return true;
}

// "540x960".
bool ParseSize(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height);
}

// "Canvas/Menu/Play@1.5".
std::optional<ScriptedClick> ParseClick(const std::string& text) {
    auto at = text.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 == text.size()) return std::nullopt;
    char* end = nullptr;
    double when = std::strtod(text.c_str() + at + 1, &end);
    if (*end != '\0' || !(when >= 0)) return std::nullopt;
    return ScriptedClick{when, text.substr(0, at)};
}

// A CLI11 check from one of our parse functions: it runs before the option's callback, so the
// callback's parse cannot fail.
template <typename Parse>
CLI::Validator Checked(Parse parse, const std::string& error) {
    return CLI::Validator([parse, error](std::string& text) { return parse(text) ? std::string() : error; }, "");
}

// Returns the exit code when the program ends at once (--help, --version, a bad option).
std::optional<int> Parse(int argc, char** argv, Options& o) {
    CLI::App app("Vantaro, the quiz, in a portrait window.", "vantaro");
    AddSharedOptions(app, o.session);
    app.get_option("--data")->description(
        "Data folder (default: $XDG_DATA_HOME/vantaro or ~/.local/share/vantaro); each edition keeps its own "
        "subfolder");
    app.add_option_function<std::string>(
           "--window", [&o](const std::string& size) { ParseSize(size, o.window.width, o.window.height); },
           "Window size, e.g. 540x960")
        ->type_name("WxH")
        ->check(Checked(
            [](const std::string& size) {
                int w = 0, h = 0;
                return ParseSize(size, w, h);
            },
            "takes WIDTHxHEIGHT, e.g. 540x960"));
    app.add_option("--fps", o.window.fps, "Frame rate")->type_name("N")->check(CLI::Range(1, 1000));
    app.add_flag("--verbose", o.verbose,
                 "Write the whole log to the terminal (default: warnings and errors; all of it goes to vantaro.log "
                 "in the data folder)");

    const char* tools = "For tools and benchmarks";
    app.add_option("--frames", o.run.maxFrames, "Quit after N frames")
        ->type_name("N")
        ->check(CLI::Range(1, 100000))
        ->group(tools);
    // A tap on a scene object's button at that time, as a player would make it.
    app.add_option_function<std::vector<std::string>>(
           "--click",
           [&o](const std::vector<std::string>& specs) {
               for (auto& spec : specs) o.clicks.push_back(*ParseClick(spec));
           },
           "Click an object's button at a time since the start (repeatable)")
        ->type_name("PATH@SECONDS")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(Checked([](const std::string& spec) { return ParseClick(spec).has_value(); }, "takes PATH@SECONDS"))
        ->group(tools);
    app.add_flag("--report-first-frame", o.run.reportFirstFrame, "Print \"first frame\" once the first frame is shown")
        ->group(tools);
    app.add_flag("--hidden", o.window.hidden, "Keep the window hidden")->group(tools);
    bool noVsync = false;
    app.add_flag("--no-vsync", noVsync, "Do not wait for the display's refresh")->group(tools);
    if (auto code = ParseCommandLine(app, argc, argv, std::cout, std::cerr)) return code;
    if (noVsync) o.window.vsync = false;
    // The default window fits the screen; a size asked for is kept.
    o.window.fitDisplay = app.get_option("--window")->count() == 0;
    // Every start plays a new game unless a run is to be repeated.
    o.session.entropySeed = app.get_option("--seed")->count() == 0;

    o.baseDataDir = o.session.dataDir.empty() ? DefaultDataDir() : o.session.dataDir;
    // The edition last chosen from the language list plays unless one is asked for.
    if (o.session.edition.empty()) o.session.edition = EditionMemory::Read(o.baseDataDir);
    // Each edition keeps its own progress.
    o.session.dataDir =
        o.session.edition.empty() ? o.baseDataDir : (fs::path(o.baseDataDir) / o.session.edition).string();
    return std::nullopt;
}
// Plays until the window closes; `nextEdition` is set when the player chose another edition
// from the language list, which the program then starts again with.
int RunGame(int argc, char** argv, std::string& nextEdition) {
    Options o;
    if (auto code = Parse(argc, argv, o)) return *code;
    std::string error;
    // The info log tells the right answers before the player gives one: the terminal gets it
    // only when asked for; the file keeps it all.
    Debug::SetEcho(true, o.verbose ? LogLevel::Info : LogLevel::Warning);
    std::string logError;
    auto logFile = LogFile::Open((fs::path(o.session.dataDir) / "vantaro.log").string(), logError);
    if (!logFile) std::fprintf(stderr, "vantaro: no log file: %s\n", logError.c_str());
    o.session.manualClock = false;
    o.session.fakeServices = false;
    // Nobody reads the window's animator triggers or sounds back: they are not kept.
    Animator::SetRecordTriggers(false);

    // The game's start (the preference store's key derivation, the scene and its content)
    // and the window's and sound's start each take a while and share nothing, so the game
    // starts on a helper thread beside them. The helper is joined before the first frame:
    // game code never runs on two threads at once, and every frame runs on this one.
    std::string scene = o.session.scene;
    o.session.scene.clear();
    std::unique_ptr<Session> session;
    std::string gameError;
    std::thread starter([&] {
        session = Session::Start(o.session, gameError);
        if (!session) return;
        // Until the first frame tells the real size, the screen is the size asked for.
        Application::host().SetScreenSize(o.window.width, o.window.height);
        if (!scene.empty() && !session->world().LoadScene(scene)) gameError = "cannot load scene " + scene;
    });
    std::unique_ptr<Window> window = Window::Open(o.window, error);
    std::string audioError;
    auto audio = window ? SdlAudioBackend::Open(audioError) : nullptr;
    starter.join();
    if (!window || !session || !gameError.empty()) {
        if (window && gameError.empty()) gameError = "the game could not start";
        std::fprintf(stderr, "vantaro: %s\n", window ? gameError.c_str() : error.c_str());
        return 1;
    }
    // Said once, so the run can be repeated with --seed.
    Debug::Log("Random seed: " + std::to_string(session->seed()));
    World& world = session->world();
    world.routines().AdoptThisThread();
    world.audio().SetRecording(false);
    if (audio) {
        audio->SetListenerEnabled(AudioListener::heard());
        world.audio().SetBackend(std::move(audio));
    } else {
        Debug::LogWarning("No sound device could be opened, so the game plays without sound (" + audioError + ")");
    }
    Renderer renderer(window->renderer());
    window->SetDrawer([&renderer, &window](SDL_Renderer*, const Letterbox& box) {
        if (window->mustPresent()) renderer.Invalidate();
        renderer.Draw(int(std::lround(box.x)), int(std::lround(box.y)), int(std::lround(box.width)),
                      int(std::lround(box.height)));
        return renderer.stats().fullRedraw || renderer.stats().dirtyRects > 0;
    });
    // Scripted taps go through the event system, so a covered or locked button takes none.
    size_t nextClick = 0;
    std::stable_sort(o.clicks.begin(), o.clicks.end(), [](auto& a, auto& b) { return a.at < b.at; });
    o.run.afterFrame = [&] {
        while (nextClick < o.clicks.size() && Time::realtimeSinceStartup() >= o.clicks[nextClick].at) {
            const auto& c = o.clicks[nextClick++];
            std::string why;
            if (!world.events().ClickObject(world.Find(c.path), &why))
                Debug::LogWarning("click " + c.path + " missed: " + why);
        }
    };
    window->Run(world, o.run);
    if (auto* host = dynamic_cast<SystemApplicationHost*>(&Application::host());
        host && !host->editionToPlay().empty()) {
        nextEdition = host->editionToPlay();
        if (!EditionMemory::Write(o.baseDataDir, nextEdition, error))
            std::fprintf(stderr, "vantaro: the next start will not remember the edition: %s\n", error.c_str());
    }
    return 0;
}

// Starts this program again, its options kept, with `edition` in place of any it had; only
// returns when that fails.
int PlayEdition(int argc, char** argv, const std::string& edition) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--edition") {
            ++i;  // and its value
            continue;
        }
        if (a.rfind("--edition=", 0) == 0) continue;
        args.push_back(a);
    }
    args.insert(args.end(), {"--edition", edition});
    std::vector<char*> pointers;
    pointers.reserve(args.size() + 1);
    for (auto& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    execv("/proc/self/exe", pointers.data());
    std::fprintf(stderr, "vantaro: cannot start the %s edition: %s\n", edition.c_str(), std::strerror(errno));
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    // Nothing is meant to throw this far; if something does, say what before ending.
    try {
        InstallScreenCapture();
        std::string nextEdition;
        int code = RunGame(argc, argv, nextEdition);
        // Everything of the first game is closed and saved before the next one starts.
        if (code == 0 && !nextEdition.empty()) return PlayEdition(argc, argv, nextEdition);
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantaro: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "vantaro: unexpected error\n");
    }
    return 1;
}
