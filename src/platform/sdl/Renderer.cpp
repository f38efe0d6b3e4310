/*
 * Turns the current world into a flat list of draw items and paints that list through an SDL
 * renderer. BuildList walks the object tree in paint order and gives each item a key for identity
 * and a signature for its look. Draw compares the new list with the one from the last call and
 * repaints just the changed rectangles of a kept frame texture, while DrawDirect paints everything
 * straight to the target. Pictures are scaled and tinted once, then cached by sprite, size and
 * tint. Each drawing ends in Trim, which advances the frame clock that the caches use to measure
 * age.
 */
#include "platform/sdl/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/Debug.h"
#include "platform/engine/Particles.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"

// Sections: draw list · sprites and resampling · drawing · dirty rectangles · Renderer

namespace {
// A caret is drawn by the same code as a plain quad. It has its own kind, so the search for an
// opaque cover in BuildList does not consider it.
enum class Kind { Quad, Sprite, Text, Particles, Caret };

// 24 MiB is 25,165,824 bytes. A 1080x1920 picture at 4 bytes a pixel takes 8,294,400, so three of
// them fit. The limit is soft: Trim goes over it rather than drop pictures the latest frame used.
constexpr size_t kSpriteBudget = size_t(24) << 20;  // bytes of scaled pictures kept

// Folds a value into a running hash. The shifts of `h` make the order of the values matter, so a
// signature has to mix its fields in the same order each frame.
uint64_t Mix(uint64_t h, uint64_t v) { return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); }
// Uses the exact bit pattern of the float, so even the smallest change in a position or fill
// amount gives another signature and a repaint.
uint64_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
// Clamps before rounding, so values outside 0..1 cannot wrap round: 0.5 gives 127.5 and so 128,
// and 1.2 gives 255.
Uint8 Byte(float v) { return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }

// False means the two share no pixel; the Add methods use that to leave out items that lie outside
// the frame.
bool Intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
    return SDL_IntersectRect(&a, &b, &out) == SDL_TRUE;
}
// Rectangles that merely share an edge do not overlap, which is why DirtyRects grows one of them
// before testing for neighbours.
bool Overlaps(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}
// Coordinates may be negative. Going through uint32_t first keeps the sign from spreading into the
// upper 32 bits.
uint64_t RectBits(const SDL_Rect& r) {
    return Mix(Mix(Mix(uint64_t(uint32_t(r.x)), uint64_t(uint32_t(r.y))), uint64_t(uint32_t(r.w))),
               uint64_t(uint32_t(r.h)));
}
}  // namespace

// ---- draw list ------------------------------------------------------------------------
struct Renderer::Item {
    // The defaults describe an opaque white quad without a fill. The Add methods set just the
    // fields their kind needs.
    Kind kind = Kind::Quad;
    uint64_t key = 0;   // which object part it is
    uint64_t sig = 0;   // what it looks like: equal signatures draw equal pixels
    SDL_Rect bounds{};  // every pixel it may touch, inside the frame
    // The full target rectangle, which may reach past the frame. It must stay unclipped, because
    // pictures and fills are laid out from it; `bounds` is the clipped one.
    SDL_Rect dest{};
    // For sprites r, g and b are the tint baked into the cached picture, while `a` is applied when
    // drawing. A fade therefore reuses one picture, but a colour change makes a new one.
    Uint8 r = 255, g = 255, b = 255, a = 255;
    // Shared ownership keeps the sprite alive while the item sits in the previous list. Its
    // address is part of the signature, so it must not be reused by another sprite before the
    // comparison.
    std::shared_ptr<Sprite> sprite;
    bool filled = false;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;
    // The meaning depends on the method. Horizontal: 1 fills from the right, otherwise from the
    // left. Vertical: 0 fills from the bottom, otherwise from the top. Radial: 2 starts at the
    // top, 1 at the right, 0 at the bottom and other values at the left.
    int fillOrigin = 2;
    bool clockwise = true;
    // Borrowed from the text renderer and not freed here. Only the list being drawn uses it;
    // comparing lists reads keys, signatures and boxes.
    SDL_Texture* texture = nullptr;    // texts
    std::vector<SDL_Vertex> vertices;  // particles
    std::vector<int> indices;
    // The side in pixels of the one square picture that the particles of a system share.
    int particleTexture = 0;
    int texWidth = 0, texHeight = 0;  // the picture's size before an animated scale
    std::vector<SDL_Rect> parts;      // particles: each one's box, so a few small ones stay small
};

// Fits by the tighter axis and centres the result. A 1080x1920 canvas in a 1920x1080 target gets
// the scale 0.5625, so it is 608 pixels wide (607.5 rounded) and 1080 high, at x = 656. Without a
// world that canvas size is assumed, and the result is at least one pixel each way.
void Renderer::Fit(int targetWidth, int targetHeight, int& x, int& y, int& width, int& height) {
    Rect canvas = World::HasCurrent() ? World::Current().canvasRect() : Rect{0, 0, 1080, 1920};
    float scale = std::min(float(targetWidth) / canvas.width, float(targetHeight) / canvas.height);
    width = std::max(1, int(std::lround(canvas.width * scale)));
    height = std::max(1, int(std::lround(canvas.height * scale)));
    x = (targetWidth - width) / 2;
    y = (targetHeight - height) / 2;
}

// Needs a current world and a positive size, which both callers check first. The scales and frame
// size must be set before the walk, since the Add methods convert canvas units with them.
void Renderer::BuildList(int width, int height) {
    items_.clear();
    Rect canvas = World::Current().canvasRect();
    sx_ = float(width) / canvas.width;
    sy_ = float(height) / canvas.height;
    frameWidth_ = width;
    frameHeight_ = height;
    // Rebuilt for each list, because it holds plain pointers to objects that may be gone by the
    // next frame. AddImage looks up its image here to find the button whose state changes its
    // look.
    buttonFor_.clear();
    for (Button* b : World::Current().FindObjectsOfType<Button>())
        if (b->enabled() && b->graphic()) buttonFor_[b->graphic()] = b;
    // The list order is the paint order: later roots cover earlier ones.
    for (auto& root : World::Current().roots()) Visit(root.get(), 1.0f);
    // Whatever lies under an opaque picture covering the whole frame is never seen (the menu
    // and its effects under the game panel): it is neither drawn nor watched for changes.
    SDL_Rect frame{0, 0, width, height};
    // Searches from the top down, so the highest cover is found and the most items go. Index 0 is
    // not tested, since nothing lies under it.
    for (size_t i = items_.size(); i-- > 1;) {
        const Item& item = items_[i];
        // The test uses the clipped bounds, so a picture larger than the frame also counts as a
        // cover.
        if (item.a != 255 || item.filled || !SDL_RectEquals(&item.bounds, &frame)) continue;
        bool opaque = item.kind == Kind::Quad;
        if (item.kind == Kind::Sprite)
            if (SDL_Texture* tex = SpriteAt(item.sprite, item.texWidth, item.texHeight,
                                            uint32_t(item.r) << 16 | item.g << 8 | item.b)) {
                // Whether a picture is opaque is known only after it has been scaled, so SpriteAt
                // may create it here. The answer is read back from the blend mode that SpriteAt
                // stored on the texture.
                SDL_BlendMode mode;
                opaque = SDL_GetTextureBlendMode(tex, &mode) == 0 && mode == SDL_BLENDMODE_NONE;
            }
        if (opaque) {
            // Removes what lies below the cover and keeps the cover itself, which becomes the
            // first item.
            items_.erase(items_.begin(), items_.begin() + long(i));
            break;
        }
    }
}

