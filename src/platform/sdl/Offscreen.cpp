#include "platform/sdl/Offscreen.h"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>

#include "platform/engine/World.h"
#include "platform/sdl/Renderer.h"

namespace {
// Large pictures are still drawn in one piece; this only rules out absurd requests.
constexpr int kMaxSide = 16384;
}  // namespace

namespace {
// The last picture's surface and renderer, kept for the next one of the same size: a tour's
// pictures are all one size, and the renderer keeps the pictures it has scaled for it.
struct Kept {
    int width = 0, height = 0;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
    const World* world = nullptr;
    void Release() {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
        sdl = nullptr;
        surface = nullptr;
        width = height = 0;
        world = nullptr;
    }
};
// Never destroyed: at exit the fonts it holds may already be closed.
Kept& kept() {
    static Kept* k = new Kept;
    return *k;
}
}  // namespace

void ReleaseOffscreen() { kept().Release(); }

bool RenderToPng(const std::string& file, int width, int height, std::string& error) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        error = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
        return false;
    }
    if (!World::HasCurrent()) {
        error = "no world to render";
        return false;
    }
    if (!TextRenderer::Init(error)) return false;
    Kept& k = kept();
    // Another size, or another world whose pictures the kept renderer must not reuse.
    if (k.width != width || k.height != height || k.world != &World::Current()) {
        k.Release();
        k.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
        if (!k.surface) {
            error = std::string("no surface: ") + SDL_GetError();
            return false;
        }
        k.sdl = SDL_CreateSoftwareRenderer(k.surface);
        if (!k.sdl) {
            error = std::string("no software renderer: ") + SDL_GetError();
            k.Release();
            return false;
        }
        k.renderer = std::make_unique<Renderer>(k.sdl);
        k.width = width;
        k.height = height;
        k.world = &World::Current();
    }
    SDL_SetRenderDrawColor(k.sdl, 0, 0, 0, 255);
    SDL_RenderClear(k.sdl);
    int x, y, w, h;
    Renderer::Fit(width, height, x, y, w, h);
    k.renderer->DrawDirect(x, y, w, h);
    SDL_RenderPresent(k.sdl);
    bool ok = false;
    // RGB without alpha, 8 bits a channel.
    if (SDL_Surface* rgb = SDL_ConvertSurfaceFormat(k.surface, SDL_PIXELFORMAT_RGB24, 0)) {
        ok = IMG_SavePNG(rgb, file.c_str()) == 0;
        if (!ok) error = "cannot write " + file + ": " + IMG_GetError();
        SDL_FreeSurface(rgb);
    } else {
        error = std::string("cannot convert the picture: ") + SDL_GetError();
    }
    return ok;
}

bool RenderToPngFilled(const std::string& file, int width, int height, std::string& error) {
    if (!World::HasCurrent() || width <= 0 || height <= 0) return RenderToPng(file, width, height, error);
    World& world = World::Current();
    const Rect canvas = world.canvasRect();
    world.SetCanvasSize(canvas.height * float(width) / float(height), canvas.height);
    const bool ok = RenderToPng(file, width, height, error);
    world.SetCanvasSize(canvas.width, canvas.height);
    return ok;
}
