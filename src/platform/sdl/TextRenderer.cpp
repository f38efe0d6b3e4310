/*
 * Turns a text into a texture, with wrapping, best fit, alignment and fallback fonts. Render looks
 * up a key made from everything that shapes the picture and calls Build on a miss. Build decodes
 * the UTF-8, picks a face for each character, wraps the lines, then composites the glyph runs of
 * each line onto one surface. Font handles are shared by all TextRenderers in the process, while
 * each instance owns the textures in its cache. Trim ages both and must run between layouts, since
 * it may close fonts and destroy textures that were handed out earlier.
 */
#include "platform/sdl/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "platform/engine/Debug.h"
#include "platform/engine/Resources.h"

namespace fs = std::filesystem;

// Sections: fonts · UTF-8 · layout · rendering · cache

namespace {

// ---- fonts ----------------------------------------------------------------------------
// A face is a font file with the SDL_ttf style that imitates what the file lacks.
struct Face {
    // Part of the key for open fonts, together with the style and pixel size.
    std::string file;
    int ttfStyle = TTF_STYLE_NORMAL;
};

struct OpenFonts {
    // The key is file, pixel size and SDL_ttf style. The map owns the handles; callers borrow them
    // and must not close them.
    std::map<std::tuple<std::string, int, int>, std::pair<TTF_Font*, int>> fonts;  // -> font, last use
    int clock = 0;
    ~OpenFonts() {
        // SDL_ttf may already be shut down at exit; the process frees the rest.
        if (!TTF_WasInit()) return;
        for (auto& [k, v] : fonts) TTF_CloseFont(v.first);
    }
};
OpenFonts& Fonts() {
    static OpenFonts fonts;
    return fonts;
}

TTF_Font* OpenFont(const Face& face, int px) {
    auto& all = Fonts();
    // The style belongs in the key because it is set on the handle itself: sharing one handle
    // between bold and normal would change both.
    auto key = std::make_tuple(face.file, px, face.ttfStyle);
    if (auto it = all.fonts.find(key); it != all.fonts.end()) {
        it->second.second = all.clock;
        return it->second.first;
    }
    TTF_Font* f = TTF_OpenFont(face.file.c_str(), px);
    // A failure is not remembered, so a later request tries the file again. Callers have to cope
    // with a null font.
    if (!f) {
        Debug::LogWarning("font " + face.file + ": " + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontStyle(f, face.ttfStyle);
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    all.fonts[key] = {f, all.clock};
    return f;
}

// Closes fonts unused for a while; only between layouts, so no open handle is in use.
void TrimFonts() {
    auto& all = Fonts();
    // The clock counts calls, not time, and moves on even when nothing is closed, so ages are
    // right once the map reaches 48 fonts. From then on a font goes when its last use lies more
    // than 60 calls back.
    ++all.clock;
    if (all.fonts.size() < 48) return;
    for (auto it = all.fonts.begin(); it != all.fonts.end();) {
        if (it->second.second < all.clock - 60) {
            TTF_CloseFont(it->second.first);
            it = all.fonts.erase(it);
        } else {
            ++it;
        }
    }
}

bool Exists(const std::string& file) {
    // With an error code the check returns false on a file system error instead of throwing.
    std::error_code ec;
    return !file.empty() && fs::is_regular_file(file, ec);
}

// "Lato-Regular.ttf" -> "Lato-Bold.ttf", "DejaVuSans.ttf" -> "DejaVuSans-Bold.ttf".
std::string BoldSibling(const std::string& file) {
    fs::path p(file);
    std::string stem = p.stem().string();
    // Only the part after the last dash is replaced, so "A-B-Light" gives "A-B-Bold". A file that
    // is already the bold cut gives its own path, which FaceFor tests for.
    auto dash = stem.rfind('-');
    std::string base = dash == std::string::npos ? stem : stem.substr(0, dash);
    return (p.parent_path() / (base + "-Bold" + p.extension().string())).string();
}

Face FaceFor(const std::string& file, FontStyle style) {
    Face face{file, TTF_STYLE_NORMAL};
    bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
    // A real bold file is preferred to SDL_ttf's thickened outline. A file whose name already
    // contains "Bold", such as a SemiBold cut without a bold sibling, is left as it is so it is
    // not thickened twice.
    if (bold) {
        std::string sibling = BoldSibling(file);
        if (sibling != file && Exists(sibling)) face.file = sibling;
        else if (fs::path(file).stem().string().find("Bold") == std::string::npos) face.ttfStyle |= TTF_STYLE_BOLD;
    }
    // Italic is made by SDL_ttf's slant; no italic file is searched for.
    if (italic) face.ttfStyle |= TTF_STYLE_ITALIC;
    return face;
}

std::string ResourceFont(const std::string& name) {
    // An empty result means the file is not there; callers test for that rather than for an error.
    std::string file = Resources::Root() + "/Fonts/" + name + ".ttf";
    return Exists(file) ? file : std::string();
}

// Fallbacks: Lato covers Latin, Greek and Cyrillic; DejaVu Sans nearly everything else.
std::vector<std::string> FallbackFiles() {
    std::vector<std::string> files;
    if (auto lato = ResourceFont("Lato-Regular"); !lato.empty()) files.push_back(lato);
    if (auto dejavu = ResourceFont("DejaVuSans"); !dejavu.empty()) files.push_back(dejavu);
    return files;
}

std::vector<Face> Faces(const std::shared_ptr<Font>& font, FontStyle style, bool withFallback) {
    // The order is the priority. Entry 0 is the primary face, whose metrics set the line height
    // and baseline of the whole block. The list is empty only when neither the font's own file nor
    // a fallback exists.
    std::vector<Face> faces;
    std::vector<std::string> fallbacks = FallbackFiles();
    std::string own = font && Exists(font->file) ? font->file : std::string();
    if (own.empty() && !fallbacks.empty()) own = fallbacks.front();  // no font set: the default
    if (!own.empty()) faces.push_back(FaceFor(own, style));
    // A heavy font's missing letters come from the fallbacks' bold cut, so a word does not
    // turn thin halfway.
    std::string stem = fs::path(own).stem().string();
    bool heavy = stem.find("SemiBold") != std::string::npos || stem.find("Bold") != std::string::npos ||
                 stem.find("Black") != std::string::npos;
    FontStyle fallbackStyle = style;
    // With "Lato-Black" at Normal the fallbacks are asked for Bold, so "DejaVuSans.ttf" becomes
    // "DejaVuSans-Bold.ttf" if that file exists and is thickened by SDL_ttf if not. Styles that
    // are bold already pass unchanged.
    if (heavy && style == FontStyle::Normal) fallbackStyle = FontStyle::Bold;
    if (heavy && style == FontStyle::Italic) fallbackStyle = FontStyle::BoldAndItalic;
    if (withFallback)
        for (auto& f : fallbacks)
            if (f != own) faces.push_back(FaceFor(f, fallbackStyle));
    return faces;
}

// ---- UTF-8 ----------------------------------------------------------------------------
std::vector<char32_t> Decode(const std::string& s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length and its low bits start the code point. For C3 A9, C3 >> 5
        // is 6, so the length is 2 and cp starts as 3; A9 adds 0x29, giving (3 << 6) | 0x29 =
        // 0xE9, "é".
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // string is not read past it.
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (n & 0x3F);
        }
        // A broken sequence costs one byte and yields one U+FFFD, then decoding tries again at the
        // next byte, so the loop always advances and intact text after the damage survives.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Inverse of Decode for one character. Runs uses it to hand SDL_ttf UTF-8 again after the text was
// split by face.
void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Spaces are where Wrap may end a line. A newline is not among them, because Wrap splits
// paragraphs first.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }
// Blanks need no glyph: spaces, control characters including the newline, the zero-width space and
// the byte order mark. They are neither looked up in fonts nor reported missing.
bool IsBlank(char32_t c) { return c < 0x20 || IsSpace(c) || c == 0x200B || c == 0xFEFF; }

// The face index for every character: a word stays in one font when one font has all of it
// (a Greek word in a Latin font keeps its stray Greek letters in the fallback too); otherwise
// each character takes the first font that has it. Blanks stay with the run they are in.
std::vector<int> PickFaces(const std::vector<char32_t>& cps, const std::vector<TTF_Font*>& probes) {
    // A font that failed to open counts as having no glyphs, which keeps the indices of probes and
    // faces aligned.
    auto has = [&](size_t f, char32_t c) { return probes[f] && TTF_GlyphIsProvided32(probes[f], Uint32(c)); };
    std::vector<int> pick(cps.size(), 0);
    int current = 0;
    for (size_t i = 0; i < cps.size();) {
        if (IsBlank(cps[i])) {
            pick[i++] = current;
            continue;
        }
        size_t end = i;
        while (end < cps.size() && !IsBlank(cps[end])) ++end;
        int whole = -1;
        // The first font in priority order that covers the whole word wins, even if an earlier one
        // has most of its letters.
        for (size_t f = 0; f < probes.size() && whole < 0; ++f) {
            bool all = true;
            for (size_t k = i; k < end && all; ++k) all = has(f, cps[k]);
            if (all) whole = int(f);
        }
        for (size_t k = i; k < end; ++k) {
            if (whole >= 0) {
                current = whole;
            } else {
                // A character that no font has keeps the face of the one before it, so it does not
                // split the run.
                for (size_t f = 0; f < probes.size(); ++f)
                    if (has(f, cps[k])) {
                        current = int(f);
                        break;
                    }
            }
            pick[k] = current;
        }
        i = end;
    }
    return pick;
}

// ---- layout ---------------------------------------------------------------------------
struct Run {
    // Index into the layout's fonts, in the same order as the list from Faces.
    int face;
    std::string utf8;
    int width = 0;
};
struct Line {
    size_t begin, end;  // character range, trailing blanks excluded
    int width = 0;
};

class Layout {
public:
    // The characters and face indices are held by reference, so both vectors must outlive the
    // layout; only the font list is its own copy.
    Layout(const std::vector<char32_t>& cps, const std::vector<int>& faces, std::vector<TTF_Font*> fonts)
        : cps_(cps), faces_(faces), fonts_(std::move(fonts)) {}

    std::vector<Run> Runs(size_t a, size_t b) const {
        std::vector<Run> runs;
        for (size_t i = a; i < b; ++i) {
            if (cps_[i] == '\n') continue;
            // A face that did not open at this size falls back to the primary one, which Build has
            // checked for null before laying out.
            int f = fonts_[size_t(faces_[i])] ? faces_[i] : 0;
            if (runs.empty() || runs.back().face != f) runs.push_back({f, {}});
            Encode(cps_[i] == '\t' ? U' ' : cps_[i], runs.back().utf8);
        }
        for (auto& r : runs) {
            // The run is measured as one string, not glyph by glyph, so the spacing between
            // letters counts. If measuring fails the width stays 0.
            int w = 0, h = 0;
            if (fonts_[size_t(r.face)] && TTF_SizeUTF8(fonts_[size_t(r.face)], r.utf8.c_str(), &w, &h) == 0)
                r.width = w;
        }
        return runs;
    }

    // Measures through the same runs that are drawn later, so wrapping decisions agree with the
    // picture.
    int Width(size_t a, size_t b) const {
        int w = 0;
        for (auto& r : Runs(a, b)) w += r.width;
        return w;
    }

    // Greedy word wrap at maxWidth; `brokeWord` tells that a word had to be cut.
    std::vector<Line> Wrap(int maxWidth, bool& brokeWord) const {
        std::vector<Line> lines;
        brokeWord = false;
        size_t n = cps_.size();
        size_t i = 0;
        while (true) {
            // one paragraph: [i, paraEnd)
            size_t paraEnd = i;
            while (paraEnd < n && cps_[paraEnd] != '\n') ++paraEnd;
            size_t lineStart = i, lineEnd = i;  // lineEnd: end of the last word taken
            size_t p = i;
            while (p < paraEnd) {
                size_t ws = p;
                while (ws < paraEnd && IsSpace(cps_[ws])) ++ws;
                // Only blanks are left in the paragraph; lineEnd stays at the last word, which
                // keeps them out of the line.
                if (ws == paraEnd) break;
                size_t we = ws;
                while (we < paraEnd && !IsSpace(cps_[we])) ++we;
                // Measured from the start of the line, so the blanks between words count towards
                // the limit.
                if (Width(lineStart, we) <= maxWidth) {
                    lineEnd = we;
                    p = we;
                    continue;
                }
                if (lineEnd > lineStart) {  // the word starts the next line
                    lines.push_back({lineStart, lineEnd, Width(lineStart, lineEnd)});
                    // Starting at ws drops the blanks at the break, so the next line begins with
                    // its word. The word is then tried again on the empty line.
                    lineStart = lineEnd = ws;
                    p = ws;
                    continue;
                }
                // A word wider than the line alone: cut it where it stops fitting.
                brokeWord = true;
                // At least one character is taken even if it is too wide, or a very narrow
                // rectangle would loop forever. The rest of the word goes round again as a word of
                // its own.
                size_t cut = ws + 1;
                while (cut < we && Width(ws, cut + 1) <= maxWidth) ++cut;
                lines.push_back({ws, cut, Width(ws, cut)});
                lineStart = lineEnd = cut;
                p = cut;
            }
            // Every paragraph adds a line, even an empty one. So empty text gives one line of
            // width 0, "a\n" gives two, and callers may use back() without a check.
            lines.push_back({lineStart, lineEnd, Width(lineStart, lineEnd)});
            if (paraEnd >= n) break;
            i = paraEnd + 1;
        }
        return lines;
    }

    TTF_Font* font(int f) const { return fonts_[size_t(f)]; }

private:
    const std::vector<char32_t>& cps_;
    const std::vector<int>& faces_;
    std::vector<TTF_Font*> fonts_;
};

struct Block {
    // At least one line, as Wrap guarantees.
    std::vector<Line> lines;
    int width = 0, height = 0, lineSkip = 0, fontHeight = 0;
    bool brokeWord = false;
};

Block LayOut(const Layout& layout, int maxWidth, float lineSpacing) {
    Block b;
    // Must not be null; Build checks fonts[0] before each call.
    TTF_Font* primary = layout.font(0);
    b.fontHeight = TTF_FontHeight(primary);
    // At least 1, because Build divides by it when it cuts lines, and a line spacing of 0 would
    // otherwise give 0.
    b.lineSkip = std::max(1, int(std::lround(TTF_FontLineSkip(primary) * lineSpacing)));
    b.lines = layout.Wrap(std::max(1, maxWidth), b.brokeWord);
    for (auto& l : b.lines) b.width = std::max(b.width, l.width);
    // The last line needs its full font height, the others only the skip: three lines with skip 35
    // and height 30 take 2 * 35 + 30 = 100.
    b.height = int(b.lines.size() - 1) * b.lineSkip + b.fontHeight;
    return b;
}

// ---- rendering ------------------------------------------------------------------------
// Lays a glyph run (one colour, alpha coverage) over the block: the colour is the same
// everywhere, so only the alpha needs compositing.
void Composite(SDL_Surface* run, SDL_Surface* dst, int dx, int dy) {
    // Both surfaces must be ARGB8888, since pixels are read as 32-bit values with alpha in the top
    // byte. Pixels outside the target are skipped, so any offset is allowed.
    if (SDL_MUSTLOCK(run)) SDL_LockSurface(run);
    for (int y = 0; y < run->h; ++y) {
        int ty = dy + y;
        if (ty < 0 || ty >= dst->h) continue;
        auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(run->pixels) + ptrdiff_t(y) * run->pitch);
        auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + ptrdiff_t(ty) * dst->pitch);
        for (int x = 0; x < run->w; ++x) {
            int tx = dx + x;
            if (tx < 0 || tx >= dst->w) continue;
            Uint32 s = src[x];
            Uint32 sa = s >> 24;
            if (!sa) continue;
            Uint32 da = out[tx] >> 24;
            // Overlapping glyphs add coverage without passing 255: 128 over 128 gives 128 + 128 *
            // 127 / 255 = 191.
            Uint32 a = sa + da * (255 - sa) / 255;
            out[tx] = (a << 24) | (s & 0x00FFFFFF);
        }
    }
    if (SDL_MUSTLOCK(run)) SDL_UnlockSurface(run);
}

// How far a run's glyphs reach above and below the baseline, in pixels.
struct Reach {
    int above = 0, below = 0;
};
// Takes the extremes over all glyphs. miny is negative below the baseline, hence the sign change;
// glyphs without metrics are skipped.
Reach ReachOf(TTF_Font* font, const std::string& utf8) {
    Reach r;
    for (char32_t c : Decode(utf8)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, Uint32(c), &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
        r.above = std::max(r.above, maxy);
        r.below = std::max(r.below, -miny);
    }
    return r;
}

uint64_t Mix(uint64_t h, uint64_t v) {
    // The result depends on the order of the values, so a width and height that swap places do not
    // simply cancel out.
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

// ---- TextRenderer ---------------------------------------------------------------------
TextRenderer::TextRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    std::string error;
    // A failure is only logged; the object stays usable but its pictures have no texture.
    if (!Init(error)) Debug::LogError("text: " + error);
}

TextRenderer::~TextRenderer() {
    // Textures belong to the SDL_Renderer, so this has to run before that renderer is destroyed.
    // Open fonts stay, as other instances share them.
    for (auto& [k, e] : cache_)
        if (e.result.texture) SDL_DestroyTexture(e.result.texture);
}

bool TextRenderer::Init(std::string& error) {
    // Lets every entry point call Init without starting SDL_ttf twice.
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return false;
    }
    return true;
}

