/*
 * Checks text drawing from the choice of font to the finished pixels. The first tests ask the
 * renderer's static functions which font file serves a text or a single glyph, and need no drawing
 * surface. The rest lay out a Text in a rectangle given in pixels, with a scale for its font size,
 * and look at the size and position returned or draw the texture and count its ink. Texts are
 * built directly by a small helper, with no scene loaded.
 */
#include "platform/sdl/TextRenderer.h"

#include <SDL_ttf.h>

#include "platform/sdl/RenderFixture.h"

namespace {
Text MakeText(const std::string& s, const std::string& font = "Fonts/Montserrat-SemiBold") {
    Text t;
    t.text = s;
    t.font = Resources::LoadFont(font);
    t.fontSize = 40;
    return t;
}
}  // namespace

// Montserrat has no Greek: those glyphs come from a fallback, in every style.
TEST(RenderText, EditionTextsFindEveryGlyphInTheFallbackChain) {
    struct Case {
        const char* text;
        const char* font;
        FontStyle style;
        bool ownFontLacksSome;
    } cases[] = {
        {"Ποια είναι η πρωτεύουσα της Ελλάδας;", "Fonts/Montserrat-SemiBold", FontStyle::Normal, true},
        {"Ποιος έγραψε την Οδύσσεια;", "Fonts/Montserrat-Medium", FontStyle::Bold, true},
        {"Thủ đô của Việt Nam là thành phố nào?", "Fonts/Montserrat-SemiBold", FontStyle::Normal, false},
        {"Đâu là con sông dài nhất thế giới?", "Fonts/Lato-Regular", FontStyle::Bold, false},
        {"Какая река самая длинная?", "Fonts/Lato-Regular", FontStyle::Normal, false},
        {"שלום עולם", "Fonts/Lato-Regular", FontStyle::Normal, true},  // only the last fallback has Hebrew
        {"Hangi şehir Türkiye'nin başkentidir? 1 000 000 ₺", "Fonts/Montserrat-SemiBold", FontStyle::Normal, false},
    };
    for (const Case& c : cases) {
        auto font = Resources::LoadFont(c.font);
        ASSERT_NE(font, nullptr) << c.font;
        // Two questions for each text: with the fallbacks nothing may be missing, and without them
        // (the last argument) something is missing exactly where the table says so. The second
        // keeps the first from passing only because the font already had every glyph.
        EXPECT_TRUE(TextRenderer::MissingGlyphs(c.text, font, c.style).empty()) << c.text;
        EXPECT_EQ(!TextRenderer::MissingGlyphs(c.text, font, c.style, false).empty(), c.ownFontLacksSome) << c.text;
    }
}

