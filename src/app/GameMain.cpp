// The game in a desktop window.
//   vantaro [--data DIR] [--config FILE] [--window WxH] [--fps N] [--edition XX]
// Hidden, for tools and benchmarks: --scene NAME, --frames N, --report-first-frame,
// --hidden, --no-vsync, --click PATH@SECONDS (a tap on a scene object's button at that
// time, as a player would make it; repeatable).
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/engine/UI.h"
#include "menu/Localisation.h"
#include "platform/headless/Session.h"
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
    std::string edition;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: vantaro [--data DIR] [--config FILE] [--window WxH] [--fps N] [--edition XX]\n");
}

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


bool Parse(int argc, char** argv, Options& o, std::string& error) {
    std::string data;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--data") {
            if (!value(data)) return false;
        } else if (a == "--config") {
            if (!value(o.session.configFile)) return false;
        } else if (a == "--edition") {
            if (!value(o.edition)) return false;
            // Only the seventeen edition codes: the code becomes part of the data folder's path.
            if (!Localisation::IsEditionCode(o.edition)) return error = "unknown edition " + o.edition, false;
        } else if (a == "--scene") {
            if (!value(o.session.scene)) return false;
        } else if (a == "--window") {
            if (!value(v)) return false;
            auto x = v.find('x');
            if (x == std::string::npos || !ParseInt(v.substr(0, x), o.window.width) ||
                !ParseInt(v.substr(x + 1), o.window.height))
                return error = "--window takes WIDTHxHEIGHT, e.g. 540x960", false;
        } else if (a == "--fps") {
            if (!value(v) || !ParseInt(v, o.window.fps) || o.window.fps > 1000)
                return error = "--fps takes a frame rate from 1 to 1000", false;
        } else if (a == "--frames") {
            if (!value(v) || !ParseInt(v, o.run.maxFrames)) return error = "--frames takes a count", false;
        } else if (a == "--click") {
            if (!value(v)) return false;
            auto at = v.rfind('@');
            char* end = nullptr;
            double when = at == std::string::npos ? -1 : std::strtod(v.c_str() + at + 1, &end);
            if (at == std::string::npos || at == 0 || *end != '\0' || when < 0)
                return error = "--click takes PATH@SECONDS", false;
            o.clicks.push_back({when, v.substr(0, at)});
        } else if (a == "--report-first-frame") {
            o.run.reportFirstFrame = true;
        } else if (a == "--hidden") {
            o.window.hidden = true;
        } else if (a == "--no-vsync") {
            o.window.vsync = false;
        } else if (a == "--help" || a == "-h") {
            Usage();
            std::exit(0);
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (data.empty()) data = DefaultDataDir();
    // Each edition keeps its own progress.
    o.session.dataDir = o.edition.empty() ? data : (fs::path(data) / o.edition).string();
    o.session.lang = o.edition;
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!Parse(argc, argv, o, error)) {
        std::fprintf(stderr, "vantaro: %s\n", error.c_str());
        Usage();
        return 2;
    }
    Debug::SetEcho(true);
    o.session.manualClock = false;
    o.session.fakeServices = false;
    if (o.session.scene.empty()) o.session.scene = "Game";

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
        if (!session->world().LoadScene(scene)) gameError = "cannot load scene " + scene;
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
    World& world = session->world();
    if (audio) {
        audio->SetListenerEnabled(AudioListener::heard());
        world.audio().SetBackend(std::move(audio));
    } else {
        Debug::LogWarning("Playing without sound: " + audioError);
    }
    Renderer renderer(window->renderer());
    window->SetDrawer([&renderer](SDL_Renderer*, const Letterbox& box) {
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
    return 0;
}