std::string TextRenderer::FontFileFor(const std::shared_ptr<Font>& font, FontStyle style) {
    // Fallbacks are not listed here, yet a missing or unset font still yields the default face.
    auto faces = Faces(font, style, false);
    return faces.empty() ? std::string() : faces.front().file;
}

std::vector<std::string> TextRenderer::FontChain(const std::shared_ptr<Font>& font, FontStyle style) {
    std::vector<std::string> files;
    for (auto& f : Faces(font, style, true)) files.push_back(f.file);
    return files;
}

std::vector<char32_t> TextRenderer::MissingGlyphs(const std::string& utf8, const std::shared_ptr<Font>& font,
                                                  FontStyle style, bool useFallback) {
    std::string error;
    std::vector<char32_t> missing;
    // Without SDL_ttf no glyph can be checked, so every character is reported, blanks and repeats
    // included. Otherwise each missing one is listed once, in order of first appearance.
    if (!Init(error)) return Decode(utf8);
    std::vector<TTF_Font*> probes;
    for (auto& f : Faces(font, style, useFallback)) probes.push_back(OpenFont(f, 16));
    for (char32_t c : Decode(utf8)) {
        if (IsBlank(c)) continue;
        bool found = false;
        for (auto* p : probes) found = found || (p && TTF_GlyphIsProvided32(p, Uint32(c)));
        if (!found && std::find(missing.begin(), missing.end(), c) == missing.end()) missing.push_back(c);
    }
    return missing;
}

