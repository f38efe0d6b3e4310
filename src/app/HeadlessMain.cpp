#include "app/ConsoleProgram.h"
#include "app/ScreenCaptureInstall.h"
#include "platform/headless/Renderer.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/TextRenderer.h"

int main(int argc, char** argv) {
    // With --render, the console's screenshots are drawn by the window's software renderer.
    SetConsoleRenderInstaller([](std::string& error) {
        if (!TextRenderer::Init(error)) return false;
        HeadlessRenderer::Install(RenderToPng);
        InstallScreenCapture();
        return true;
    });
    return RunConsole(argc, argv);
}
