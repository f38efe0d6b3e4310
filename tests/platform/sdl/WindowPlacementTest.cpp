#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/Window.h"
#include "support/TestWorld.h"

namespace {

TEST(WindowPlacement, ShrinksToTheUsableAreaWithItsFrameKeepingTheAspectAndNeverGrows) {
    struct Case {
        int areaX, areaY, areaW, areaH;
        WindowFrame frame;
        WindowPlacement want;
    };
    const Case cases[] = {
        // a laptop: a panel of 28 at the top, a title bar of 37
        {0, 28, 1366, 740, {37, 0, 0, 0}, {485, 65, 395, 703}},
        {0, 0, 1366, 768, {}, {467, 0, 432, 768}},                // no window manager: no frame
        {0, 0, 1080, 1920, {30, 2, 2, 2}, {270, 494, 540, 960}},  // a tall screen keeps the size
        {1920, 0, 1280, 1024, {}, {2290, 32, 540, 960}},          // a second display to the right
        {0, 0, 300, 900, {}, {0, 183, 300, 533}},                 // narrow: the width decides
    };
    for (const Case& c : cases) {
        WindowPlacement p = WindowPlacement::Fit(c.areaX, c.areaY, c.areaW, c.areaH, 540, 960, c.frame);
        SCOPED_TRACE(std::to_string(c.areaW) + "x" + std::to_string(c.areaH));
        EXPECT_EQ(p.width, c.want.width);
        EXPECT_EQ(p.height, c.want.height);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        // With its frame it lies inside the area.
        EXPECT_GE(p.x - c.frame.left, c.areaX);
        EXPECT_GE(p.y - c.frame.top, c.areaY);
        EXPECT_LE(p.x + p.width + c.frame.right, c.areaX + c.areaW);
        EXPECT_LE(p.y + p.height + c.frame.bottom, c.areaY + c.areaH);
    }
}

TEST(WindowPlacement, TheDefaultWindowFitsTheDisplayAndAnAskedSizeIsKept) {
    // The dummy driver's one display is 1024x768.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    TestWorld w;
    WindowOptions fitted;
    fitted.hidden = true;
    fitted.fitDisplay = true;
    std::string error;
    auto window = Window::Open(fitted, error);
    ASSERT_NE(window, nullptr) << error;
    SDL_Rect area{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &area), 0) << SDL_GetError();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window->sdlWindow(), &ww, &wh);
    EXPECT_EQ(wh, std::min(960, area.h));
    EXPECT_NEAR(double(ww) / wh, 540.0 / 960.0, 0.01);
    EXPECT_LE(ww, area.w);
    window.reset();

    WindowOptions asked;
    asked.hidden = true;
    asked.width = 720;
    asked.height = 1280;
    window = Window::Open(asked, error);
    ASSERT_NE(window, nullptr) << error;
    SDL_GetWindowSize(window->sdlWindow(), &ww, &wh);
    EXPECT_EQ(ww, 720);
    EXPECT_EQ(wh, 1280);
}

}  // namespace
