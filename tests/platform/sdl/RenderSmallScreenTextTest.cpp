// The texts of a small screen are the full-size texts scaled down: the Vietnamese settings drawn
// at 540 × 960 cover the same ground as at 1080 × 1920, their marks above and below included.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ads/AdsFake.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/sdl/RenderFixture.h"

namespace {

const char* kStateTexts[] = {"Sound/SoundState", "Insurance/InsuranceState", "TimeMode/TimeModeState",
                             "Progress/ProgressState", "Animation/AnimationState"};

// The box of a text's white ink inside its button, in pixels of a 1080-wide canvas; the
// ornaments at the button's ends are left out.
struct Box {
    float left = 1e9f, top = 1e9f, right = -1, bottom = -1;
};

struct SmallScreenText : RenderFixture {
    Box InkOf(const Rect& canvas) {
        const float s = float(surface->w) / 1080.f;
        Box b;
        const int x0 = int((canvas.x + canvas.width * 0.15f) * s), x1 = int((canvas.x + canvas.width * 0.85f) * s);
        for (int y = int(canvas.y * s); y < int((canvas.y + canvas.height) * s); ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb c = At(x, y);
                if (std::min({c.r, c.g, c.b}) < 120) continue;
                b.left = std::min(b.left, float(x) / s);
                b.right = std::max(b.right, float(x + 1) / s);
                b.top = std::min(b.top, float(y) / s);
                b.bottom = std::max(b.bottom, float(y + 1) / s);
            }
        return b;
    }
};

TEST_F(SmallScreenText, TheVietnameseSettingsAtHalfSizeAreTheFullSizeDrawingScaledDown) {
    Application::Configure("", EnginePaths::DefaultStreamingAssets());
    PlayerPrefs::SetString("language", "VI");
    AdsFake::Install();
    GameServicesFake::Install();
    ASSERT_TRUE(w->LoadScene("Game"));
    w.Frames(2);
    std::string why;
    ASSERT_TRUE(w->events().ClickObject(w->Find("Canvas/Menu/SettingsButton"), &why)) << why;
    w.Seconds(2);
    ASSERT_EQ(w->Find("Canvas/Menu/Settings/Sound/SoundState")->GetComponent<Text>()->text, "Âm thanh: bật");

    std::vector<Box> full, half;
    for (int width : {1080, 540}) {
        Open(width, width * 16 / 9);
        Frame();
        for (const char* path : kStateTexts)
            (width == 1080 ? full : half)
                .push_back(InkOf(w->Find(std::string("Canvas/Menu/Settings/") + path)->WorldRect()));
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