// Montserrat has π but no other Greek: the whole word comes from the fallback, in a weight
// close to the text's own.
TEST(RenderText, AWordIsDrawnInOneFontAndLatinStaysInItsOwn) {
    auto font = Resources::LoadFont("Fonts/Montserrat-SemiBold");
    auto fonts = TextRenderer::GlyphFonts("Quiz πρωτεύουσα", font, FontStyle::Normal);
    // One entry for each character, not for each byte: four Latin letters, a space and ten Greek
    // letters make 15.
    ASSERT_EQ(fonts.size(), 15u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(fonts[i], font->file);
    // Starts after the space at index 4, whose font is not checked. Index 5 is the π that the
    // text's own font could have drawn; it must follow the rest of its word.
    for (size_t i = 5; i < fonts.size(); ++i) EXPECT_NE(fonts[i].find("Lato-Bold"), std::string::npos) << i;
    // The lighter Medium falls back to the regular weight, where SemiBold above went to the bold
    // one.
    auto regular = TextRenderer::GlyphFonts("Αθήνα", Resources::LoadFont("Fonts/Montserrat-Medium"), FontStyle::Normal);
    EXPECT_NE(regular[0].find("Lato-Regular"), std::string::npos);
}

TEST(RenderText, BoldUsesTheBoldFileBesideTheFont) {
    auto lato = Resources::LoadFont("Fonts/Lato-Regular");
    auto medium = Resources::LoadFont("Fonts/Montserrat-Medium");
    EXPECT_NE(TextRenderer::FontFileFor(lato, FontStyle::Bold).find("Lato-Bold.ttf"), std::string::npos);
    EXPECT_NE(TextRenderer::FontFileFor(medium, FontStyle::Bold).find("Montserrat-Bold.ttf"), std::string::npos);
    EXPECT_EQ(TextRenderer::FontFileFor(lato, FontStyle::Normal), lato->file);
}

TEST_F(RenderFixture, GreekInAFontWithoutGreekIsDrawnFromTheFallback) {
    Text t = MakeText("Αθήνα");
    auto draw = [&](bool fallback) {
        // A renderer of its own for each drawing, so no result made under the other setting can be
        // reused. The texture is copied to the screen and the pixels are read before the renderer
        // goes out of scope.
        TextRenderer tr(sdl);
        tr.SetFallbackEnabled(fallback);
        const RenderedText& r = tr.Render(t, 400, 100, 1.0f);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        if (r.texture) {
            SDL_Rect d{r.x, r.y, r.width, r.height};
            SDL_RenderCopy(sdl, r.texture, nullptr, &d);
        }
        return Pixels();
    };
    auto with = draw(true), without = draw(false);
    size_t lit = 0, differing = 0;
    for (size_t i = 0; i < with.size(); ++i) {
        lit += (with[i] & 0xFFFFFF) != 0;
        differing += with[i] != without[i];
    }
    // Both counts are needed: the first shows that the fallback draws something, the second that
    // it is not what the font draws without it.
    EXPECT_GT(lit, 300u);
    EXPECT_GT(differing, 300u);
}

TEST_F(RenderFixture, LongTextsWrapInsideTheirRectangle) {
    Text t = MakeText("Which of these rivers flows through the most countries on its way to the sea?");
    const RenderedText& r = renderer->text().Render(t, 500, 400, 1.0f);
    ASSERT_NE(r.texture, nullptr);
    EXPECT_LE(r.width, 500);
    // More than 120 pixels at a font size of 40, which a single line would not reach.
    EXPECT_GT(r.height, 3 * 40);  // several lines
    EXPECT_LE(r.height, 400);
    EXPECT_GE(r.x, 0);
}

TEST_F(RenderFixture, LinesBelowTheRectangleAreLeftOut) {
    Text t = MakeText("One two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    const RenderedText& all = renderer->text().Render(t, 300, 1000, 1.0f);
    // The first result is still read after this call, so a returned reference has to outlive later
    // calls to Render.
    const RenderedText& cut = renderer->text().Render(t, 300, 130, 1.0f);
    EXPECT_GT(all.height, 130);
    EXPECT_LE(cut.height, 130);
    EXPECT_GT(cut.height, 40);  // still as many whole lines as fit
    const RenderedText& tiny = renderer->text().Render(t, 300, 10, 1.0f);
    EXPECT_GT(tiny.height, 10);  // one line shows even when none fits
}

TEST_F(RenderFixture, BestFitShrinksUntilTheTextFitsAndNoWordIsCut) {
    Text t = MakeText("Extraordinarily long question text that would never fit at its largest size");
    t.resizeTextForBestFit = true;
    t.resizeTextMinSize = 10;
    t.resizeTextMaxSize = 80;
    const RenderedText& fitted = renderer->text().Render(t, 600, 150, 1.0f);
    EXPECT_LT(fitted.pixelSize, 80);
    EXPECT_GE(fitted.pixelSize, 10);
    EXPECT_LE(fitted.height, 150);
    EXPECT_LE(fitted.width, 600);
    // The next size up would not fit.
    t.resizeTextMinSize = t.resizeTextMaxSize = fitted.pixelSize + 1;
    t.resizeTextForBestFit = false;
    t.fontSize = fitted.pixelSize + 2;
    const RenderedText& bigger = renderer->text().Render(t, 600, 1000, 1.0f);  // tall: nothing left out
    EXPECT_GT(bigger.height, 150);

    Text shortText = MakeText("Yes");
    shortText.resizeTextForBestFit = true;
    shortText.resizeTextMinSize = 10;
    shortText.resizeTextMaxSize = 50;
    // Best fit takes the largest size that fits, so a short text goes right up to its maximum.
    EXPECT_EQ(renderer->text().Render(shortText, 600, 150, 1.0f).pixelSize, 50);
    // Sizes are canvas units: half the scale, half the pixels.
    EXPECT_EQ(renderer->text().Render(shortText, 300, 75, 0.5f).pixelSize, 25);
}

TEST_F(RenderFixture, AlignmentPlacesTheTextInItsRectangle) {
    Text t = MakeText("Mars");
    for (int a = 0; a < 9; ++a) {
        t.alignment = TextAnchor(a);
        const RenderedText& r = renderer->text().Render(t, 600, 300, 1.0f);
        // The nine anchors run row by row: 5 gives h = 2 and v = 1, the right edge at middle
        // height. Centring uses whole pixels, so a text 101 wide in 600 starts at 249.
        int h = a % 3, v = a / 3;
        int expectX = h == 0 ? 0 : h == 1 ? (600 - r.width) / 2 : 600 - r.width;
        int expectY = v == 0 ? 0 : v == 1 ? (300 - r.height) / 2 : 300 - r.height;
        EXPECT_EQ(r.x, expectX) << a;
        EXPECT_EQ(r.y, expectY) << a;
    }
}

// SDL_ttf lowers a run whose capitals carry marks above the font's ascent and cuts nothing
// itself; the text's own picture must hold the marks above and below the line ("ậ" keeps its
// dot below) and keep the baseline where an unmarked line has it, at every size.
TEST_F(RenderFixture, MarksAboveAndBelowTheLineAreDrawnWholeAtEverySize) {
    // Ink (white on black) and the lowest inked row of a picture drawn at y = 200.
    auto measure = [&](SDL_Texture* texture, SDL_Rect at, long& ink, int& lowest) {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_RenderCopy(sdl, texture, nullptr, &at);
        ink = 0;
        lowest = -1;
        auto pixels = Pixels();
        for (size_t i = 0; i < pixels.size(); ++i) {
            // White on black makes one channel enough: green tells how much of the pixel the text
            // covers, and the sum over the picture is its ink.
            int g = int((pixels[i] >> 8) & 255);
            ink += g;
            // Faint edge pixels are passed over, so that smoothing does not move the lowest row.
            // The index divided by the pixels in a row gives the row; -1 stays if nothing is
            // inked.
            if (g > 100) lowest = int(i / size_t(surface->pitch / 4));
        }
    };
    auto ours = [&](const std::string& s, const char* font, int px, long& ink, int& lowest) {
        Text t = MakeText(s, font);
        t.fontSize = px;
        const RenderedText& r = renderer->text().Render(t, 540, 400, 1.0f);
        ASSERT_NE(r.texture, nullptr);
        // Drawn 200 pixels down, as the reference is, which leaves room above for marks.
        measure(r.texture, {r.x, 200 + r.y, r.width, r.height}, ink, lowest);
    };
    for (const char* font : {"Fonts/Lato-Regular", "Fonts/Montserrat-SemiBold"})
        for (int px : {12, 18, 21, 28, 42, 60}) {
            SCOPED_TRACE(std::string(font) + " " + std::to_string(px));
            const std::string text = "Âm thanh: bật";
            TTF_Font* ttf = TTF_OpenFont(Resources::LoadFont(font)->file.c_str(), px);
            ASSERT_NE(ttf, nullptr) << TTF_GetError();
            // The hinting changes the shapes of the glyphs and so their ink; the reference needs
            // the renderer's own setting to be comparable.
            TTF_SetFontHinting(ttf, TTF_HINTING_LIGHT);
            SDL_Surface* whole = TTF_RenderUTF8_Blended(ttf, text.c_str(), SDL_Color{255, 255, 255, 255});
            TTF_CloseFont(ttf);
            ASSERT_NE(whole, nullptr);
            SDL_Texture* reference = SDL_CreateTextureFromSurface(sdl, whole);
            SDL_SetTextureBlendMode(reference, SDL_BLENDMODE_BLEND);
            long wholeInk = 0, inkDrawn = 0;
            int unused = 0;
            measure(reference, {0, 200, whole->w, whole->h}, wholeInk, unused);
            SDL_DestroyTexture(reference);
            SDL_FreeSurface(whole);
            ours(text, font, px, inkDrawn, unused);
            // The two may differ by 0.2 percent: 100 in an ink of 50,000. A mark cut off would
            // cost more than that.
            EXPECT_NEAR(double(inkDrawn), double(wholeInk), double(wholeInk) * 0.002);

            long ink = 0;
            int marked = 0, plain = 0;
            ours("Âm", font, px, ink, marked);
            ours("Am", font, px, ink, plain);
            // Neither word has anything below the baseline, so the lowest inked row is the
            // baseline itself.
            EXPECT_EQ(marked, plain) << "the capital's mark moved the line";
        }
}
