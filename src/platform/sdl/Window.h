#pragma once
// The game in a desktop window: a portrait window, the canvas letterboxed into it, and the
// frame loop that steps the world, draws it and presents at a steady rate.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Math.h"

struct SDL_Window;
struct SDL_Renderer;
class World;
class SdlInput;

// Where the reference canvas lands inside a window: scaled uniformly to fit, centred, with
// bars on the two sides that are too long.
struct Letterbox {
    float scale = 1;
    float x = 0, y = 0;           // top-left of the canvas in window pixels
    float width = 0, height = 0;  // the canvas's size in window pixels

    static Letterbox Fit(int windowWidth, int windowHeight, float canvasWidth, float canvasHeight);
    Vector2 ToCanvas(Vector2 windowPixel) const;
    Vector2 ToWindow(Vector2 canvasPoint) const;
};

// Where a window goes: the size asked for, shrunk (never grown) with its aspect kept until it
// fits an area of the display together with its frame, and centred there.
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;  // the decorations around the client area
};
struct WindowPlacement {
    int x = 0, y = 0;  // of the client area
    int width = 0, height = 0;

    static WindowPlacement Fit(int areaX, int areaY, int areaWidth, int areaHeight, int width, int height,
                               WindowFrame frame = {});
};

struct WindowOptions {
    int width = 540;
    int height = 960;
    int fps = 60;
    bool vsync = true;
    bool hidden = false;       // benchmarks and tests: no window on screen
    float canvasWidth = 1080;  // the reference canvas the scenes are laid out for
    float canvasHeight = 1920;
    std::string title = "Vantaro";
    bool fitDisplay = false;  // the default window: shrunk to fit the display's usable area
};

struct RunOptions {
    int maxFrames = 0;                 // 0: until the window closes
    bool reportFirstFrame = false;     // prints "first frame" once it is presented
    std::function<void()> afterFrame;  // called after each present (tools and tests)
};

// Draws the world into the window's renderer, inside the letterboxed canvas; false when the
// picture is the same as the one drawn before, so the window need not present it again.
using FrameDrawer = std::function<bool(SDL_Renderer* renderer, const Letterbox& box)>;

class Window {
public:
    // Starts SDL's video (and events) and opens the window; null with the reason on failure.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Frames until the window is closed, the game quits (or maxFrames): events, World::Step with the
    // measured time, draw, present, then sleep until the next frame is due.
    int Run(World& world, const RunOptions& run = {});

    // One pass over the waiting events; false once the window was asked to close.
    bool PumpEvents(World& world);
    // Presents only a changed picture (or after the window was uncovered or resized): a
    // still screen costs next to nothing. True when it presented.
    bool DrawAndPresent();

    void SetDrawer(FrameDrawer drawer) { drawer_ = std::move(drawer); }
    // Letterbox in window (pointer) coordinates and in renderer output pixels; they differ
    // on high-density displays.
    const Letterbox& pointerBox() const { return pointerBox_; }
    const Letterbox& pixelBox() const { return pixelBox_; }
    SDL_Window* sdlWindow() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    SdlInput& input() { return *input_; }
    bool vsync() const { return vsync_; }
    // The next present shows the whole picture anew (the window was resized or uncovered,
    // or nothing was shown yet): a drawer that keeps its picture must draw all of it.
    bool mustPresent() const { return mustPresent_; }
    int presentedFrames() const { return presented_; }
    int fps() const { return fps_; }

private:
    Window() = default;
    void UpdateLetterbox();
    bool FitToDisplay(int width, int height);  // false when the display tells no usable area
    void TellScreenSize();                     // Application's screen size follows the window

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlInput> input_;
    FrameDrawer drawer_;
    Letterbox pointerBox_, pixelBox_;
    float canvasWidth_ = 0, canvasHeight_ = 0;
    int fps_ = 60;
    bool vsync_ = false;
    bool keepsPicture_ = false;  // the software renderer: what was drawn stays between presents
    bool quit_ = false;
    bool mustPresent_ = true;
    int presented_ = 0;
};
