/*
 * Installs the capture and the window runner before RunTools, because the chosen command runs
 * inside that call. The runner answers with an exit code: 1 when no window opens, 0 once the
 * window's loop returns.
 */
#include <cmath>
#include <iostream>

#include "app/ScreenCaptureInstall.h"
#include "app/Session.h"
#include "app/ToolsProgram.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"

int main(int argc, char** argv) {
    InstallScreenCapture();
    SetToolsWindowRunner([](Session& session, const std::string& title, std::ostream& err) {
        WindowOptions options;
        options.title = title;
        options.fitDisplay = true;
        std::string error;
        auto window = Window::Open(options, error);
        if (!window) {
            err << "cannot open a window: " << error << "\n";
            return 1;
        }
        // Declared after the window, so it is destroyed before the SDL renderer it draws with; the
        // drawer refers to it until Run returns.
        Renderer renderer(window->renderer());
        window->SetDrawer([&renderer](SDL_Renderer*, const Letterbox& box) {
            renderer.Draw(int(std::lround(box.x)), int(std::lround(box.y)), int(std::lround(box.width)),
                          int(std::lround(box.height)));
            return renderer.stats().fullRedraw || renderer.stats().dirtyRects > 0;
        });
        window->Run(session.world(), RunOptions{});
        return 0;
    });
    return RunTools(argc, argv, std::cout, std::cerr);
}