// Adds an object's own components before its children, so children paint over their parent. An
// inactive or destroyed object hides its whole subtree.
void Renderer::Visit(GameObject* o, float alpha) {
    if (!o->activeSelf() || o->destroyed()) return;
    // Group opacities multiply down the tree: a group of 0.5 inside another of 0.5 draws its
    // contents at 0.25.
    if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) alpha *= g->alpha;
    if (alpha <= 0) return;
    for (auto& c : o->components()) {
        if (!c->enabled() || c->destroyed()) continue;
        // An Image, Text or ParticleSystem becomes list items; other components are passed over.
        if (auto* image = dynamic_cast<Image*>(c.get())) AddImage(o, image, alpha);
        else if (auto* text = dynamic_cast<Text*>(c.get())) AddText(o, text, alpha);
        else if (auto* particles = dynamic_cast<ParticleSystem*>(c.get())) AddParticles(o, particles, alpha);
    }
    for (auto& child : o->children()) Visit(child.get(), alpha);
}

namespace {
// Edges are rounded, not sizes, so neighbouring rectangles meet without gaps.
SDL_Rect ToPixels(const Rect& r, float sx, float sy) {
    // With a scale of 0.5, rectangles spanning 0..5 and 5..10 get the pixel edges 0, 3 and 5:
    // widths of 3 and 2 that meet exactly. Rounding the two widths of 2.5 by themselves would give
    // 3 and 3, an overlap.
    int x0 = int(std::lround(r.x * sx)), y0 = int(std::lround(r.y * sy));
    int x1 = int(std::lround((r.x + r.width) * sx)), y1 = int(std::lround((r.y + r.height) * sy));
    return {x0, y0, x1 - x0, y1 - y0};
}
Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The scale of an object and its parents. A scaled object (a pop or a zoom in a clip, which
// changes every frame) is drawn from its unscaled picture, stretched, instead of making a
// picture for every size it passes through.
Vector2 ScaleOf(const GameObject* o) {
    // Multiplies the scales up the parent chain. Absolute values are taken because the result
    // serves to work out picture sizes, which cannot be negative.
    Vector2 s{1, 1};
    for (; o; o = o->parent()) s = {s.x * std::fabs(o->rect.localScale.x), s.y * std::fabs(o->rect.localScale.y)};
    return s;
}
// The tolerance keeps rounding noise in a scale near 1 from sending an object down the stretched
// path.
bool Scaled(Vector2 s) { return std::fabs(s.x - 1) > 1e-3f || std::fabs(s.y - 1) > 1e-3f; }
}  // namespace

// Settles the look first (button state, colour, shape, fill) and then builds the signature from
// it. Anything added here that changes pixels must also enter the signature, or Draw will leave
// the old pixels standing.
void Renderer::AddImage(GameObject* o, Image* image, float alpha) {
    Color colour = image->color;
    std::shared_ptr<Sprite> sprite = image->sprite;
    // Disabled takes precedence over pressed, and a surrounding group can disable the button too.
    // With sprite swapping, a state that has no sprite of its own keeps the image's normal one.
    if (auto it = buttonFor_.find(image); it != buttonFor_.end()) {
        Button* b = it->second;
        bool interactable = b->interactable && GroupsAllowInteraction(b->gameObject);
        if (b->transition == Transition::ColorTint)
            colour = Times(colour, !interactable ? b->disabledColor : b->pressed ? b->pressedColor : b->normalColor);
        else if (b->transition == Transition::SpriteSwap) {
            if (!interactable && b->disabledSprite) sprite = b->disabledSprite;
            else if (interactable && b->pressed && b->pressedSprite) sprite = b->pressedSprite;
        }
    }
    Item item;
    item.a = Byte(colour.a * alpha);
    // Tested after rounding to a byte, so an image too faint to reach 1 of 255 costs nothing.
    if (item.a == 0) return;
    item.r = Byte(colour.r);
    item.g = Byte(colour.g);
    item.b = Byte(colour.b);
    Rect r = o->WorldRect();
    // Shrinks the rectangle to the sprite's proportions and centres it. A square sprite in a
    // 200x100 rectangle gets w = min(200, 100 * 1) = 100 and h = 100, moved 50 to the right.
    if (image->preserveAspect && sprite && sprite->width > 0 && sprite->height > 0) {
        float aspect = float(sprite->width) / float(sprite->height);
        float w = std::min(r.width, r.height * aspect), h = w / aspect;
        r = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
    }
    item.dest = ToPixels(r, sx_, sy_);
    if (item.dest.w <= 0 || item.dest.h <= 0) return;
    // Without scaling the cached picture has exactly the target's size, so drawing it is a
    // one-to-one copy.
    item.texWidth = item.dest.w;
    item.texHeight = item.dest.h;
    // An object 150 pixels wide at scale 1.5 uses a 100 pixel picture stretched to 150. A scale of
    // zero is left out because it would be divided by.
    if (Vector2 scale = ScaleOf(o); Scaled(scale) && scale.x > 0 && scale.y > 0) {
        // From the unrounded rectangle, so every step of the animation finds the same size.
        item.texWidth = std::max(1, int(std::lround(r.width / scale.x * sx_)));
        item.texHeight = std::max(1, int(std::lround(r.height / scale.y * sy_)));
    }
    // A full image stays unfilled, so it takes the plain drawing path and can count as an opaque
    // cover. An amount of zero or less draws nothing.
    if (image->type == ImageType::Filled && image->fillAmount < 1) {
        if (image->fillAmount <= 0) return;
        item.filled = true;
        item.fillMethod = image->fillMethod;
        item.fillAmount = image->fillAmount;
        item.fillOrigin = image->fillOrigin;
        item.clockwise = image->fillClockwise;
    }
    SDL_Rect frame{0, 0, frameWidth_, frameHeight_};
    if (!Intersect(item.dest, frame, item.bounds)) return;
    item.kind = sprite ? Kind::Sprite : Kind::Quad;
    item.sprite = sprite;
    // Part 0 of this component. The address identifies it from frame to frame, so a moved or
    // recoloured image is still matched with its earlier self.
    item.key = Mix(reinterpret_cast<uintptr_t>(image), 0);
    // Covers what DrawItem reads for this item. The fill fields keep their defaults unless the
    // item is filled, so changing the fill origin of a full image does not cause a repaint.
    uint64_t sig = Mix(uint64_t(item.kind), reinterpret_cast<uintptr_t>(sprite.get()));
    for (uint64_t v :
         {RectBits(item.dest), uint64_t(uint32_t(item.texWidth)) << 32 | uint32_t(item.texHeight),
          uint64_t(item.r) << 24 | item.g << 16 | item.b << 8 | item.a, uint64_t(item.filled),
          uint64_t(item.fillMethod), Bits(item.fillAmount), uint64_t(item.fillOrigin), uint64_t(item.clockwise)})
        sig = Mix(sig, v);
    item.sig = sig;
    items_.push_back(std::move(item));
}

// Lists the rendered text as one item and, for the focused input field, the caret as a second one.
// Text that is fully transparent or has an empty rectangle gets neither.
void Renderer::AddText(GameObject* o, Text* text, float alpha) {
    Rect world = o->WorldRect();
    SDL_Rect rect = ToPixels(world, sx_, sy_);
    if (rect.w <= 0 || rect.h <= 0) return;
    Uint8 a = Byte(text->color.a * alpha);
    if (a == 0) return;
    SDL_Rect frame{0, 0, frameWidth_, frameHeight_};
    Vector2 scale = ScaleOf(o);
    // A scale near 1 or of zero is replaced by exactly 1, so the sizes below come straight from
    // the pixel rectangle and nothing is divided by zero.
    if (!Scaled(scale) || scale.x <= 0 || scale.y <= 0) scale = {1, 1};
    int baseW = Scaled(scale) ? std::max(1, int(std::lround(world.width / scale.x * sx_))) : rect.w;
    int baseH = Scaled(scale) ? std::max(1, int(std::lround(world.height / scale.y * sy_))) : rect.h;
    // Rendered at the unscaled size, so a text that pops or zooms keeps one picture and is
    // stretched from it.
    const RenderedText& rt = text_.Render(*text, baseW, baseH, sx_);
    auto sized = [&](int v, float by) { return int(std::lround(float(v) * by)); };
    if (rt.texture) {
        Item item;
        item.kind = Kind::Text;
        item.key = Mix(reinterpret_cast<uintptr_t>(text), 0);
        item.texture = rt.texture;
        // The offsets and sizes from the text renderer belong to the unscaled picture, so each is
        // scaled before it is added to the object's corner.
        item.dest = {rect.x + sized(rt.x, scale.x), rect.y + sized(rt.y, scale.y), sized(rt.width, scale.x),
                     sized(rt.height, scale.y)};
        item.a = a;
        // `rt.key` stands for the rendered text itself; the rectangle and alpha are added because
        // they are applied only when drawing.
        item.sig = Mix(Mix(rt.key, RectBits(item.dest)), a);
        if (Intersect(item.dest, frame, item.bounds)) items_.push_back(std::move(item));
    }
    // The focused input field shows a blinking caret after its text.
    InputField* focused = World::Current().events().focused;
    // The caret is listed in the first half of each second and absent in the second half. It is an
    // item of its own, so a blink marks just its small box as changed.
    if (focused && focused->textComponent == text && focused->interactable && focused->gameObject &&
        focused->gameObject->activeInHierarchy() &&
        std::fmod(World::Current().clock.realtimeSinceStartup(), 1.0) < 0.5) {
        Item caret;
        caret.kind = Kind::Caret;
        // Part 1 of the text component, so the key differs from that of the text item, which has
        // the same address.
        caret.key = Mix(reinterpret_cast<uintptr_t>(text), 1);
        // Held to the last pixel column of the field at most, so a long text cannot push the caret
        // past the right edge. It is 4 canvas units wide but never less than a pixel.
        caret.dest = {rect.x + std::min(sized(rt.caretX, scale.x), rect.w - 1), rect.y + sized(rt.caretY, scale.y),
                      std::max(1, int(std::lround(4 * sx_))), std::max(1, sized(rt.caretHeight, scale.y))};
        caret.r = Byte(text->color.r);
        caret.g = Byte(text->color.g);
        caret.b = Byte(text->color.b);
        caret.a = a;
        caret.sig = Mix(RectBits(caret.dest), uint64_t(caret.r) << 24 | caret.g << 16 | caret.b << 8 | caret.a);
        if (Intersect(caret.dest, frame, caret.bounds)) items_.push_back(std::move(caret));
    }
}

// Puts a whole system into one item, so it is drawn with a single geometry call. Particle
// positions are taken as canvas coordinates; the owning object's rectangle plays no part.
void Renderer::AddParticles(GameObject* /*o*/, ParticleSystem* system, float alpha) {
    const auto& particles = system->particles();
    if (particles.empty()) return;
    Item item;
    item.kind = Kind::Particles;
    item.key = Mix(reinterpret_cast<uintptr_t>(system), 0);
    item.sprite = system->sprite;
    // One picture size serves all the particles of a system, taken from the largest size they are
    // set to and held to 2..256. Particles of differing size stretch it instead of each adding a
    // cache entry.
    item.particleTexture = std::clamp(int(std::lround(system->sizeMax * sx_)), 2, 256);
    item.vertices.reserve(particles.size() * 4);
    item.indices.reserve(particles.size() * 6);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    uint64_t sig = Mix(reinterpret_cast<uintptr_t>(item.sprite.get()), uint64_t(item.particleTexture));
    for (const Particle& p : particles) {
        // The last quarter of a particle's life fades it out.
        float fade = p.lifetime > 0 ? std::clamp((p.lifetime - p.age) / (0.25f * p.lifetime), 0.f, 1.f) : 1.f;
        // With a lifetime of 4 and an age of 3.5 the fade is 0.5 / 1, so half the opacity is left.
        // A lifetime of zero or less does not fade.
        SDL_Color c{Byte(p.color.r), Byte(p.color.g), Byte(p.color.b), Byte(p.color.a * alpha * fade)};
        // Invisible particles add no vertices and nothing to the signature, so they cannot cause a
        // repaint.
        if (c.a == 0) continue;
        float cx = p.position.x * sx_, cy = p.position.y * sy_;
        // The horizontal scale is used for both directions, so a particle stays square even when
        // the two scales differ slightly.
        float half = p.size * sx_ / 2;
        float rad = p.rotation * 3.14159265f / 180.f;
        // Sine and cosine already include the half size, so the corner offsets of ±1 below are
        // rotated and scaled in one step.
        float cs = std::cos(rad) * half, sn = std::sin(rad) * half;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        int base = int(item.vertices.size());
        float pMinX = 1e9f, pMinY = 1e9f, pMaxX = -1e9f, pMaxY = -1e9f;
        for (int k = 0; k < 4; ++k) {
            float px = cx + corners[k][0] * cs - corners[k][1] * sn;
            float py = cy + corners[k][0] * sn + corners[k][1] * cs;
            item.vertices.push_back({{px, py}, c, {uv[k][0], uv[k][1]}});
            minX = std::min(minX, px), minY = std::min(minY, py), maxX = std::max(maxX, px), maxY = std::max(maxY, py);
            pMinX = std::min(pMinX, px), pMinY = std::min(pMinY, py), pMaxX = std::max(pMaxX, px),
            pMaxY = std::max(pMaxY, py);
        }
        // The box gets spare pixels on each side for the rasteriser's rounding. Edges at 10.4 and
        // 14.6 give x = 9 and a width of 5 + 3 = 8, so it spans 9..17. A box that is too tight
        // would leave trails behind moving particles.
        item.parts.push_back({int(std::floor(pMinX)) - 1, int(std::floor(pMinY)) - 1, int(std::ceil(pMaxX - pMinX)) + 3,
                              int(std::ceil(pMaxY - pMinY)) + 3});
        // Two triangles that share the diagonal from corner 0 to corner 2; `base` shifts them to
        // this particle's vertices.
        for (int k : {0, 1, 2, 0, 2, 3}) item.indices.push_back(base + k);
        sig = Mix(Mix(Mix(sig, Bits(cx)), Mix(Bits(cy), Bits(half))),
                  Mix(Bits(rad), uint64_t(c.r) << 24 | c.g << 16 | c.b << 8 | c.a));
    }
    if (item.vertices.empty()) return;
    SDL_Rect box{int(std::floor(minX)) - 1, int(std::floor(minY)) - 1, int(std::ceil(maxX - minX)) + 3,
                 int(std::ceil(maxY - minY)) + 3};
    SDL_Rect frame{0, 0, frameWidth_, frameHeight_};
    if (!Intersect(box, frame, item.bounds)) return;
    // Drawing uses the vertices, so the target rectangle is merely filled in with the bounds.
    item.dest = item.bounds;
    item.sig = sig;
    items_.push_back(std::move(item));
}

// ---- sprites and resampling -------------------------------------------------------------
namespace {
// Per-axis filter taps: an area average going down, bilinear going up.
struct Taps {
    // Target pixel i reads `count[i]` source pixels starting at `first[i]`. Its weights start at i
    // * stride and add up to 1, apart from float rounding.
    std::vector<int> first, count;
    std::vector<float> weights;
    int stride = 0;
};
// Works out the filter for one axis, so Resample needs one table for the width and one for the
// height. Both sizes must be positive.
Taps MakeTaps(int from, int to) {
    Taps t;
    float scale = float(from) / float(to);
    float radius = std::max(1.0f, scale);
    // Leaves room for more taps than either filter needs. Going from 100 to 30, the scale is 3.33
    // and the stride 4 * 2 + 2 = 10, while at most 5 source pixels are touched.
    t.stride = int(std::ceil(radius)) * 2 + 2;
    t.first.resize(size_t(to));
    t.count.resize(size_t(to));
    t.weights.assign(size_t(to) * size_t(t.stride), 0.f);
    for (int i = 0; i < to; ++i) {
        if (scale > 1) {
            // Going down: the average of the source pixels the target pixel covers, each by
            // the share of it that is covered.
            float lo = float(i) * scale, hi = std::min(float(from), lo + scale);
            // From 5 pixels to 2 the scale is 2.5. Target 0 covers 0..2.5 and takes pixels 0, 1
            // and 2 with weights 0.4, 0.4 and 0.2; target 1 starts at pixel 2 with the weights
            // reversed.
            int first = std::min(from - 1, int(lo)), n = 0;
            for (int j = first; j < from && float(j) < hi && n < t.stride; ++j, ++n)
                t.weights[size_t(i) * size_t(t.stride) + size_t(n)] =
                    (std::min(hi, float(j + 1)) - std::max(lo, float(j))) / (hi - lo);
            t.first[size_t(i)] = first;
            t.count[size_t(i)] = std::max(1, n);
            // If rounding leaves no covered pixel, the first one is taken whole, so a target pixel
            // is never without a source.
            if (n == 0) t.weights[size_t(i) * size_t(t.stride)] = 1;
            continue;
        }
        // Maps pixel centres to pixel centres. From 2 pixels to 4, target 1 lands at 1.5 * 0.5 -
        // 0.5 = 0.25 and so takes 0.75 of pixel 0 and 0.25 of pixel 1. At equal sizes it lands on
        // a source pixel and copies it.
        float centre = (float(i) + 0.5f) * scale - 0.5f;
        int lo = std::max(0, int(std::ceil(centre - radius))),
            hi = std::min(from - 1, int(std::floor(centre + radius)));
        if (hi < lo) lo = hi = std::clamp(int(std::lround(centre)), 0, from - 1);
        float sum = 0;
        int n = 0;
        for (int j = lo; j <= hi && n < t.stride; ++j, ++n) {
            float w = std::max(0.0f, 1.0f - std::fabs(float(j) - centre) / radius);
            t.weights[size_t(i) * size_t(t.stride) + size_t(n)] = w;
            sum += w;
        }
        if (sum <= 0) {
            t.weights[size_t(i) * size_t(t.stride)] = 1;
            sum = 1;
            n = 1;
        }
        // At the borders part of the filter falls outside the source. Dividing by the sum gives
        // the remaining pixels the full weight, so edges do not fade.
        for (int k = 0; k < n; ++k) t.weights[size_t(i) * size_t(t.stride) + size_t(k)] /= sum;
        t.first[size_t(i)] = lo;
        t.count[size_t(i)] = n;
    }
    return t;
}

// ARGB8888 straight alpha in, ARGB8888 straight alpha out, tinted; filtered with
// premultiplied colours so transparent pixels do not darken the edges.
// Positive here, so adding a half rounds half up, as the pinned pictures were made.
// NOLINTNEXTLINE(bugprone-incorrect-roundings)
Uint32 Channel(float v) { return v <= 0 ? 0 : v >= 255 ? 255 : Uint32(v + 0.5f); }

// Filters across and then down, reading `src` as ARGB8888, the format SourceOf converts to. The
// caller frees the returned surface; null means it could not be created. `opaque` is set once a
// result is produced.
SDL_Surface* Resample(SDL_Surface* src, int width, int height, uint32_t tint, bool& opaque) {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    float tr = float((tint >> 16) & 255) / 255.f, tg = float((tint >> 8) & 255) / 255.f, tb = float(tint & 255) / 255.f;
    Taps tx = MakeTaps(src->w, width), ty = MakeTaps(src->h, height);
    // Source rows filtered across, kept in a ring as tall as the vertical filter: the rows an
    // output row needs only move forwards, so a big picture needs no full-size buffer.
    const size_t ring = size_t(ty.stride);
    std::vector<float> rows(ring * size_t(width) * 4);
    // The source row each ring slot holds, -1 for none.
    std::vector<int> held(ring, -1);
    auto across = [&](int y) -> const float* {
        float* m = &rows[(size_t(y) % ring) * size_t(width) * 4];
        // Neighbouring output rows share source rows, so most of the time when enlarging the row
        // is already there and need not be filtered again.
        if (held[size_t(y) % ring] == y) return m;
        held[size_t(y) % ring] = y;
        auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + ptrdiff_t(y) * src->pitch);
        for (int x = 0; x < width; ++x, m += 4) {
            float a = 0, r = 0, g = 0, b = 0;
            const float* w = &tx.weights[size_t(x) * size_t(tx.stride)];
            const Uint32* p = row + tx.first[size_t(x)];
            for (int k = 0; k < tx.count[size_t(x)]; ++k) {
                // Weights each colour by its pixel's alpha. An opaque red pixel averaged with a
                // transparent one gives a = 127.5 and r = 127.5 * 255; dividing later restores red
                // 255 with alpha 128, not a darkened red.
                float pa = float(p[k] >> 24) * w[k];
                a += pa;
                r += pa * float((p[k] >> 16) & 255);
                g += pa * float((p[k] >> 8) & 255);
                b += pa * float(p[k] & 255);
            }
            m[0] = a, m[1] = r, m[2] = g, m[3] = b;
        }
        return &rows[(size_t(y) % ring) * size_t(width) * 4];
    };
    opaque = true;
    std::vector<const float*> taps(ring);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + ptrdiff_t(y) * out->pitch);
        const float* w = &ty.weights[size_t(y) * size_t(ty.stride)];
        int count = ty.count[size_t(y)];
        // An output row needs at most `ring` consecutive source rows, which fall into different
        // slots. Filtering one therefore cannot overwrite another whose pointer is already in
        // `taps`.
        for (int k = 0; k < count; ++k) taps[size_t(k)] = across(ty.first[size_t(y)] + k);
        for (int x = 0; x < width; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = 0; k < count; ++k) {
                const float* m = taps[size_t(k)] + size_t(x) * 4;
                a += m[0] * w[k], r += m[1] * w[k], g += m[2] * w[k], b += m[3] * w[k];
            }
            Uint32 A = Channel(a);
            // A single pixel below full alpha makes the whole picture use blending.
            if (A < 255) opaque = false;
            // A fully transparent pixel has no colour to recover, and the division below would be
            // by zero.
            if (a <= 0) {
                row[x] = 0;
                continue;
            }
            float inv = 1.0f / a;
            // Undoes the alpha weighting and applies the tint in the same step; the tint carries
            // no alpha of its own.
            row[x] = A << 24 | Channel(r * inv * tr) << 16 | Channel(g * inv * tg) << 8 | Channel(b * inv * tb);
        }
    }
    return out;
}

