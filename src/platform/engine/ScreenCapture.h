#pragma once
// Pictures of the current world for game code (the store screenshots): the program that can
// draw installs the renderer; without one every capture fails with a reason.
#include <functional>
#include <string>

class ScreenCapture {
public:
    // Draws the world into a width × height RGB PNG. With `fill` the canvas takes the picture's
    // shape (its layout spread to the sides, as on a wider screen) instead of being letterboxed.
    using Shooter = std::function<bool(const std::string& file, int width, int height, bool fill, std::string& error)>;
    static void Install(Shooter shooter);
    static bool Capture(const std::string& file, int width, int height, bool fill, std::string& error);
};