std::vector<std::string> TextRenderer::GlyphFonts(const std::string& utf8, const std::shared_ptr<Font>& font,
                                                  FontStyle style) {
    std::string error;
    std::vector<std::string> out;
    if (!Init(error)) return out;
    std::vector<Face> faces = Faces(font, style, true);
    std::vector<TTF_Font*> probes;
    probes.reserve(faces.size());
    // Which glyphs a font has does not depend on its size, so one small size serves for probing.
    for (auto& f : faces) probes.push_back(OpenFont(f, 16));
    for (int f : PickFaces(Decode(utf8), probes)) out.push_back(faces[size_t(f)].file);
    return out;
}

const RenderedText& TextRenderer::Render(const Text& text, int rectWidth, int rectHeight, float scale) {
    // The key must cover all that Build reads; a new property used there but left out here would
    // keep showing the old picture. The colour's alpha is absent because Build draws opaque
    // glyphs, so a fading text keeps one texture.
    uint64_t key = std::hash<std::string>{}(text.text);
    key = Mix(key, std::hash<std::string>{}(text.font ? text.font->file : std::string()));
    for (uint64_t v :
         {uint64_t(text.fontStyle), uint64_t(text.fontSize), uint64_t(text.resizeTextForBestFit),
          uint64_t(text.resizeTextMinSize), uint64_t(text.resizeTextMaxSize), uint64_t(text.alignment),
          Bits(text.lineSpacing), uint64_t(uint32_t(rectWidth)), uint64_t(uint32_t(rectHeight)), Bits(scale),
          uint64_t(std::lround(text.color.r * 255)), uint64_t(std::lround(text.color.g * 255)),
          uint64_t(std::lround(text.color.b * 255)), uint64_t(fallback_)})
        key = Mix(key, v);
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(key, Entry{Build(text, rectWidth, rectHeight, scale, key), 0}).first;
    // Marks the entry as used so that Trim keeps it. The returned reference points into the cache
    // and is good at most until Trim drops the entry.
    it->second.lastUse = clock_;
    return it->second.result;
}

