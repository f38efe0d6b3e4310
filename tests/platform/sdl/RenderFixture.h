/*
 * Renders the test world into memory so that tests can check single pixels. A test places objects
 * in canvas units of 1080 by 1920, calls Frame, and reads the result through At, Count or Pixels;
 * on the default surface of 540 by 960 one pixel covers two units. Open may be called again within
 * a test to draw at another size.
 */
#pragma once
// Drawing the world with no display: the software renderer on a plain surface, sprites made
// in memory so their colours are known.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Resources.h"
#include "platform/engine/UI.h"
#include "platform/sdl/Renderer.h"
#include "support/TestWorld.h"

struct Rgb {
    int r, g, b;
};

inline std::shared_ptr<Sprite> SolidSprite(Rgb c, int w = 32, int h = 32) {
    auto s = std::make_shared<Sprite>();
    s->name = "solid";
    s->width = w;
    s->height = h;
    s->rgba = std::make_shared<std::vector<uint8_t>>();
    for (int i = 0; i < w * h; ++i) s->rgba->insert(s->rgba->end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
    return s;
}

struct RenderFixture : ::testing::Test {
    TestWorld w;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;

    void SetUp() override { Open(540, 960); }
    void TearDown() override {
        // Released in the reverse order of creation: the Renderer uses sdl, and sdl draws into the
        // surface.
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
    void Open(int width, int height) {
        TearDown();
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
        renderer = std::make_unique<Renderer>(sdl);
    }

    // Draws one frame the way the window does: clear, draw the canvas, present.
    void Frame() {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        int x, y, cw, ch;
        Renderer::Fit(surface->w, surface->h, x, y, cw, ch);
        renderer->Draw(x, y, cw, ch);
        SDL_RenderPresent(sdl);
    }

    Rgb At(int x, int y) const {
        // pitch is the length of a row in bytes and may include padding, so a quarter of it, not
        // the width, leads to the next row.
        auto p = static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
        return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
    }
    // Pixels of a canvas rectangle (reference units) that match the test.
    template <class Pred>
    int Count(const Rect& canvas, Pred pred) const {
        // The scale comes from the width alone and no offset is added, so the canvas must start at
        // the surface's top-left corner. At 540 wide the scale is 0.5, and a rectangle at x 100
        // with width 200 covers pixels 50 to 149.
        float s = float(surface->w) / 1080.f;
        int n = 0;
        for (int y = int(canvas.y * s); y < int((canvas.y + canvas.height) * s); ++y)
            for (int x = int(canvas.x * s); x < int((canvas.x + canvas.width) * s); ++x) n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
    std::vector<Uint32> Pixels() const {
        auto* p = static_cast<const Uint32*>(surface->pixels);
        return {p, p + size_t(surface->h) * size_t(surface->pitch / 4)};
    }

    // An object placed by its top-left corner and size on the canvas.
    GameObject* Place(const std::string& name, Rect r, GameObject* parent = nullptr) {
        GameObject* o = w.Make(name, parent);
        o->rect.anchorMin = o->rect.anchorMax = {0, 0};
        o->rect.pivot = {0, 0};
        Rect p = parent ? parent->WorldRect() : Rect{0, 0, 1080, 1920};
        // r is in canvas coordinates even for a child, so the parent's corner is taken off: x 300
        // in a parent at 200 becomes 100.
        o->rect.anchoredPosition = {r.x - p.x, r.y - p.y};
        o->rect.sizeDelta = {r.width, r.height};
        return o;
    }
    Image* AddImage(GameObject* o, std::shared_ptr<Sprite> sprite, Color c = Color::White()) {
        auto* im = o->AddComponent<Image>();
        im->sprite = std::move(sprite);
        im->color = c;
        return im;
    }
    Text* AddText(GameObject* o, const std::string& s, const std::string& font = "Fonts/Montserrat-SemiBold") {
        auto* t = o->AddComponent<Text>();
        t->text = s;
        t->font = Resources::LoadFont(font);
        t->fontSize = 48;
        return t;
    }
};

inline bool Near(Rgb a, Rgb b, int tol = 12) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
