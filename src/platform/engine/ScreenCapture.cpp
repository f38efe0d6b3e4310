/*
 * Hands each capture to one process-wide drawing function, which Install replaces; until one is
 * set, Capture fails with a message.
 */
#include "platform/engine/ScreenCapture.h"

namespace {
ScreenCapture::Shooter& Installed() {
    static ScreenCapture::Shooter shooter;
    return shooter;
}
}  // namespace

void ScreenCapture::Install(Shooter shooter) { Installed() = std::move(shooter); }

bool ScreenCapture::Capture(const std::string& file, int width, int height, bool fill, std::string& error) {
    if (!Installed()) {
        error = "this program draws no pictures";
        return false;
    }
    return Installed()(file, width, height, fill, error);
}