RenderedText TextRenderer::Build(const Text& text, int rectWidth, int rectHeight, float scale, uint64_t key) {
    // Each early return below gives a result without a texture. Render caches that too, so text
    // that cannot be drawn is not rebuilt on every call.
    RenderedText out;
    out.key = key;
    std::vector<Face> faces = Faces(text.font, text.fontStyle, fallback_);
    if (faces.empty()) return out;
    std::vector<char32_t> cps = Decode(text.text);

    auto fontsAt = [&](int px) {
        std::vector<TTF_Font*> fonts;
        fonts.reserve(faces.size());
        for (auto& f : faces) fonts.push_back(OpenFont(f, px));
        return fonts;
    };
    // Font sizes are in canvas units and scale turns them into pixels: 14 at scale 1.5 is 21. The
    // rectangle is already in pixels.
    auto pxOf = [&](int size) { return std::max(1, int(std::lround(float(size) * scale))); };

    int size = text.fontSize;
    std::vector<int> pick;
    if (text.resizeTextForBestFit) {
        // Largest size whose wrapped block fits the rectangle without cutting a word.
        int lo = std::max(1, text.resizeTextMinSize), hi = std::max(lo, text.resizeTextMaxSize);
        // If no size fits, the minimum is used and the lines that overflow are cut further down.
        size = lo;
        while (lo <= hi) {
            // Binary search, which relies on larger sizes not fitting once a smaller one fails.
            // From 10 to 40 with 30 the largest that fits, it tries 25, 33, 29, 31 and 30, and
            // ends with size 30.
            int mid = (lo + hi) / 2;
            auto fonts = fontsAt(pxOf(mid));
            if (!fonts[0]) break;
            // Picked once and reused for all sizes, since glyph coverage stays the same.
            if (pick.empty()) pick = PickFaces(cps, fonts);
            Block b = LayOut(Layout(cps, pick, fonts), rectWidth, text.lineSpacing);
            if (!b.brokeWord && b.height <= rectHeight && b.width <= rectWidth) {
                size = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    int px = pxOf(size);
    auto fonts = fontsAt(px);
    if (!fonts[0]) return out;
    if (pick.empty()) pick = PickFaces(cps, fonts);
    Layout layout(cps, pick, fonts);
    Block block = LayOut(layout, rectWidth, text.lineSpacing);
    // Lines below the rectangle are left out, as a text's vertical overflow truncates; the
    // first line always shows.
    if (block.height > rectHeight && block.lines.size() > 1) {
        // Counts the lines that fit whole. With height 100, font height 30 and skip 35 it is 70 /
        // 35 + 1 = 3. The lower bound of 1 keeps the first line in a rectangle shorter than the
        // font.
        size_t fit = size_t(std::max(1, (rectHeight - block.fontHeight) / block.lineSkip + 1));
        if (fit < block.lines.size()) {
            block.lines.resize(fit);
            // The widest line may be among those cut, and alignment needs the width of what is
            // left.
            block.width = 0;
            for (auto& l : block.lines) block.width = std::max(block.width, l.width);
            block.height = int(fit - 1) * block.lineSkip + block.fontHeight;
        }
    }
    out.pixelSize = px;

    // The alignment counts row by row through a 3 by 3 grid: value 5 gives h = 2 and v = 1, right
    // and vertically centred.
    int h = int(text.alignment) % 3, v = int(text.alignment) / 3;  // 0 left/upper, 1 centre, 2 right/lower
    auto alignIn = [](int space, int used, int how) {
        return how == 0 ? 0 : how == 1 ? (space - used) / 2 : space - used;
    };
    int blockX = alignIn(rectWidth, block.width, h);
    int blockY = alignIn(rectHeight, block.height, v);
    const Line& last = block.lines.back();
    // The caret stands after the last line that is shown. It is set before the width check below,
    // so an empty text still has a caret position and height.
    out.caretX = blockX + alignIn(block.width, last.width, h) + last.width;
    out.caretY = blockY + int(block.lines.size() - 1) * block.lineSkip;
    out.caretHeight = block.fontHeight;
    out.x = blockX;
    out.y = blockY;
    if (block.width <= 0) return out;

    // Marks may stand above the font's ascent (the circumflex of "Â") or below its descent (the
    // dot of "ậ"): the picture grows to hold them, so none is cut off at any size.
    int ascent = TTF_FontAscent(fonts[0]);
    std::vector<std::vector<Run>> lineRuns;
    int padTop = 0, padBottom = 0;
    for (size_t li = 0; li < block.lines.size(); ++li) {
        lineRuns.push_back(layout.Runs(block.lines[li].begin, block.lines[li].end));
        // Measured from the top of the block. With ascent 20, a glyph reaching 24 above the
        // baseline of the first line needs padTop 4; lower lines usually have room above them.
        int baseline = int(li) * block.lineSkip + ascent;
        for (auto& run : lineRuns.back()) {
            Reach reach = ReachOf(layout.font(run.face), run.utf8);
            padTop = std::max(padTop, reach.above - baseline);
            padBottom = std::max(padBottom, baseline + reach.below - block.height);
        }
    }
    // Moving the picture up by the padding keeps the baselines where the layout put them. Padding
    // below only makes it taller.
    out.y -= padTop;

    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, block.width, padTop + block.height + padBottom, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return out;
    // Starts fully transparent, as Composite adds coverage to the alpha already there.
    SDL_memset(surface->pixels, 0, size_t(surface->pitch) * size_t(surface->h));
    SDL_Color colour{Uint8(std::lround(std::clamp(text.color.r, 0.f, 1.f) * 255)),
                     Uint8(std::lround(std::clamp(text.color.g, 0.f, 1.f) * 255)),
                     Uint8(std::lround(std::clamp(text.color.b, 0.f, 1.f) * 255)), 255};
    for (size_t li = 0; li < block.lines.size(); ++li) {
        const Line& line = block.lines[li];
        // Lines are aligned within the block, and out.x places the block in the rectangle;
        // together they give the line's final position.
        int x = alignIn(block.width, line.width, h);
        int top = padTop + int(li) * block.lineSkip;
        for (auto& run : lineRuns[li]) {
            TTF_Font* f = layout.font(run.face);
            // SDL_ttf lowers a run whose glyphs rise above its ascent by that much; undo it.
            int lift = std::max(0, ReachOf(f, run.utf8).above - TTF_FontAscent(f));
            // SDL_ttf draws a run from its own font's ascent, so the ascents are subtracted to
            // make the baselines meet: with 20 for the primary font and 24 for this one, the run
            // starts 4 rows higher.
            if (SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, run.utf8.c_str(), colour)) {
                SDL_Surface* argb = glyphs->format->format == SDL_PIXELFORMAT_ARGB8888
                                        ? glyphs
                                        : SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
                // Runs of other fonts sit on the same baseline.
                if (argb) Composite(argb, surface, x, top + ascent - TTF_FontAscent(f) - lift);
                // A conversion makes a second surface, which is freed apart from the original;
                // without one both names mean the same surface.
                if (argb && argb != glyphs) SDL_FreeSurface(argb);
                SDL_FreeSurface(glyphs);
            }
            // Advances by the measured width even if the run could not be rendered, so later runs
            // keep their places.
            x += run.width;
        }
    }
    // Can be null while the size below is still set, so users have to test the texture. The cache
    // entry owns it from here on.
    out.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    if (out.texture) SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
    out.width = surface->w;
    out.height = surface->h;
    SDL_FreeSurface(surface);
    return out;
}

// ---- cache ----------------------------------------------------------------------------
void TextRenderer::Trim(int frames) {
    // Ages count calls of Trim. With frames = 2, an entry last used at clock 10 survives 11 and 12
    // and is dropped at 13, as 10 < 13 - 2.
    ++clock_;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.lastUse < clock_ - frames) {
            if (it->second.result.texture) SDL_DestroyTexture(it->second.result.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
    TrimFonts();
}