// Sprites that name the same file, or share the same bytes in memory, get the same key and so one
// decoded source. A file name takes precedence over pixels in memory.
std::string SourceKey(const Sprite& sprite) {
    if (!sprite.file.empty()) return sprite.file;
    char buf[40];
    const void* bytes = sprite.rgba ? static_cast<const void*>(sprite.rgba.get()) : sprite.png.get();
    std::snprintf(buf, sizeof buf, "memory:%p", bytes);
    return buf;
}
}  // namespace

// Finds or decodes the unscaled picture. The cache owns the surface, so callers must not free it
// or keep it beyond Trim. Null means there is no readable picture.
SDL_Surface* Renderer::SourceOf(const Sprite& sprite) {
    std::string key = SourceKey(sprite);
    auto it = sources_.find(key);
    if (it != sources_.end()) {
        // Counts as a use, which restarts the time Trim waits before dropping the surface.
        it->second.lastUse = clock_;
        return it->second.surface;
    }
    SDL_Surface* loaded = nullptr;
    if (!sprite.file.empty()) {
        loaded = IMG_Load(sprite.file.c_str());
        if (!loaded) Debug::LogWarning("sprite " + sprite.file + ": " + IMG_GetError());
    } else if (sprite.rgba && sprite.width > 0 && sprite.height > 0 &&
               sprite.rgba->size() >= size_t(sprite.width) * size_t(sprite.height) * 4) {
        // This surface points into the sprite's own pixels without copying them. The conversion
        // below makes an independent copy, which is what gets cached.
        loaded = SDL_CreateRGBSurfaceWithFormatFrom(sprite.rgba->data(), sprite.width, sprite.height, 32,
                                                    sprite.width * 4, SDL_PIXELFORMAT_RGBA32);
    } else if (sprite.png && !sprite.png->empty()) {
        // The final 1 tells SDL_image to close the stream, whether or not the picture loads.
        loaded = IMG_Load_RW(SDL_RWFromConstMem(sprite.png->data(), static_cast<int>(sprite.png->size())), 1);
        if (!loaded) Debug::LogWarning(std::string("downloaded picture: ") + IMG_GetError());
    }
    SDL_Surface* argb = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    // A picture that cannot be read is remembered as missing, so it is not read every frame.
    sources_[key] = {argb, clock_};
    return argb;
}

