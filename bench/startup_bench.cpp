// Start-up and idle cost of the game program.
//   start to first frame: the game started with the Game scene until its first frame is
//   presented, against a minimal SDL program (this one, re-run with --minimal-window) that
//   opens the same 540×960 window on the same path (the software renderer, framebuffer
//   acceleration off) and presents one frame. Both open a real window on the display
//   (bench/run gives them a virtual one when there is none); the offscreen driver stands in
//   when no display can be had.
//   start with 100000 entries vs empty store: the same start with 100,000 seen-counts stored.
//   idle cpu: the CPU time of all the game's threads (from /proc) over 5 s on a classic
//   question where nothing moves, on a time-mode question with its timer running, and on the
//   menu with its coins moving.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "platform/prefs/Prefs.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

int MinimalWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    // The game's window path: shown, the software renderer, its picture straight to the framebuffer.
    SDL_Window* w = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE) : nullptr;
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
    double cpuPercent = -1;  // of one core, over the measured stretch
    bool ok = false;
};

// CPU time of all of a process's threads so far, in seconds; negative when unknown.
double CpuSeconds(pid_t pid) {
    std::error_code ec;
    double total = 0;
    bool any = false;
    for (auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        if (in >> ns) total += ns / 1e9, any = true;
    }
    return any ? total : -1;
}

// When set, the stretch of a run whose CPU time is measured: from `idleFrom` seconds after the
// start for `idleFor` seconds; the program is then asked to quit.
struct Idle {
    double from = 0, seconds = 0;
};

// Starts a program and times it until it prints "first frame"; then waits for its end.
Run Spawn(const std::vector<std::string>& args, Idle idle = {}) {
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
    std::thread measure;
    if (idle.seconds > 0)
        measure = std::thread([&out, pid, idle, start] {
            std::this_thread::sleep_until(start + std::chrono::duration<double>(idle.from));
            double before = CpuSeconds(pid);
            std::this_thread::sleep_for(std::chrono::duration<double>(idle.seconds));
            double after = CpuSeconds(pid);
            if (before >= 0 && after >= before) out.cpuPercent = (after - before) / idle.seconds * 100;
            kill(pid, SIGTERM);
        });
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
    if (measure.joinable()) measure.join();
    int status = 0;
    waitpid(pid, &status, 0);
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && out.firstFrameMs >= 0 &&
             (idle.seconds <= 0 || out.cpuPercent >= 0);
    return out;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string self;
std::string dataDir, fullDataDir;
std::vector<double> minimalMs, gameMs, fullMs;

std::vector<std::string> GameArgs(int frames, const std::string& data = dataDir) {
    return {
        VANTARO_GAME_EXE,      "--data", data, "--window", "540x960", "--frames", std::to_string(frames), "--seed", "7",
        "--report-first-frame"};
}

// 100,000 seen-counts written straight into the plain table of a started player's store.
bool FillStore(const fs::path& store) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(store.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db,
                           "BEGIN;"
                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)"
                           " INSERT OR REPLACE INTO plain(key, value) SELECT 'quest' || (100000 + i), i % 7 FROM n;"
                           "COMMIT;",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "startup_bench: cannot fill the store: %s\n", db ? sqlite3_errmsg(db) : "?");
    sqlite3_close(db);
    return ok;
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
void BM_GameFirstFrameFullStore(benchmark::State& state) { TimeRun(state, GameArgs(1, fullDataDir), fullMs); }

BENCHMARK(BM_MinimalProgramFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFirstFrameFullStore)->UseManualTime()->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);

// The game left on a screen: taps by --click, then 5 s measured; the median of three runs.
double IdleCpu(const std::vector<const char*>& clicks, double settle) {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        auto args = GameArgs(100000);
        for (const char* c : clicks) {
            args.push_back("--click");
            args.push_back(c);
        }
        Run r = Spawn(args, {settle, 5});
        if (!r.ok) return -1;
        runs.push_back(r.cpuPercent);
    }
    return Median(runs);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--minimal-window") == 0) return MinimalWindow();
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    self = fs::canonical("/proc/self/exe").string();
    char tmpl[] = "/tmp/vantaro-startup-XXXXXX", fullTmpl[] = "/tmp/vantaro-startup-full-XXXXXX";
    if (!mkdtemp(tmpl) || !mkdtemp(fullTmpl)) return 1;
    dataDir = tmpl;
    fullDataDir = fullTmpl;
    // The first start makes the player's stores; the timed starts are a returning player's.
    Run first = Spawn(GameArgs(1));
    Run firstFull = Spawn(GameArgs(1, fullDataDir));
    bool ok = first.ok && firstFull.ok && FillStore(fs::path(fullDataDir) / Prefs::kFileName);
    if (!ok) {
        std::fprintf(stderr, "startup_bench: the game did not start\n");
        return 1;
    }

    // The three starts take turns, so a slow patch of the machine falls on each alike.
    if (!bench::InitializeInterleaved(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The tutorial is shown once; the taps close it when it is there.
    const double idleWindow =
        IdleCpu({"Canvas/Menu/Play@1", "Canvas/Menu/Modes/Classic@2", "Canvas/Game/Tutorial/Close@4"}, 8);
    const double idleQuestion = IdleCpu({"Canvas/Menu/Play@1", "Canvas/Menu/Modes/Time@2"}, 6);
    const double menu = IdleCpu({}, 3);
    fs::remove_all(dataDir);
    fs::remove_all(fullDataDir);

    double minimal = Median(minimalMs), game = Median(gameMs), full = Median(fullMs);
    if (minimal > 0 && game > 0)
        std::printf("figure start to first frame vs minimal program: %.2fx (goal <= 2x)\n", game / minimal);
    if (game > 0 && full > 0)
        std::printf("figure start with 100000 entries vs empty store: %.2fx (goal <= 1.2x)\n", full / game);
    if (idleWindow >= 0) std::printf("figure idle window cpu: %.2f %% (goal <= 1 %%)\n", idleWindow);
    if (idleQuestion >= 0) std::printf("figure idle question cpu: %.2f %% (goal <= 2 %%)\n", idleQuestion);
    if (menu >= 0) std::printf("figure menu cpu: %.2f %% (goal <= 3 %%)\n", menu);
    return idleWindow >= 0 && idleQuestion >= 0 && menu >= 0 ? 0 : 1;
}
