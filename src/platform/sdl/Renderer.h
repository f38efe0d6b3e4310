#pragma once
// Draws the world's scene tree with an SDL_Renderer: images (sprite, colour, alpha, filled
// horizontally, vertically or radially), texts, button looks, canvas-group alpha, particles and
// the caret of the focused input field. The engine's objects are only read.
//
// A frame is first turned into a draw list. The canvas is kept in a texture between frames and
// only the rectangles whose items changed are drawn again, so a still screen costs one copy.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/engine/Math.h"
#include "platform/sdl/TextRenderer.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;
class GameObject;
class Image;
class Text;
class ParticleSystem;

struct RenderStats {
    int items = 0;       // in the draw list
    int drawn = 0;       // items drawn this frame (0 when the kept frame was reused)
    int dirtyRects = 0;  // rectangles redrawn
    int scaled = 0;      // pictures scaled (not found in the cache)
    bool fullRedraw = false;
};

class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the current world into `x, y, width, height` of the current render target: the
    // canvas's rectangle in target pixels (the caller letterboxes). Redraws only what changed
    // since the last call, then copies the kept frame there; when nothing changed it touches
    // nothing, so the target must still hold the last frame (Invalidate when it may not).
    void Draw(int x, int y, int width, int height);
    // Draws everything straight into the target, keeping nothing (one-off pictures).
    void DrawDirect(int x, int y, int width, int height);
    // The next Draw redraws the whole canvas.
    void Invalidate();

    // The canvas rectangle of a window or picture of that size: scaled to fit, centred.
    static void Fit(int targetWidth, int targetHeight, int& x, int& y, int& width, int& height);

    const RenderStats& stats() const { return stats_; }
    size_t cachedPictureBytes() const;
    TextRenderer& text() { return text_; }
    SDL_Renderer* sdl() const { return renderer_; }

    struct Item;

private:
    // A sprite scaled to a size and tinted; the entry keeps the sprite alive, so its address
    // cannot be taken by another one while the texture is cached.
    struct SpriteKey {
        const Sprite* sprite;
        int width, height;
        uint32_t tint;
        bool operator==(const SpriteKey&) const = default;
    };
    struct SpriteKeyHash {
        size_t operator()(const SpriteKey& k) const;
    };
    struct SpriteTexture {
        std::shared_ptr<Sprite> keep;
        SDL_Texture* texture = nullptr;
        int lastUse = 0;
    };
    struct Source {
        SDL_Surface* surface = nullptr;  // RGBA, straight alpha
        int lastUse = 0;
    };

    enum class Drawn : uint8_t { Nothing, Image, Text, Particles, Button };
    Drawn DrawnAs(class Component& c);
    void FindButtons(GameObject* o);
    void BuildList(int width, int height);
    void Visit(GameObject* o, float groupAlpha);
    void AddImage(GameObject* o, Image* image, float alpha);
    void AddText(GameObject* o, Text* text, float alpha);
    void AddParticles(GameObject* o, ParticleSystem* system, float alpha);
    void DrawItem(const Item& item);
    void DrawItems(const SDL_Rect* clip);
    SDL_Texture* SpriteAt(const std::shared_ptr<Sprite>& sprite, int width, int height, uint32_t tint);
    SDL_Surface* SourceOf(const Sprite& sprite);
    void KeepListed();
    void Trim();

    SDL_Renderer* renderer_;
    TextRenderer text_;
    RenderStats stats_;
    std::vector<Item> items_, previous_;
    SDL_Texture* frame_ = nullptr;  // the kept canvas
    int frameWidth_ = 0, frameHeight_ = 0;
    float sx_ = 1, sy_ = 1;  // canvas units to pixels
    std::unordered_map<const void*, class Button*> buttonFor_;
    std::vector<class Button*> buttons_;  // of the active objects, as the tree was at buttonsVersion_
    uint64_t buttonsVersion_ = 0;
    std::unordered_map<const std::type_info*, Drawn> drawnAs_;
    std::unordered_map<std::string, Source> sources_;
    std::unordered_map<SpriteKey, SpriteTexture, SpriteKeyHash> sprites_;
    int clock_ = 0;
};
