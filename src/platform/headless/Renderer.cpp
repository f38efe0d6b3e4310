/*
 * Holds one process-wide screenshot function and forwards to it; until one is installed,
 * Screenshot returns false with a reason.
 */
#include "platform/headless/Renderer.h"

namespace {
HeadlessRenderer::Shooter& Current() {
    static HeadlessRenderer::Shooter shooter;
    return shooter;
}
}  // namespace

void HeadlessRenderer::Install(Shooter shooter) { Current() = std::move(shooter); }

bool HeadlessRenderer::Screenshot(const std::string& file, int width, int height, std::string& error) {
    if (!Current()) {
        error = "this build cannot render";
        return false;
    }
    return Current()(file, width, height, error);
}
