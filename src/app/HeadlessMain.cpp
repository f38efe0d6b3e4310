#include "app/ConsoleProgram.h"
#include "app/ScreenCaptureInstall.h"
#include "platform/sdl/TextRenderer.h"

int main(int argc, char** argv) {
    // With --render, the console's screenshots are drawn by the window's software renderer.
    SetConsoleRenderInstaller([](std::string& error) {
        if (!TextRenderer::Init(error)) return false;
        InstallScreenCapture();
        return true;
    });
    return RunConsole(argc, argv);
}
