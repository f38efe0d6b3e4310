#include "platform/sdl/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "platform/sdl/SdlInput.h"
#include "support/TestWorld.h"

namespace {
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

RunOptions Frames(int n) {
    RunOptions r;
    r.maxFrames = n;
    return r;
}

struct WindowFixture : ::testing::Test {
    TestWorld w;
    std::unique_ptr<Window> window;
    void Open(WindowOptions o) {
        // The dummy driver needs no display and loads no graphics library (the offscreen one
        // brings EGL, which leaves allocations behind that the leak checker reports).
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        o.hidden = true;
        std::string error;
        window = Window::Open(o, error);
        ASSERT_NE(window, nullptr) << error;
    }
};
}  // namespace

TEST_F(WindowFixture, OpensPortraitWithTheCanvasFillingTheDefaultSize) {
    Open({});
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window->sdlWindow(), &ww, &wh);
    EXPECT_EQ(ww, 540);
    EXPECT_EQ(wh, 960);
    EXPECT_FLOAT_EQ(window->pointerBox().scale, 0.5f);
    EXPECT_FLOAT_EQ(window->pointerBox().x, 0.0f);
    EXPECT_FLOAT_EQ(window->pointerBox().y, 0.0f);
}

TEST_F(WindowFixture, ARefusedSizeOrRateOpensNothing) {
    for (const WindowOptions& o : {WindowOptions{0, 960}, WindowOptions{540, -1}, WindowOptions{540, 960, 0}}) {
        std::string error;
        EXPECT_EQ(Window::Open(o, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

// The loop sleeps between frames instead of spinning, and steps the world by the time
// that really passed.
TEST_F(WindowFixture, FramesComeAtTheSetRateWithTheMeasuredTimeAndNoBusyWait) {
    WindowOptions o;
    o.fps = 20;
    o.vsync = false;
    Open(o);
    double cpu = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    int frames = window->Run(w.world(), Frames(8));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = CpuSeconds() - cpu;
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(w->clock.frameCount(), 8);
    EXPECT_GE(wall, 7 / 20.0 - 0.01);
    // The first frame steps by nothing; the seven after it by the time between them.
    EXPECT_NEAR(w->clock.realtimeSinceStartup(), wall, 0.06);
    EXPECT_LT(cpu, wall / 2);
}

TEST_F(WindowFixture, OnlyChangedPicturesArePresentedAfterTheFirst) {
    WindowOptions o;
    o.fps = 200;
    o.vsync = false;
    Open(o);
    int frame = 0;
    window->SetDrawer([&frame](SDL_Renderer*, const Letterbox&) { return ++frame == 4; });
    window->Run(w.world(), Frames(6));
    EXPECT_EQ(window->presentedFrames(), 2);  // the first, and the fourth that changed

    // An uncovered window shows its picture again though nothing changed.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(window->sdlWindow());
    SDL_PushEvent(&exposed);
    window->Run(w.world(), Frames(3));
    EXPECT_EQ(window->presentedFrames(), 3);
}

TEST_F(WindowFixture, AQuitEventEndsTheLoop) {
    Open({});
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(window->Run(w.world(), Frames(100)), 0);
}

TEST_F(WindowFixture, AResizedWindowLetterboxesTheCanvasAgain) {
    Open({});
    SDL_SetWindowSize(window->sdlWindow(), 1080, 1080);
    window->PumpEvents(w.world());
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window->sdlWindow(), &ww, &wh);
    if (ww != 1080) GTEST_SKIP() << "this video driver keeps the window's size";
    EXPECT_NEAR(window->pointerBox().ToCanvas({540, 540}).x, 540, 0.5f);
    EXPECT_NEAR(window->pointerBox().x, (1080 - 1080 * 1080 / 1920.0) / 2, 0.5f);
}
