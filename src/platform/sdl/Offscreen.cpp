#include "platform/sdl/Offscreen.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/engine/World.h"
#include "platform/sdl/Renderer.h"

namespace {
// Large pictures are still drawn in one piece; this only rules out absurd requests.
constexpr int kMaxSide = 16384;
}  // namespace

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
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface) {
        error = std::string("no surface: ") + SDL_GetError();
        return false;
    }
    bool ok = false;
    if (SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface)) {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        {
            Renderer renderer(sdl);
            int x, y, w, h;
            Renderer::Fit(width, height, x, y, w, h);
            renderer.DrawDirect(x, y, w, h);
        }
        SDL_RenderPresent(sdl);
        SDL_DestroyRenderer(sdl);
        // RGB without alpha, 8 bits a channel.
        if (SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0)) {
            ok = IMG_SavePNG(rgb, file.c_str()) == 0;
            if (!ok) error = "cannot write " + file + ": " + IMG_GetError();
            SDL_FreeSurface(rgb);
        } else {
            error = std::string("cannot convert the picture: ") + SDL_GetError();
        }
    } else {
        error = std::string("no software renderer: ") + SDL_GetError();
    }
    SDL_FreeSurface(surface);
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
