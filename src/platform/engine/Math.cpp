/*
 * Converts a colour between float channels and hex text, two digits to a channel in both
 * directions.
 */
#include "platform/engine/Math.h"

#include <cstdio>

bool Color::FromHex(const std::string& text, Color& out) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    // Alpha starts at 255, so the seven-character form gives an opaque colour.
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
        unsigned byte = 0;
        for (size_t k = 0; k < 2; ++k) {
            char c = text[1 + i * 2 + k];
            unsigned d;
            if (c >= '0' && c <= '9') d = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
            else return false;
            // The first digit is the high one: "80" gives 8, then 8 * 16 + 0 = 128.
            byte = byte * 16 + d;
        }
        v[i] = byte;
    }
    // Written after all digits have parsed, so a rejected text leaves out unchanged.
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
}

std::string Color::ToHex() const {
    auto byte = [](float f) {
        if (f < 0) f = 0;
        if (f > 1) f = 1;
        // Clamped to [0, 1], so adding a half rounds half up; lround would move a few pinned colours.
        return unsigned(f * 255.0f + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
    };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(r), byte(g), byte(b), byte(a));
    return buf;
}
