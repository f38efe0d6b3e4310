// A whole classic game played in a real window (540×960, the software renderer, every frame
// presented), as the digest test plays it: every lifeline, a right and a wrong verdict, the
// ladder between questions and the end window with its particles. Each frame (events, the
// world's step, drawing and present) is timed; the figures are the median, 99th percentile
// and worst frame, and the most resident memory the process reached by the end window.
// bench/run gives the program a virtual display when there is none.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Session.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Debug.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"
#include "quiz/GameLogic.h"

namespace {

constexpr int kRuns = 3;

struct Player {
    World& world;
    Window& window;
    std::vector<double> frameMs, stepMs;  // the whole frame, and its world step (with any tap)
    std::chrono::steady_clock::duration tapTime{};
    bool ok = true;

    void Frame() {
        // A tap's own work belongs to the frame that follows it, as in the window's loop.
        auto start = std::chrono::steady_clock::now() - tapTime;
        tapTime = {};
        window.PumpEvents(world);
        world.Step(1.0 / 60.0);
        auto stepped = std::chrono::steady_clock::now();
        window.DrawAndPresent();
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        stepMs.push_back(std::chrono::duration<double, std::milli>(stepped - start).count());
    }
    void Run(double seconds) {
        for (long i = std::lround(seconds * 60); i > 0; --i) Frame();
    }
    void Click(const std::string& path) {
        std::string why;
        auto start = std::chrono::steady_clock::now();
        bool clicked = world.events().ClickObject(world.Find(path), &why);
        tapTime += std::chrono::steady_clock::now() - start;
        if (!clicked) {
            std::fprintf(stderr, "play_bench: click %s missed: %s\n", path.c_str(), why.c_str());
            ok = false;
        }
    }
    std::string Answer(bool right) {
        auto* logic = world.FindObjectOfType<GameLogic>();
        int n = logic ? logic->correctAnswer : 0;
        if (n < 1 || n > 4) {
            ok = false;
            n = 1;
        }
        int pick = right ? n - 1 : n % 4;
        return "Canvas/Game/Quest/Answer" + std::string(1, char('A' + pick));
    }
};

void PlayClassicGame(Player& p) {
    auto answer = [&](bool right) {
        p.Click(p.Answer(right));
        p.Run(2.7);
    };
    auto ladder = [&] {
        p.Run(1.7);
        p.Click("Canvas/Ladder/Continue");
        p.Run(0.5);
    };
    p.Run(0.5);
    p.Click("Canvas/Menu/Play");
    p.Run(0.5);
    p.Click("Canvas/Menu/Modes/Classic");
    p.Run(0.5);
    if (GameObject* tutorial = p.world.Find("Canvas/Game/Tutorial"); tutorial && tutorial->activeInHierarchy()) {
        p.Click("Canvas/Game/Tutorial/Close");
        p.Run(0.5);
    }
    p.Click("Canvas/Game/Lifelines/Fifty");
    p.Run(0.5);
    p.Click("Canvas/Game/Lifelines/Zal");
    p.Run(3);
    p.Click("Canvas/Zal/Ok");
    p.Run(0.5);
    p.Click("Canvas/Game/Lifelines/Call");
    p.Run(0.6);
    p.Click("Canvas/Call/Ok");
    p.Run(0.5);
    answer(true);
    ladder();
    p.Click("Canvas/Game/Lifelines/Chance");
    p.Click(p.Answer(false));
    p.Run(0.7);
    answer(true);
    ladder();
    answer(true);
    ladder();
    answer(false);
    p.Click("Canvas/Game/EndControls/EndGame");
    p.Run(4);  // the end window and its particles
}

double PeakResidentMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::lround(p * double(v.size() - 1))))];
}

double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

}  // namespace

int main() {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Debug::SetEcho(true, LogLevel::Error);
    // As the window program: nobody reads the triggers or sounds back.
    Animator::SetRecordTriggers(false);
    std::vector<double> medians, p99s, worsts, peaks;
    for (int run = 0; run < kRuns; ++run) {
        SessionOptions so;
        so.scene = "Game";
        so.edition = "EN";
        so.seed = 20261223 + uint64_t(run);
        so.fastKeyDerivation = true;
        std::string error;
        auto session = Session::Start(so, error);
        if (!session) {
            std::fprintf(stderr, "play_bench: the game did not start: %s\n", error.c_str());
            return 1;
        }
        WindowOptions wo;
        wo.width = 540;
        wo.height = 960;
        wo.vsync = false;
        auto window = Window::Open(wo, error);
        if (!window) {
            std::fprintf(stderr, "play_bench: %s\n", error.c_str());
            return 1;
        }
        session->world().audio().SetRecording(false);
        Renderer renderer(window->renderer());
        window->SetDrawer([&renderer, &window](SDL_Renderer*, const Letterbox& box) {
            if (window->mustPresent()) renderer.Invalidate();
            renderer.Draw(int(std::lround(box.x)), int(std::lround(box.y)), int(std::lround(box.width)),
                          int(std::lround(box.height)));
            return renderer.stats().fullRedraw || renderer.stats().dirtyRects > 0;
        });
        Player player{session->world(), *window, {}, {}};
        PlayClassicGame(player);
        if (!player.ok || !player.world.Find("Canvas/EndWindow") ||
            !player.world.Find("Canvas/EndWindow")->activeInHierarchy()) {
            std::fprintf(stderr, "play_bench: the game did not reach its end window\n");
            return 1;
        }
        // The first frame loads the scene's pictures: start-up, not play.
        std::vector<double> frames(player.frameMs.begin() + 1, player.frameMs.end());
        medians.push_back(Median(frames));
        p99s.push_back(Percentile(frames, 0.99));
        worsts.push_back(*std::max_element(frames.begin(), frames.end()));
        peaks.push_back(PeakResidentMb());
        std::printf("run %d: %zu frames, median %.2f ms, p99 %.2f ms, worst %.2f ms, peak %.0f MB\n", run,
                    frames.size(), medians.back(), p99s.back(), worsts.back(), peaks.back());
        // Where the slowest frames fall, in seconds of play.
        std::vector<size_t> order(frames.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::partial_sort(order.begin(), order.begin() + long(std::min<size_t>(8, order.size())), order.end(),
                          [&](size_t a, size_t b) { return frames[a] > frames[b]; });
        std::printf("  slowest:");
        for (size_t i = 0; i < std::min<size_t>(8, order.size()); ++i)
            std::printf(" %.1f ms (step %.1f) at %.2f s;", frames[order[i]], player.stepMs[order[i] + 1],
                        double(order[i] + 1) / 60);
        std::printf("\n");
    }
    std::printf("figure frame median while playing: %.2f ms (goal <= 4 ms)\n", Median(medians));
    std::printf("figure frame p99 while playing: %.2f ms (goal <= 12 ms)\n", Median(p99s));
    std::printf("figure worst frame while playing: %.2f ms (goal <= 16.7 ms)\n", Median(worsts));
    // The first run's peak: later runs start from what the first one left.
    std::printf("figure peak memory over a game: %.0f MB (goal <= 100 MB)\n", peaks.front());
    return 0;
}
