#pragma once
// Off-screen rendering of the scene into a PNG. The headless build has no renderer; the
// window build installs one.
#include <functional>
#include <string>

class HeadlessRenderer {
public:
    using Shooter = std::function<bool(const std::string& file, int width, int height, std::string& error)>;
    static void Install(Shooter shooter);
    static bool Screenshot(const std::string& file, int width, int height, std::string& error);
};
