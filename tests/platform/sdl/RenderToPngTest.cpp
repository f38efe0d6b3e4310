/*
 * Captures a letterboxed scene to a PNG and reads it back twice, as raw header bytes and as
 * decoded pixels, then gives RenderToPng a bad folder and a zero width and expects a message each
 * time.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ScreenCaptureInstall.h"
#include "platform/engine/ScreenCapture.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/RenderFixture.h"
#include "platform/sdl/TextRenderer.h"

namespace fs = std::filesystem;

TEST_F(RenderFixture, AStoreSizedScreenshotIsAnRgbPngOfThatSize) {
    GameObject* o = Place("Box", {0, 0, 1080, 1920});
    AddImage(o, SolidSprite({200, 30, 30}));
    w.Wake(o);
    fs::path file = fs::temp_directory_path() / "vantaro_render_test_shot.png";
    fs::remove(file);
    std::string error;
    ASSERT_TRUE(TextRenderer::Init(error)) << error;
    InstallScreenCapture();
    ASSERT_TRUE(ScreenCapture::Capture(file.string(), 2550, 3300, false, error)) << error;

    std::ifstream in(file, std::ios::binary);
    // The first 26 bytes of a PNG are the 8-byte signature, 8 bytes of chunk length and type,
    // width and height at 16 to 23, bit depth at 24 and colour type at 25.
    std::vector<uint8_t> header(26);
    in.read(reinterpret_cast<char*>(header.data()), 26);
    int width = 0, height = 0;
    ASSERT_TRUE(Resources::ReadPngSize(header, width, height));
    EXPECT_EQ(width, 2550);
    EXPECT_EQ(height, 3300);
    EXPECT_EQ(header[24], 8);  // bits a channel
    EXPECT_EQ(header[25], 2);  // RGB, no alpha

    // The canvas is letterboxed: bars at the sides, the picture in the middle.
    SDL_Surface* png = IMG_Load(file.string().c_str());
    ASSERT_NE(png, nullptr);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    auto px = [&](int x, int y) { return static_cast<Uint32*>(argb->pixels)[y * (argb->pitch / 4) + x] & 0xFFFFFF; };
    // The height limits the scale: 3300 / 1920 is about 1.72, so the picture is 1856 pixels wide
    // with a bar of about 347 on each side. x = 5 lies in a bar, 1275 in the centre.
    EXPECT_EQ(px(5, 1650), 0u);
    EXPECT_EQ(px(1275, 1650), 0xC81E1Eu);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(png);
    fs::remove(file);
}

TEST_F(RenderFixture, AScreenshotThatCannotBeMadeSaysWhy) {
    std::string error;
    EXPECT_FALSE(RenderToPng("/nonexistent-folder/shot.png", 100, 100, error));
    EXPECT_NE(error.find("/nonexistent-folder/shot.png"), std::string::npos);
    error.clear();
    EXPECT_FALSE(RenderToPng((fs::temp_directory_path() / "x.png").string(), 0, 100, error));
    EXPECT_FALSE(error.empty());
}
