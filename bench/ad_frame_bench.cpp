// A frame of the game screen under a full-screen house ad against the same screen with only
// the banner, both the real Game scene drawn by the window's software renderer (540×960).
// After the runs it prints the "figure" line, from the medians of the repetitions.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ads/HouseAds.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Resources.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Prefs.h"
#include "platform/sdl/Renderer.h"

namespace {
constexpr int kWidth = 540, kHeight = 960;

SDL_Window* window = nullptr;
SDL_Renderer* sdl = nullptr;
SDL_Surface* surface = nullptr;  // used when no window can be opened

bool Tap(World& game, const std::string& path) {
    GameObject* o = game.Find(path);
    std::string reason;
    return o && game.events().ClickObject(o, &reason);
}

WorldOptions Options() {
    WorldOptions o;
    o.manualClock = true;
    return o;
}

// A "time" game under way, its banner loaded.
bool StartGame(World& game) {
    PlayerPrefs::SetString("language", "EN");
    PlayerPrefs::SetInt("tutorialShown", 1);
    HouseAds::Install({});
    GameServicesFake::Install();
    if (!game.LoadScene("Game")) return false;
    game.Tick(0.5);
    bool ok = Tap(game, "Canvas/Menu/Play");
    game.Tick(0.5);
    ok = ok && Tap(game, "Canvas/Menu/Modes/Time");
    game.Tick(4);
    return ok && HouseAds::Installed()->banner();
}

void Frame(World& game, Renderer& renderer) {
    game.Step(1.0 / 60.0);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    int x, y, w, h;
    Renderer::Fit(kWidth, kHeight, x, y, w, h);
    renderer.Draw(x, y, w, h);
    SDL_RenderPresent(sdl);
}

void Run(benchmark::State& state, bool ad) {
    World game(Options());
    if (!StartGame(game)) {
        state.SkipWithError("the Game scene did not start");
        return;
    }
    // An interstitial stays up until closed, so every timed frame is under it.
    std::unique_ptr<InterstitialAd> interstitial = AdNetworks::Main().CreateInterstitial("bench");
    if (ad) {
        interstitial->LoadAd({});
        game.Tick(1.1);
        interstitial->Show();
        if (HouseAds::Installed()->showing().empty()) {
            state.SkipWithError("the ad did not show");
            return;
        }
    }
    Renderer renderer(sdl);
    Frame(game, renderer);  // the first frame draws everything and fills the caches
    for (auto _ : state) Frame(game, renderer);
    interstitial.reset();
    AdNetworks::Install(nullptr, nullptr);
}

void BM_GameFrame(benchmark::State& state) { Run(state, false); }
void BM_AdFrame(benchmark::State& state) { Run(state, true); }

bool OpenTarget() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        window = SDL_CreateWindow("ad frame bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                  SDL_WINDOW_HIDDEN);
        if (window) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdl) {
        std::fprintf(stderr, "no window (%s): drawing into a surface\n", SDL_GetError());
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
        sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    return sdl != nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    if (!bench::InitializeInterleaved(argc, argv)) return 1;
    if (!OpenTarget()) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    Prefs::OpenInMemory();
    Application::Configure("", EnginePaths::DefaultStreamingAssets());
    Resources::SetRoot(EnginePaths::DefaultResourceRoot());

    bench::RegisterRepeated("BM_GameFrame", BM_GameFrame, benchmark::kMillisecond);
    bench::RegisterRepeated("BM_AdFrame", BM_AdFrame, benchmark::kMillisecond);
    bench::MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    bench::PrintRatio(keeper, "ad frame vs game frame", "BM_AdFrame", "BM_GameFrame", "1.2x");
    std::fflush(stdout);
    Prefs::Close();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
    if (surface) SDL_FreeSurface(surface);
    SDL_Quit();
    return 0;
}
