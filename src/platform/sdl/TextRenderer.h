#pragma once
// Texts drawn with SDL_ttf: UTF-8, word wrapping inside the rectangle, the nine alignments,
// best fit, bold and italic, and a per-glyph fallback font so that no edition shows a
// missing-glyph box. Rendered texts are cached as textures of the renderer they were made for.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/UI.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;  // NOLINT(bugprone-reserved-identifier): SDL_ttf's own name

// One laid-out text: the texture (null for an empty text), where it goes inside the text's
// rectangle, and where a caret after the last character would stand.
struct RenderedText {
    SDL_Texture* texture = nullptr;
    int x = 0, y = 0;  // offset of the texture inside the rectangle, in pixels
    int width = 0, height = 0;
    int caretX = 0, caretY = 0, caretHeight = 0;  // inside the rectangle
    int pixelSize = 0;                            // the size chosen (after best fit)
    uint64_t key = 0;                             // equal keys draw equal pixels
};

class TextRenderer {
public:
    explicit TextRenderer(SDL_Renderer* renderer);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Starts SDL_ttf once for the process; false with the reason when it cannot.
    static bool Init(std::string& error);

    // Lays out and renders `text` for a rectangle of rectWidth × rectHeight pixels, canvas
    // units scaled by `scale`. The result stays valid until Trim drops it.
    const RenderedText& Render(const Text& text, int rectWidth, int rectHeight, float scale);

    // Drops textures not used for `frames` calls of Trim (animated texts make many).
    void Trim(int frames = 120);
    size_t cachedCount() const { return cache_.size(); }

    // Off: every glyph is drawn with the text's own font, boxes and all.
    void SetFallbackEnabled(bool on) { fallback_ = on; }

    // The font file a text of that font and style uses (bold file when there is one).
    static std::string FontFileFor(const std::shared_ptr<Font>& font, FontStyle style);
    // The fonts tried for a glyph, in order: the text's own, then the fallbacks.
    static std::vector<std::string> FontChain(const std::shared_ptr<Font>& font, FontStyle style);
    // The font file each character of `utf8` is drawn with.
    static std::vector<std::string> GlyphFonts(const std::string& utf8, const std::shared_ptr<Font>& font,
                                               FontStyle style);
    // Characters of `utf8` that no font of the chain provides (spaces and controls aside).
    static std::vector<char32_t> MissingGlyphs(const std::string& utf8, const std::shared_ptr<Font>& font,
                                               FontStyle style, bool useFallback = true);

private:
    struct Entry {
        RenderedText result;
        int lastUse = 0;
    };
    RenderedText Build(const Text& text, int rectWidth, int rectHeight, float scale, uint64_t key);

    SDL_Renderer* renderer_;
    std::unordered_map<uint64_t, Entry> cache_;
    int clock_ = 0;
    bool fallback_ = true;
};
