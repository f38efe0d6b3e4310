#include "app/ConsoleProgram.h"
#include "platform/sdl/Offscreen.h"

int main(int argc, char** argv) {
    SetConsoleRenderInstaller([](std::string& error) { return InstallOffscreenRenderer(error); });
    return RunConsole(argc, argv);
}