size_t Renderer::SpriteKeyHash::operator()(const SpriteKey& k) const {
    return size_t(Mix(
        Mix(reinterpret_cast<uintptr_t>(k.sprite), uint64_t(uint32_t(k.width)) << 32 | uint32_t(k.height)), k.tint));
}

// Finds or makes the picture at one exact size and tint. The cache owns the texture. A failure is
// stored as null as well, so it is not tried again each frame.
SDL_Texture* Renderer::SpriteAt(const std::shared_ptr<Sprite>& sprite, int width, int height, uint32_t tint) {
    if (!sprite || width <= 0 || height <= 0) return nullptr;
    // The key holds a plain address. The cache entry also holds the sprite itself, so that address
    // cannot pass to another sprite while the entry exists.
    SpriteKey key{sprite.get(), width, height, tint};
    if (auto it = sprites_.find(key); it != sprites_.end()) {
        it->second.lastUse = clock_;
        return it->second.texture;
    }
    SDL_Texture* texture = nullptr;
    // Counts cache misses, including those that end without a picture.
    ++stats_.scaled;
    if (SDL_Surface* src = SourceOf(*sprite)) {
        // Scaled and tinted once, so each frame is a plain copy (the software renderer
        // stretches and modulates slowly).
        bool opaque = false;
        if (SDL_Surface* scaled = Resample(src, width, height, tint, opaque)) {
            texture = SDL_CreateTextureFromSurface(renderer_, scaled);
            // The blend mode doubles as the record of opacity: BuildList reads it to find covers,
            // so DrawItem must restore it after changing it.
            if (texture) SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_FreeSurface(scaled);
        }
    }
    sprites_[key] = {sprite, texture, clock_};
    return texture;
}

