// One frame of the question screen (the world's update, drawing and present, software renderer,
// 540×960) against a frame that only clears and presents, in the same run. The screen is
// built here in the layout of the game's question screen: background, top controls, lifeline
// buttons, timer ring, question box, four answers and the prize strip, with pictures made in
// memory (soft edges and gradients, so they blend like the real ones).
// After the runs it prints the "figure" lines, from the medians of the repetitions.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "platform/ads/AdsFake.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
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
constexpr int kRepetitions = 9;
constexpr double kMinSeconds = 0.3;

SDL_Window* window = nullptr;
SDL_Renderer* sdl = nullptr;
SDL_Surface* surface = nullptr;  // used when no window can be opened
World* world = nullptr;
Image* timerRing = nullptr;
Text* timerText = nullptr;

// ---- pictures -----------------------------------------------------------------------------
// A rounded rectangle (radius 0 and a square: a circle when radius is half) with a vertical
// gradient and an anti-aliased edge.
std::shared_ptr<Sprite> Rounded(int w, int h, float radius, Color top, Color bottom, float ringInner = -1) {
    auto s = std::make_shared<Sprite>();
    s->width = w;
    s->height = h;
    s->rgba = std::make_shared<std::vector<uint8_t>>(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float cx = std::clamp(px, radius, float(w) - radius), cy = std::clamp(py, radius, float(h) - radius);
            float d = std::hypot(px - cx, py - cy);
            float cover = std::clamp(radius - d + 0.5f, 0.f, 1.f);
            if (radius <= 0) cover = 1;
            if (ringInner > 0) cover = std::min(cover, std::clamp(d - ringInner + 0.5f, 0.f, 1.f));
            float t = float(y) / float(h);
            uint8_t* p = &(*s->rgba)[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(Lerp(top.r, bottom.r, t) * 255);
            p[1] = uint8_t(Lerp(top.g, bottom.g, t) * 255);
            p[2] = uint8_t(Lerp(top.b, bottom.b, t) * 255);
            p[3] = uint8_t(cover * 255);
        }
    return s;
}

// ---- the screen ---------------------------------------------------------------------------
GameObject* Place(const char* name, Rect r, GameObject* parent) {
    GameObject* o = world->CreateObject(name, parent);
    Rect p = parent ? parent->WorldRect() : world->canvasRect();
    o->rect.anchorMin = o->rect.anchorMax = {0, 0};
    o->rect.pivot = {0, 0};
    o->rect.anchoredPosition = {r.x - p.x, r.y - p.y};
    o->rect.sizeDelta = {r.width, r.height};
    return o;
}

Text* Label(GameObject* parent, const char* name, Rect r, const std::string& s, int size, TextAnchor align,
            const char* font = "Fonts/Montserrat-SemiBold") {
    auto* t = Place(name, r, parent)->AddComponent<Text>();
    t->text = s;
    t->font = Resources::LoadFont(font);
    t->fontSize = size;
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = size / 2;
    t->resizeTextMaxSize = size;
    t->alignment = align;
    return t;
}

void BuildQuestionScreen() {
    Color navy{0.05f, 0.08f, 0.25f, 1}, deep{0.01f, 0.02f, 0.10f, 1}, blue{0.12f, 0.22f, 0.62f, 1},
        edge{0.30f, 0.45f, 0.95f, 1}, gold{0.98f, 0.78f, 0.22f, 1}, amber{0.85f, 0.55f, 0.10f, 1};
    GameObject* canvas = Place("Canvas", {0, 0, 1080, 1920}, nullptr);
    canvas->AddComponent<Image>()->sprite = Rounded(270, 480, 0, navy, deep);
    canvas->AddComponent<CanvasGroup>();

    auto button = Rounded(480, 120, 56, edge, blue);
    auto circle = Rounded(160, 160, 80, edge, blue);
    auto small = Rounded(40, 40, 20, gold, amber);
    // Top controls.
    const char* tops[] = {"Menu", "Money", "Help"};
    for (int i = 0; i < 3; ++i) {
        GameObject* b = Place(tops[i], {float(40 + i * 130), 40, 110, 110}, canvas);
        b->AddComponent<Image>()->sprite = circle;
        b->AddComponent<Button>();
        b->AddComponent<CanvasGroup>();
    }
    Label(canvas, "Counter", {700, 40, 340, 50}, "7 / 15", 44, TextAnchor::MiddleRight);
    Label(canvas, "Score", {700, 95, 340, 60}, "32 000 $", 52, TextAnchor::MiddleRight);
    // Lifelines.
    const char* lifelines[] = {"50:50", "Audience", "Call", "Chance"};
    for (int i = 0; i < 4; ++i) {
        GameObject* b = Place(lifelines[i], {float(90 + i * 240), 200, 180, 180}, canvas);
        b->AddComponent<Image>()->sprite = circle;
        b->AddComponent<Button>();
        Label(b, "Text", {float(110 + i * 240), 250, 140, 80}, lifelines[i], 34, TextAnchor::MiddleCenter);
    }
    // Timer ring.
    GameObject* timer = Place("Timer", {420, 430, 240, 240}, canvas);
    timer->AddComponent<Image>()->sprite = Rounded(240, 240, 120, {0.1f, 0.1f, 0.2f, 0.6f}, {0.1f, 0.1f, 0.2f, 0.6f});
    timerRing = Place("Ring", {420, 430, 240, 240}, timer)->AddComponent<Image>();
    timerRing->sprite = Rounded(240, 240, 120, gold, amber, 96);
    timerRing->type = ImageType::Filled;
    timerText = Label(timer, "Seconds", {460, 500, 160, 100}, "60", 72, TextAnchor::MiddleCenter);
    // Question and answers.
    GameObject* box = Place("Question", {40, 720, 1000, 380}, canvas);
    box->AddComponent<Image>()->sprite = Rounded(500, 190, 40, blue, navy);
    Label(box, "Text", {80, 750, 920, 320},
          "Which of these rivers flows through the greatest number of countries on its way to the sea?", 60,
          TextAnchor::MiddleCenter, "Fonts/Lato-Regular");
    const char* answers[] = {"Danube", "Nile", "Amazon", "Mekong"};
    for (int i = 0; i < 4; ++i) {
        float y = 1140 + float(i) * 160;
        GameObject* b = Place("Answer", {40, y, 1000, 140}, canvas);
        b->AddComponent<Image>()->sprite = button;
        auto* btn = b->AddComponent<Button>();
        btn->transition = Transition::SpriteSwap;
        Label(b, "Letter", {90, y + 20, 80, 100}, std::string(1, char('A' + i)) + ":", 52, TextAnchor::MiddleLeft);
        Label(b, "Text", {180, y + 20, 800, 100}, answers[i], 52, TextAnchor::MiddleLeft, "Fonts/Lato-Regular");
    }
    // Prize strip.
    for (int i = 0; i < 15; ++i) {
        GameObject* dot = Place("Rung", {float(75 + i * 64), 1800, 40, 40}, canvas);
        auto* im = dot->AddComponent<Image>();
        im->sprite = small;
        im->color = i < 6 ? Color::White() : Color{1, 1, 1, 0.35f};
    }
    world->Activate(canvas);
}

// ---- frames -------------------------------------------------------------------------------
void Present() { SDL_RenderPresent(sdl); }

// The screen drawn letterboxed into the target, as the window does.
void DrawFrame(Renderer& renderer) {
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    int x, y, w, h;
    Renderer::Fit(kWidth, kHeight, x, y, w, h);
    renderer.Draw(x, y, w, h);
    Present();
}

void EmptyFrame() {
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    Present();
}

// The timer runs down smoothly (the worst case: its ring changes every frame); its text once a second.
void QuestionFrame(Renderer& renderer, double& t) {
    world->Step(1.0 / 60.0);
    t += 1.0 / 60.0;
    double left = 60.0 - std::fmod(t, 60.0);
    timerRing->fillAmount = float(left / 60.0);
    timerText->text = std::to_string(int(std::ceil(left)));
    DrawFrame(renderer);
}

void BM_EmptyFrame(benchmark::State& state) {
    for (auto _ : state) EmptyFrame();
}

// The built screen in a world of its own, made afresh for each run (outside the timing).
struct ScreenWorld {
    World w{Options()};
    ScreenWorld() {
        world = &w;
        BuildQuestionScreen();
    }
    ~ScreenWorld() { world = nullptr; }
    static WorldOptions Options() {
        WorldOptions o;
        o.manualClock = true;
        return o;
    }
};

void BM_QuestionFrame(benchmark::State& state) {
    ScreenWorld screen;
    Renderer renderer(sdl);
    double t = 0;
    QuestionFrame(renderer, t);  // the first frame draws everything and fills the caches
    for (auto _ : state) QuestionFrame(renderer, t);
}

// For comparison: a frame in which nothing changes (the timer stopped)...
void BM_QuestionFrameStill(benchmark::State& state) {
    ScreenWorld screen;
    Renderer renderer(sdl);
    double t = 0;
    QuestionFrame(renderer, t);
    for (auto _ : state) {
        world->Step(1.0 / 60.0);
        DrawFrame(renderer);
    }
}

// ...and the same frame drawn whole every time.
void BM_QuestionFrameDrawnWhole(benchmark::State& state) {
    ScreenWorld screen;
    Renderer renderer(sdl);
    double t = 0;
    QuestionFrame(renderer, t);
    for (auto _ : state) {
        renderer.Invalidate();
        QuestionFrame(renderer, t);
    }
}

// The real game screen: the Game scene, a "time" game started from the menu as a player
// would, its first question under way with the timer running.
bool Tap(World& game, const std::string& path) {
    GameObject* o = game.Find(path);
    std::string reason;
    return o && game.events().ClickObject(o, &reason);
}

bool StartGameScene(World& game) {
    PlayerPrefs::SetString("language", "EN");
    PlayerPrefs::SetInt("tutorialShown", 1);
    AdsFake::Install();
    GameServicesFake::Install();
    if (!game.LoadScene("Game")) return false;
    game.Tick(0.5);
    bool ok = Tap(game, "Canvas/Menu/Play");
    game.Tick(0.5);
    ok = ok && Tap(game, "Canvas/Menu/Modes/Time");
    game.Tick(4);  // past the panel's entry animation
    return ok;
}

void BM_GameQuestionFrame(benchmark::State& state) {
    World game(ScreenWorld::Options());
    if (!StartGameScene(game)) {
        state.SkipWithError("the Game scene did not start");
        return;
    }
    Renderer renderer(sdl);
    auto frame = [&] {
        game.Step(1.0 / 60.0);
        DrawFrame(renderer);
    };
    frame();
    for (auto _ : state) frame();
}

bool OpenTarget() {
    // No display needed; a display given explicitly is used.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        window = SDL_CreateWindow("frame bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!OpenTarget()) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    Prefs::OpenInMemory();
    Application::Configure("", EnginePaths::DefaultStreamingAssets());

    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> benches[] = {{"BM_EmptyFrame", BM_EmptyFrame},
                                                  {"BM_QuestionFrame", BM_QuestionFrame},
                                                  {"BM_QuestionFrameStill", BM_QuestionFrameStill},
                                                  {"BM_QuestionFrameDrawnWhole", BM_QuestionFrameDrawnWhole},
                                                  {"BM_GameQuestionFrame", BM_GameQuestionFrame}};
    for (auto [name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(kMinSeconds)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    bench::MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    std::fflush(stdout);

    // The game's own screen when it could be started; the built one otherwise.
    auto frame = keeper.medians.find("BM_GameQuestionFrame"), empty = keeper.medians.find("BM_EmptyFrame");
    if (frame == keeper.medians.end()) frame = keeper.medians.find("BM_QuestionFrame");
    if (frame != keeper.medians.end() && empty != keeper.medians.end() && empty->second > 0) {
        std::printf("figure frame vs empty frame: %.2fx (goal <= 4x)\n", frame->second / empty->second);
        std::printf("figure frame: %.2f ms (goal <= 4 ms)\n", frame->second / 1e6);
    }
    Prefs::Close();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
    if (surface) SDL_FreeSurface(surface);
    SDL_Quit();
    return 0;
}
