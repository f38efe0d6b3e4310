// Start-up and memory of the game program.
//   start to first frame: the game started with the Game scene until its first frame is
//   presented, against a minimal SDL program (this one, re-run with --minimal-window) that
//   opens the same window and presents one frame. Both open a real window on the display
//   (bench/run gives them a virtual one when there is none); the offscreen driver stands in
//   when no display can be had.
//   peak memory: the most resident memory of the game over a few seconds of play (taps by
//   --click on the Game scene's buttons).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;

int MinimalWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (!r && w) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return 1;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    std::printf("first frame\n");
    std::fflush(stdout);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

struct Run {
    double firstFrameMs = -1;
    double maxRssMb = 0;
    bool ok = false;
};

// Starts a program and times it until it prints "first frame"; then waits for its end.
Run Spawn(const std::vector<std::string>& args) {
    Run out;
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return out;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, pipeFd[0]);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(pipeFd[1]);
    if (rc != 0) {
        close(pipeFd[0]);
        return out;
    }
    std::string seen;
    char buf[256];
    ssize_t n;
    while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) {
        seen.append(buf, size_t(n));
        if (out.firstFrameMs < 0 && seen.find("first frame") != std::string::npos)
            out.firstFrameMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.maxRssMb = double(usage.ru_maxrss) / 1024.0;
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && out.firstFrameMs >= 0;
    return out;
}

std::string self;
std::string dataDir;
std::vector<double> minimalMs, gameMs;

std::vector<std::string> GameArgs(int frames) {
    return {VANTARO_GAME_EXE,      "--data", dataDir, "--hidden", "--frames", std::to_string(frames),
            "--report-first-frame"};
}

void TimeRun(benchmark::State& state, const std::vector<std::string>& args, std::vector<double>& into) {
    for (auto _ : state) {
        Run r = Spawn(args);
        if (!r.ok) {
            state.SkipWithError("the program failed");
            return;
        }
        into.push_back(r.firstFrameMs);
        state.SetIterationTime(r.firstFrameMs / 1000.0);
    }
}

void BM_MinimalProgramFirstFrame(benchmark::State& state) { TimeRun(state, {self, "--minimal-window"}, minimalMs); }
void BM_GameFirstFrame(benchmark::State& state) { TimeRun(state, GameArgs(1), gameMs); }

BENCHMARK(BM_MinimalProgramFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--minimal-window") == 0) return MinimalWindow();
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    self = fs::canonical("/proc/self/exe").string();
    char tmpl[] = "/tmp/vantaro-startup-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    dataDir = tmpl;
    // The first start makes the player's stores; the timed starts are a returning player's.
    Run first = Spawn(GameArgs(1));
    if (!first.ok) std::fprintf(stderr, "startup_bench: the game did not start\n");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // A few seconds of play at the normal frame rate: into a classic game, an answer, the
    // ladder, the next question.
    auto playArgs = GameArgs(720);
    for (const char* click : {"Canvas/Menu/Play@1", "Canvas/Menu/Modes/Classic@2", "Canvas/Game/Tutorial/Close@4",
                              "Canvas/Game/Quest/AnswerB@5", "Canvas/Ladder/Continue@10"}) {
        playArgs.push_back("--click");
        playArgs.push_back(click);
    }
    Run play = Spawn(playArgs);
    fs::remove_all(dataDir);

    double minimal = Median(minimalMs), game = Median(gameMs);
    if (minimal > 0 && game > 0)
        std::printf("figure start to first frame vs minimal program: %.2fx (goal <= 2x)\n", game / minimal);
    if (play.ok) std::printf("figure peak memory: %.0f MB (goal <= 150 MB)\n", play.maxRssMb);
    return first.ok && play.ok ? 0 : 1;
}
