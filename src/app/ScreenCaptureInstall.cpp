/*
 * Routes the engine's captures to the offscreen renderer's PNG writers, with `fill` choosing
 * between the filled and the plain one.
 */
#include "app/ScreenCaptureInstall.h"

#include "platform/engine/ScreenCapture.h"
#include "platform/sdl/Offscreen.h"

void InstallScreenCapture() {
    ScreenCapture::Install([](const std::string& file, int width, int height, bool fill, std::string& error) {
        return fill ? RenderToPngFilled(file, width, height, error) : RenderToPng(file, width, height, error);
    });
}
