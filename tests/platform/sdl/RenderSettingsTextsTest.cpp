// The settings window's state texts as drawn: each fits its button on one line between the
// ornaments in every edition, and a small screen shows the full-size drawing scaled down.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>

#include "menu/Localisation.h"
#include "menu/MenuUI.h"
#include "platform/ads/AdsFake.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/sdl/RenderFixture.h"
#include "platform/sdl/TextRenderer.h"

namespace {

const char* kStateTexts[] = {"Sound/SoundState", "Insurance/InsuranceState", "TimeMode/TimeModeState",
                             "Progress/ProgressState", "Animation/AnimationState"};

// The ornaments of a settings button take this much of each end, in canvas units.
constexpr float kOrnament = 90;

// Where a text's white ink lies, in canvas units.
struct Box {
    float left = 1e9f, top = 1e9f, right = -1, bottom = -1;
};

class SettingsTexts : public RenderFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void Load(const char* code) {
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        PlayerPrefs::SetString("language", code);
        AdsFake::Install();
        GameServicesFake::Install();
        ASSERT_TRUE(w->LoadScene("Game"));
        w.Frames(2);
        std::string why;
        ASSERT_TRUE(w->events().ClickObject(w->Find("Canvas/Menu/SettingsButton"), &why)) << why;
        w.Seconds(2);
    }
    void TearDown() override {
        RenderFixture::TearDown();
        Application::Reset();
    }
    Text* State(const char* path) { return w->Find(std::string("Canvas/Menu/Settings/") + path)->GetComponent<Text>(); }
    // Where the text's own pixels lie inside `area`, drawn with and without it so the button's
    // picture does not count.
    Box InkOf(Text* text, const Rect& area) {
        Frame();
        const auto with = Pixels();
        const std::string saved = text->text;
        text->text.clear();
        Frame();
        const auto without = Pixels();
        text->text = saved;
        const float s = float(surface->w) / 1080.f;
        const int stride = surface->pitch / 4;
        Box b;
        const int x0 = int(area.x * s), x1 = int((area.x + area.width) * s);
        for (int y = int(area.y * s); y < int((area.y + area.height) * s); ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t at = size_t(y) * size_t(stride) + size_t(x);
                int most = 0;
                for (int shift : {0, 8, 16})
                    most = std::max(most, std::abs(int((with[at] >> shift) & 255) - int((without[at] >> shift) & 255)));
                if (most < 48) continue;
                b.left = std::min(b.left, float(x) / s);
                b.right = std::max(b.right, float(x + 1) / s);
                b.top = std::min(b.top, float(y) / s);
                b.bottom = std::max(b.bottom, float(y + 1) / s);
            }
        return b;
    }
};

// Every state of every setting: on one line at the size the text is drawn, and no ink over
// the ornaments, on a large and a small screen.
TEST_P(SettingsTexts, EachStateFitsItsButtonOnOneLineBetweenTheOrnaments) {
    Load(GetParam());
    auto* ui = w->FindObjectOfType<MenuUI>(true);
    ASSERT_NE(ui, nullptr);
    struct Setting {
        const char* sound;
        int insurance;
        const char* timeMode;
        int progress;
        const char* animation;
    };
    for (const Setting& set : {Setting{"on", 0, "unlimited", 1, "none"}, Setting{"off", 1, "limited", 0, "snow"},
                               Setting{"on", 0, "unlimited", 1, "confetti"}}) {
        PlayerPrefs::SetString("sound", set.sound);
        PlayerPrefs::SetInt("insurance", set.insurance);
        PlayerPrefs::SetString("timeMode", set.timeMode);
        PlayerPrefs::SetInt("progressAnimation", set.progress);
        PlayerPrefs::SetString("animation", set.animation);
        ui->LoadLangValue();
        for (int width : {1080, 540}) {
            Open(width, width * 16 / 9);
            const float scale = float(width) / 1080.f;
            for (const char* path : kStateTexts) {
                Text* text = State(path);
                SCOPED_TRACE(std::string(path) + " \"" + text->text + "\" at " + std::to_string(width));
                const Rect rect = text->gameObject->WorldRect();
                const RenderedText& drawn = renderer->text().Render(*text, int(std::lround(rect.width * scale)),
                                                                    int(std::lround(rect.height * scale)), scale);
                TTF_Font* font =
                    TTF_OpenFont(TextRenderer::FontFileFor(text->font, text->fontStyle).c_str(), drawn.pixelSize);
                ASSERT_NE(font, nullptr) << TTF_GetError();
                TTF_SetFontHinting(font, TTF_HINTING_LIGHT);  // as the renderer measures
                int lineWidth = 0, lineHeight = 0;
                ASSERT_EQ(TTF_SizeUTF8(font, text->text.c_str(), &lineWidth, &lineHeight), 0);
                TTF_CloseFont(font);
                EXPECT_LE(lineWidth, int(std::lround(rect.width * scale))) << "the text takes two lines";

                const Rect button = text->gameObject->parent()->WorldRect();
                const Box ink = InkOf(text, button);
                EXPECT_GE(ink.right, 0) << "no text drawn";
                EXPECT_GE(ink.left, button.x + kOrnament) << "ink over the left ornament";
                EXPECT_LE(ink.right, button.x + button.width - kOrnament) << "ink over the right ornament";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, SettingsTexts,
                         ::testing::Values("EN", "BR", "CO", "DE", "ES", "FR", "GB", "GR", "HU", "IT", "NL", "PL", "PR",
                                           "RO", "RU", "TR", "VI"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(SettingsTexts, TheVietnameseSettingsAtHalfSizeAreTheFullSizeDrawingScaledDown) {
    Load("VI");
    ASSERT_EQ(State("Sound/SoundState")->text, "Âm thanh: bật");
    std::vector<Box> full, half;
    for (int width : {1080, 540}) {
        Open(width, width * 16 / 9);
        for (const char* path : kStateTexts) {
            const Rect button = State(path)->gameObject->parent()->WorldRect();
            (width == 1080 ? full : half).push_back(InkOf(State(path), button));
        }
    }
    // A pixel of the small screen is two of the large one; hinting moves an edge by one.
    for (size_t i = 0; i < full.size(); ++i) {
        SCOPED_TRACE(kStateTexts[i]);
        ASSERT_GE(full[i].right, 0) << "no text drawn";
        EXPECT_NEAR(half[i].top, full[i].top, 2.5);
        EXPECT_NEAR(half[i].bottom, full[i].bottom, 2.5);
        EXPECT_NEAR(half[i].left, full[i].left, 2.5);
        EXPECT_NEAR(half[i].right, full[i].right, 2.5);
    }
}

}  // namespace
