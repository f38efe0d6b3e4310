#include "platform/sdl/Window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/prefs/Prefs.h"
#include "platform/sdl/SdlInput.h"

// ---- Letterbox ----------------------------------------------------------------------
Letterbox Letterbox::Fit(int windowWidth, int windowHeight, float canvasWidth, float canvasHeight) {
    Letterbox b;
    if (windowWidth <= 0 || windowHeight <= 0 || canvasWidth <= 0 || canvasHeight <= 0) return b;
    b.scale = std::min(float(windowWidth) / canvasWidth, float(windowHeight) / canvasHeight);
    b.width = canvasWidth * b.scale;
    b.height = canvasHeight * b.scale;
    b.x = (float(windowWidth) - b.width) / 2;
    b.y = (float(windowHeight) - b.height) / 2;
    return b;
}

Vector2 Letterbox::ToCanvas(Vector2 p) const { return {(p.x - x) / scale, (p.y - y) / scale}; }

Vector2 Letterbox::ToWindow(Vector2 p) const { return {x + p.x * scale, y + p.y * scale}; }

// ---- WindowPlacement ----------------------------------------------------------------
WindowPlacement WindowPlacement::Fit(int areaX, int areaY, int areaWidth, int areaHeight, int width, int height,
                                     WindowFrame frame) {
    WindowPlacement p;
    const int roomW = areaWidth - frame.left - frame.right, roomH = areaHeight - frame.top - frame.bottom;
    if (width <= 0 || height <= 0 || roomW <= 0 || roomH <= 0) return {areaX, areaY, width, height};
    const double scale = std::min({1.0, double(roomW) / width, double(roomH) / height});
    p.height = std::max(1, int(height * scale));
    p.width = std::max(1, std::min(roomW, int(std::lround(p.height * double(width) / height))));
    p.x = areaX + frame.left + (roomW - p.width) / 2;
    p.y = areaY + frame.top + (roomH - p.height) / 2;
    return p;
}

// ---- Window -------------------------------------------------------------------------
std::unique_ptr<Window> Window::Open(const WindowOptions& o, std::string& error) {
    if (o.width <= 0 || o.height <= 0 || o.fps <= 0 || o.canvasWidth <= 0 || o.canvasHeight <= 0) {
        error = "window size and frame rate must be positive";
        return nullptr;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the video: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->fps_ = o.fps;
    w->input_ = std::make_unique<SdlInput>();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // A fitted window opens hidden, so it is first seen at its fitted size.
    if (o.fitDisplay) flags = (flags & ~Uint32(SDL_WINDOW_SHOWN)) | SDL_WINDOW_HIDDEN;
    w->window_ =
        SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!w->window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
    }
    if (o.fitDisplay) {
        // Fitted once without its frame, so it shows about right, and again once the frame is known.
        const bool fitted = w->FitToDisplay(o.width, o.height);
        if (!o.hidden) SDL_ShowWindow(w->window_);
        if (fitted && w->FitToDisplay(o.width, o.height)) {
            int x = 0, y = 0, width = 0, height = 0;
            SDL_GetWindowPosition(w->window_, &x, &y);
            SDL_GetWindowSize(w->window_, &width, &height);
            Debug::Log("Window " + std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(x) +
                       "," + std::to_string(y));
        }
    }
    // The software renderer by default: the scene renderer keeps the last frame and redraws
    // only what changed, which suits it, and it loads no graphics driver (a GL stack costs
    // tens of megabytes before the game draws anything). SDL_RENDER_DRIVER picks another.
    // Its window picture goes straight to the system's framebuffer; by default SDL would put a
    // GL renderer under it, loading the very driver stack the software path avoids.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (driver && *driver) {
        Uint32 rflags = o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        w->renderer_ = SDL_CreateRenderer(w->window_, -1, rflags);
    }
    if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) {
        error = std::string("cannot make a renderer: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(w->renderer_, &info) == 0) {
        w->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        w->keepsPicture_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    w->canvasWidth_ = o.canvasWidth;
    w->canvasHeight_ = o.canvasHeight;
    w->UpdateLetterbox();
    return w;
}

Window::~Window() {
    input_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::FitToDisplay(int width, int height) {
    int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect area{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) {
        Debug::LogWarning(std::string("The window keeps its size: the display's usable area is unknown (") +
                          SDL_GetError() + ")");
        return false;
    }
    // Unknown until the window is shown, and never known without a window manager: no frame.
    WindowFrame frame;
    if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) frame = {};
    WindowPlacement p = WindowPlacement::Fit(area.x, area.y, area.w, area.h, width, height, frame);
    SDL_SetWindowSize(window_, p.width, p.height);
    SDL_SetWindowPosition(window_, p.x, p.y);
    return true;
}

void Window::TellScreenSize() {
    int pw = 0, ph = 0;
    if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) == 0) Application::host().SetScreenSize(pw, ph);
}

void Window::UpdateLetterbox() {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0) pw = ww, ph = wh;
    pointerBox_ = Letterbox::Fit(ww, wh, canvasWidth_, canvasHeight_);
    pixelBox_ = Letterbox::Fit(pw, ph, canvasWidth_, canvasHeight_);
    input_->SetLetterbox(pointerBox_, ww, wh);
}

bool Window::PumpEvents(World& world) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        UpdateLetterbox();
                        TellScreenSize();
                        mustPresent_ = true;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED: mustPresent_ = true; break;
                    // A player who turns to another window or puts the game away may not come
                    // back: the logged commits go into the main file now.
                    case SDL_WINDOWEVENT_FOCUS_LOST: Prefs::Checkpoint(); break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        Prefs::Checkpoint();
                        world.SetPaused(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED: world.SetPaused(false); break;
                    default: break;
                }
                break;
            // A phone sends the game to the background and back.
            case SDL_APP_WILLENTERBACKGROUND:
                Prefs::Checkpoint();
                world.SetPaused(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND: world.SetPaused(false); break;
            default: input_->Handle(e); break;
        }
    }
    input_->SyncTextInput();
    return !quit_;
}

bool Window::DrawAndPresent() {
    // The software renderer draws into the window's own picture, which stays as it was: a
    // frame in which nothing changed touches no pixel. Other renderers start each frame anew.
    if (mustPresent_ || !keepsPicture_) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    bool changed = drawer_ ? drawer_(renderer_, pixelBox_) : false;
    if (!changed && !mustPresent_) return false;
    SDL_RenderPresent(renderer_);
    mustPresent_ = false;
    ++presented_;
    return true;
}

int Window::Run(World& world, const RunOptions& run) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps_));
    // A frame that stalled (a dragged window, a debugger) moves the game on by at most this.
    const double longestStep = 1.0 / 3.0;
    auto last = Clock::now();
    auto due = last + period;
    int frames = 0;
    TellScreenSize();
    while (!Application::quitRequested() && PumpEvents(world)) {
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        world.Step(frames == 0 ? 0.0 : std::min(dt, longestStep));
        DrawAndPresent();
        ++frames;
        if (frames == 1 && run.reportFirstFrame) {
            std::printf("first frame\n");
            std::fflush(stdout);
        }
        if (run.afterFrame) run.afterFrame();
        if (run.maxFrames > 0 && frames >= run.maxFrames) break;
        // Sleep until the next frame is due; after a late frame start afresh rather than
        // rushing to catch up.
        now = Clock::now();
        if (now < due) {
            std::this_thread::sleep_until(due);
            due += period;
        } else {
            due = now + period;
        }
    }
    return frames;
}