// ---- drawing ----------------------------------------------------------------------------
namespace {
// The rectangle's boundary point in the direction `angle` (radians, 0 = up, clockwise).
SDL_FPoint Boundary(float cx, float cy, float hw, float hh, float angle) {
    // Screen y grows downwards, hence the minus: angle 0 points to (0, -1), which is up.
    float dx = std::sin(angle), dy = -std::cos(angle);
    // The distance to whichever side is reached first. With hw = 50, hh = 100 and angle 0, the
    // horizontal term becomes 1e9 instead of a division by zero and t is 100, the middle of the
    // top edge.
    float t =
        std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f, std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
    return {cx + dx * t, cy + dy * t};
}

// A fan from the centre sweeping `sweep` radians (negative: anticlockwise) from `start`.
void RadialFan(const SDL_Rect& d, float start, float sweep, SDL_Color colour, std::vector<SDL_Vertex>& vertices,
               std::vector<int>& indices) {
    const float pi = 3.14159265358979f;
    bool clockwise = sweep >= 0;
    float hw = float(d.w) / 2, hh = float(d.h) / 2, cx = float(d.x) + hw, cy = float(d.y) + hh;
    // The boundary is straight between corners, so the fan needs only the corners it passes.
    std::vector<float> angles{0.f};
    // The angle from straight up to the top right corner, an eighth of a turn for a square. The
    // other three corners follow by symmetry.
    float cornerAngle = std::atan2(hw, hh);
    for (int turn = 0; turn < 2; ++turn)
        for (float c : {cornerAngle, pi - cornerAngle, pi + cornerAngle, 2 * pi - cornerAngle}) {
            float rel = c + float(turn) * 2 * pi - start;
            while (rel < 0) rel += 2 * pi;
            while (rel >= 2 * pi) rel -= 2 * pi;
            // Measures from the start in the direction of the sweep, so the comparison and the
            // sorting below work the same for both directions.
            float along = clockwise ? rel : 2 * pi - rel;
            if (along > 0 && along < std::fabs(sweep) && std::find(angles.begin(), angles.end(), along) == angles.end())
                angles.push_back(along);
        }
    angles.push_back(std::fabs(sweep));
    // The triangles join neighbouring boundary points, so the points must be in sweep order.
    std::sort(angles.begin(), angles.end());
    size_t base = vertices.size();
    auto vertex = [&](float x, float y) {
        // Texture coordinates are the position within the rectangle, so the fan shows the same
        // part of the picture as a full copy would there.
        vertices.push_back({{x, y}, colour, {(x - float(d.x)) / float(d.w), (y - float(d.y)) / float(d.h)}});
    };
    // The centre comes first, so `base` is the corner that the triangles of the fan share.
    vertex(cx, cy);
    for (float along : angles) {
        SDL_FPoint p = Boundary(cx, cy, hw, hh, start + (clockwise ? along : -along));
        vertex(p.x, p.y);
    }
    for (size_t i = base + 1; i + 1 < vertices.size(); ++i) {
        indices.push_back(int(base));
        indices.push_back(int(i));
        indices.push_back(int(i + 1));
    }
}

// A radial fill as whole quarters (plain copies, cheap for the software renderer) and one
// fan for the quarter it ends in. Quarters are numbered clockwise from the top right.
struct RadialParts {
    std::vector<SDL_Rect> quarters;  // inside the item's rectangle, relative to its corner
    // Unlike the quarters, these are in the coordinates of the rectangle passed in, offset
    // included.
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};
// Filling 0.6 clockwise from the top gives q = 2.4: quarters 0 and 1 whole, the right half, and a
// fan that starts pointing down and sweeps 0.4 of a quarter, 36 degrees, into the bottom left.
RadialParts SplitRadial(const SDL_Rect& d, int origin, bool clockwise, float amount, SDL_Color colour) {
    const float quarter = 3.14159265358979f / 2;
    RadialParts parts;
    int first = origin == 2 ? 0 : origin == 1 ? 1 : origin == 0 ? 2 : 3;  // quarter the sweep starts at
    float q = std::clamp(amount, 0.f, 1.f) * 4;
    int full = std::min(4, int(q));
    float rest = q - float(full);
    // For odd sizes the right and bottom quarters take the extra pixel, so the four still cover
    // the rectangle without a gap.
    int mx = d.w / 2, my = d.h / 2;
    const SDL_Rect rects[4] = {
        {mx, 0, d.w - mx, my}, {mx, my, d.w - mx, d.h - my}, {0, my, mx, d.h - my}, {0, 0, mx, my}};
    // Anticlockwise begins with the quarter before `first`: from the top, (0 + 7 - 0) % 4 = 3, the
    // top left. Adding 7 keeps the index from going negative.
    for (int k = 0; k < full; ++k) parts.quarters.push_back(rects[clockwise ? (first + k) % 4 : (first + 7 - k) % 4]);
    // An amount that ends on a quarter's edge needs no fan, and the vertex lists stay empty.
    if (rest > 1e-4f && full < 4) {
        float start = float(clockwise ? first + full : first - full) * quarter;
        RadialFan(d, start, (clockwise ? 1.f : -1.f) * rest * quarter, colour, parts.vertices, parts.indices);
    }
    return parts;
}
}  // namespace

// Sets the blend mode, colour and alpha it relies on each time, because renderer and textures keep
// the settings of whatever was drawn before.
void Renderer::DrawItem(const Item& item) {
    switch (item.kind) {
        case Kind::Quad:
        case Kind::Caret:
            if (item.filled) {
                // A filled image without a sprite: the same fill shapes in flat colour.
                SDL_Rect d = item.dest;
                if (item.fillMethod == FillMethod::Horizontal) {
                    int w = int(std::lround(float(d.w) * item.fillAmount));
                    if (item.fillOrigin == 1) d.x += d.w - w;
                    d.w = w;
                } else if (item.fillMethod == FillMethod::Vertical) {
                    int h = int(std::lround(float(d.h) * item.fillAmount));
                    if (item.fillOrigin == 0) d.y += d.h - h;
                    d.h = h;
                } else {
                    RadialParts parts = SplitRadial(d, item.fillOrigin, item.clockwise, item.fillAmount,
                                                    {item.r, item.g, item.b, item.a});
                    // Full opacity needs no blending, and overwriting is the cheaper operation.
                    SDL_SetRenderDrawBlendMode(renderer_, item.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                    SDL_SetRenderDrawColor(renderer_, item.r, item.g, item.b, item.a);
                    for (SDL_Rect r : parts.quarters) {
                        r.x += d.x, r.y += d.y;
                        SDL_RenderFillRect(renderer_, &r);
                    }
                    // Geometry without a texture uses the renderer's draw blend mode, so it is set
                    // again for the fan.
                    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                    if (!parts.indices.empty())
                        SDL_RenderGeometry(renderer_, nullptr, parts.vertices.data(), int(parts.vertices.size()),
                                           parts.indices.data(), int(parts.indices.size()));
                    return;
                }
                SDL_SetRenderDrawBlendMode(renderer_, item.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer_, item.r, item.g, item.b, item.a);
                SDL_RenderFillRect(renderer_, &d);
                return;
            }
            SDL_SetRenderDrawBlendMode(renderer_, item.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, item.r, item.g, item.b, item.a);
            SDL_RenderFillRect(renderer_, &item.dest);
            return;
        case Kind::Sprite: {
            SDL_Texture* tex =
                SpriteAt(item.sprite, item.texWidth, item.texHeight, uint32_t(item.r) << 16 | item.g << 8 | item.b);
            if (!tex) return;
            SDL_BlendMode opaque;
            // Despite its name this holds the texture's own blend mode, put back at the end of the
            // case. The texture is shared by items of the same sprite, size and tint, and its mode
            // tells BuildList whether it is opaque.
            SDL_GetTextureBlendMode(tex, &opaque);
            // An opaque picture is stored without blending, which would ignore the item's alpha.
            if (item.a < 255) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureAlphaMod(tex, item.a);
            bool stretched = item.texWidth != item.dest.w || item.texHeight != item.dest.h;
            // Equal sizes are copied pixel for pixel; the linear filter is used only when an
            // animated scale stretches the picture.
            SDL_SetTextureScaleMode(tex, stretched ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            const SDL_Rect& d = item.dest;
            const int tw = item.texWidth, th = item.texHeight;
            if (!item.filled) {
                SDL_RenderCopy(renderer_, tex, nullptr, &d);
            } else if (item.fillMethod == FillMethod::Horizontal) {
                // Cuts picture and target by the same share, each in its own size: half of a 100
                // pixel picture drawn 150 wide copies 50 pixels onto 75.
                int w = int(std::lround(float(d.w) * item.fillAmount)),
                    sw = int(std::lround(float(tw) * item.fillAmount));
                SDL_Rect src{item.fillOrigin == 1 ? tw - sw : 0, 0, sw, th};
                SDL_Rect dst{d.x + (item.fillOrigin == 1 ? d.w - w : 0), d.y, w, d.h};
                SDL_RenderCopy(renderer_, tex, &src, &dst);
            } else if (item.fillMethod == FillMethod::Vertical) {
                int h = int(std::lround(float(d.h) * item.fillAmount)),
                    sh = int(std::lround(float(th) * item.fillAmount));
                SDL_Rect src{0, item.fillOrigin == 0 ? th - sh : 0, tw, sh};
                SDL_Rect dst{d.x, d.y + (item.fillOrigin == 0 ? d.h - h : 0), d.w, h};
                SDL_RenderCopy(renderer_, tex, &src, &dst);
            } else {
                RadialParts parts =
                    SplitRadial(d, item.fillOrigin, item.clockwise, item.fillAmount, {255, 255, 255, item.a});
                // The same split in the picture's own size. Amount and direction are equal, so the
                // quarters of both lists pair up by index; the fan comes from `parts`, whose
                // vertices are in screen coordinates.
                RadialParts source = SplitRadial({0, 0, tw, th}, item.fillOrigin, item.clockwise, item.fillAmount, {});
                for (size_t i = 0; i < parts.quarters.size(); ++i) {
                    const SDL_Rect& q = parts.quarters[i];
                    SDL_Rect dst{d.x + q.x, d.y + q.y, q.w, q.h};
                    SDL_RenderCopy(renderer_, tex, &source.quarters[i], &dst);
                }
                SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
                if (!parts.indices.empty())
                    SDL_RenderGeometry(renderer_, tex, parts.vertices.data(), int(parts.vertices.size()),
                                       parts.indices.data(), int(parts.indices.size()));
            }
            SDL_SetTextureBlendMode(tex, opaque);
            return;
        }
        case Kind::Text:
            SDL_SetTextureAlphaMod(item.texture, item.a);
            SDL_RenderCopy(renderer_, item.texture, nullptr, &item.dest);
            return;
        case Kind::Particles: {
            // Requested with a white tint, because the colour of each particle comes from its
            // vertices. Without a picture the particles are drawn as flat coloured squares.
            SDL_Texture* tex =
                item.sprite ? SpriteAt(item.sprite, item.particleTexture, item.particleTexture, 0xFFFFFF) : nullptr;
            if (tex) {
                SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
                SDL_SetTextureAlphaMod(tex, 255);
            }
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(renderer_, tex, item.vertices.data(), int(item.vertices.size()), item.indices.data(),
                               int(item.indices.size()));
            return;
        }
    }
}

// A null clip draws the whole list. With several dirty rectangles it runs once for each, so
// `drawn` counts an item again for each one it overlaps.
void Renderer::DrawItems(const SDL_Rect* clip) {
    for (const Item& item : items_) {
        if (clip && !Overlaps(item.bounds, *clip)) continue;
        DrawItem(item);
        ++stats_.drawn;
    }
}

// ---- dirty rectangles -------------------------------------------------------------------
namespace {
// Everything that changed between two lists, as a few rectangles; false when the whole
// frame should be drawn again (order changed, or most of it changed anyway).
// Where an item's pixels are: its particles' boxes when it has a few, else its bounds.
template <class ItemT>
void AddArea(const ItemT& item, std::vector<SDL_Rect>& rects) {
    // Past 48 boxes the single bounding box is used, which keeps the merging in DirtyRects short.
    if (item.parts.empty() || item.parts.size() > 48) {
        rects.push_back(item.bounds);
        return;
    }
    for (const SDL_Rect& r : item.parts) {
        SDL_Rect clipped;
        if (Intersect(r, item.bounds, clipped)) rects.push_back(clipped);
    }
}

// Matches the items of both lists by key and collects the areas of those that were added, removed
// or changed. An unchanged scene returns true with no rectangles, so Draw then just shows the kept
// frame again.
template <class ItemT>
bool DirtyRects(const std::vector<ItemT>& previous, const std::vector<ItemT>& current, int width, int height,
                std::vector<SDL_Rect>& rects) {
    rects.clear();
    // Nothing is known about the frame's contents; Invalidate and a new frame texture rely on this
    // to force a full redraw.
    if (previous.empty()) return false;
    std::unordered_map<uint64_t, size_t> before;
    before.reserve(previous.size() * 2);
    for (size_t i = 0; i < previous.size(); ++i) before[previous[i].key] = i;
    std::vector<bool> seen(previous.size(), false);
    size_t lastIndex = 0;
    bool first = true;
    for (const auto& item : current) {
        auto it = before.find(item.key);
        if (it == before.end()) {
            AddArea(item, rects);
            continue;
        }
        // Items kept in another order would need the overlaps redrawn: draw everything.
        if (!first && it->second < lastIndex) return false;
        first = false;
        lastIndex = it->second;
        seen[it->second] = true;
        const auto& old = previous[it->second];
        if (old.sig != item.sig || !SDL_RectEquals(&old.bounds, &item.bounds)) {
            // The old area has to be cleared of what was there and the new one painted, so a moved
            // item adds both.
            AddArea(old, rects);
            AddArea(item, rects);
        }
    }
    // Items that are gone leave pixels behind, which must be painted over with what lies beneath.
    for (size_t i = 0; i < previous.size(); ++i)
        if (!seen[i]) AddArea(previous[i], rects);
    // Merge touching rectangles; many small ones become their bounding box.
    if (rects.size() > 192) {
        // Done before the pairwise merge, whose cost climbs steeply with the count because it
        // starts over after each merge.
        SDL_Rect all = rects[0];
        for (auto& r : rects) all = Union(all, r);
        rects.assign(1, all);
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size() && !merged; ++j) {
                // Growing by 2 also joins rectangles that touch or lie one pixel apart, which is
                // cheaper than going through the item list for each.
                SDL_Rect grown{rects[i].x - 2, rects[i].y - 2, rects[i].w + 4, rects[i].h + 4};
                if (Overlaps(grown, rects[j])) {
                    rects[i] = Union(rects[i], rects[j]);
                    rects.erase(rects.begin() + long(j));
                    merged = true;
                }
            }
    }
    // Each remaining rectangle costs a pass over the item list, so many scattered ones are
    // replaced by one box.
    if (rects.size() > 48) {
        SDL_Rect all = rects[0];
        for (auto& r : rects) all = Union(all, r);
        rects.assign(1, all);
    }
    long area = 0;
    for (auto& r : rects) area += long(r.w) * r.h;
    // Partial drawing is chosen only below half the frame: for 1080x1920 that is less than
    // 1,036,800 of 2,073,600 pixels.
    return area * 2 < long(width) * height;
}
}  // namespace

// ---- Renderer ---------------------------------------------------------------------------
Renderer::Renderer(SDL_Renderer* renderer) : renderer_(renderer), text_(renderer) {}

// Frees textures that belong to the SDL renderer, so this object must be destroyed before that
// renderer is.
Renderer::~Renderer() {
    if (frame_) SDL_DestroyTexture(frame_);
    for (auto& [k, s] : sprites_)
        if (s.texture) SDL_DestroyTexture(s.texture);
    for (auto& [k, s] : sources_)
        if (s.surface) SDL_FreeSurface(s.surface);
}

// The frame texture holds the picture of the last call and `previous_` the list that made it. The
// two must stay in step, since the comparison trusts the list to tell what the pixels are.
void Renderer::Draw(int x, int y, int width, int height) {
    stats_ = {};
    if (!World::HasCurrent() || width <= 0 || height <= 0) return;
    int texW = 0, texH = 0;
    if (frame_) SDL_QueryTexture(frame_, nullptr, nullptr, &texW, &texH);
    if (!frame_ || texW != width || texH != height) {
        if (frame_) SDL_DestroyTexture(frame_);
        frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
        // A new texture has none of the old pixels, so the old list no longer describes it.
        previous_.clear();
        if (!frame_) {
            Debug::LogWarning(std::string("renderer: no frame texture, drawing directly: ") + SDL_GetError());
            DrawDirect(x, y, width, height);
            return;
        }
    }
    BuildList(width, height);
    stats_.items = int(items_.size());
    std::vector<SDL_Rect> rects;
    bool partial = DirtyRects(previous_, items_, width, height, rects);

    // Remembered because the caller may be drawing into a target of its own, which is set again
    // before the frame is copied out.
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, frame_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (!partial) {
        stats_.fullRedraw = true;
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderClear(renderer_);
        DrawItems(nullptr);
    } else {
        for (const SDL_Rect& r : rects) {
            // Items are drawn in full and the clip cuts them to this rectangle, leaving the pixels
            // around it as they were.
            SDL_RenderSetClipRect(renderer_, &r);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            // Set again for each rectangle, because the items drawn for the one before changed the
            // colour and blend mode. Clearing first keeps translucent items from blending onto
            // their old pixels.
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderFillRect(renderer_, &r);
            DrawItems(&r);
        }
        stats_.dirtyRects = int(rects.size());
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
    SDL_Rect dest{x, y, width, height};
    SDL_RenderCopy(renderer_, frame_, nullptr, &dest);
    // The new list now describes the frame texture. KeepListed reads it from `previous_`, so it
    // has to follow the swap, and it has to precede Trim, which drops what was not marked as used.
    previous_.swap(items_);
    KeepListed();
    Trim();
}

// Paints without the frame texture or any comparison, for one-off pictures and for when that
// texture cannot be created.
void Renderer::DrawDirect(int x, int y, int width, int height) {
    stats_ = {};
    if (!World::HasCurrent() || width <= 0 || height <= 0) return;
    BuildList(width, height);
    stats_.items = int(items_.size());
    stats_.fullRedraw = true;
    SDL_Rect view{x, y, width, height};
    // Items are placed relative to the picture's corner; the viewport moves them to x, y and cuts
    // off what reaches outside.
    SDL_RenderSetViewport(renderer_, &view);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderFillRect(renderer_, nullptr);
    DrawItems(nullptr);
    SDL_RenderSetViewport(renderer_, nullptr);
    items_.clear();
    // The next Draw therefore repaints its whole frame instead of comparing.
    previous_.clear();
    Trim();
}

// Makes the next Draw repaint everything. The scaled pictures stay cached, so this costs drawing
// but no resampling.
void Renderer::Invalidate() { previous_.clear(); }

// Counts 4 bytes a pixel from the keys, the same measure Trim holds against the budget.
size_t Renderer::cachedPictureBytes() const {
    size_t bytes = 0;
    for (auto& [key, entry] : sprites_) bytes += size_t(key.width) * size_t(key.height) * 4;
    return bytes;
}

// Pictures of the kept frame stay cached however long they go undrawn: a change next to a
// still background must not pay for scaling it again.
void Renderer::KeepListed() {
    for (const Item& item : previous_) {
        // Must match the key DrawItem passes to SpriteAt, including the white tint and square size
        // for particles. With any difference the picture would age out while still on screen.
        SpriteKey key{item.sprite.get(), item.texWidth, item.texHeight, uint32_t(item.r) << 16 | item.g << 8 | item.b};
        if (item.kind == Kind::Particles)
            key = {item.sprite.get(), item.particleTexture, item.particleTexture, 0xFFFFFF};
        else if (item.kind != Kind::Sprite) continue;
        // Only looks the picture up, so marking it as used never creates one.
        if (auto it = sprites_.find(key); it != sprites_.end()) it->second.lastUse = clock_;
    }
}

// Runs once at the end of a drawing and advances the clock, so ages are counted in drawings, not
// in time.
void Renderer::Trim() {
    ++clock_;
    size_t bytes = 0;
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        // Drops pictures left unused for more than about 120 drawings, whatever the memory in use.
        if (it->second.lastUse < clock_ - 120) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = sprites_.erase(it);
        } else {
            bytes += size_t(it->first.width) * size_t(it->first.height) * 4;
            ++it;
        }
    }
    // A colour or size animation makes a new picture every frame: past the budget the oldest
    // go first, never those of the frame just drawn.
    if (bytes > kSpriteBudget) {
        // The clock has already moved on, so pictures of the drawing just finished have `lastUse`
        // equal to clock_ - 1 and stay out of this list.
        std::vector<std::pair<int, SpriteKey>> byAge;
        for (auto& [key, entry] : sprites_)
            if (entry.lastUse < clock_ - 1) byAge.emplace_back(entry.lastUse, key);
        std::sort(byAge.begin(), byAge.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto& [age, key] : byAge) {
            if (bytes <= kSpriteBudget) break;
            auto it = sprites_.find(key);
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            bytes -= size_t(key.width) * size_t(key.height) * 4;
            sprites_.erase(it);
        }
    }
    // Decoded sources are touched only when a new size or tint is made from them, and reading them
    // again is costly, so they are kept five times as long as scaled pictures.
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (it->second.lastUse < clock_ - 600) {
            if (it->second.surface) SDL_FreeSurface(it->second.surface);
            it = sources_.erase(it);
        } else {
            ++it;
        }
    }
    text_.Trim();
}
