#pragma once
// Small value types shared by the engine and the game.
#include <cstdint>
#include <string>

struct Vector2 {
    float x = 0;
    float y = 0;
    friend bool operator==(const Vector2&, const Vector2&) = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    static Color White() { return {1, 1, 1, 1}; }
    static Color Clear() { return {0, 0, 0, 0}; }
    // "#rrggbb" or "#rrggbbaa"; false on anything else.
    static bool FromHex(const std::string& text, Color& out);
    std::string ToHex() const;  // "#rrggbbaa"
};

// A rectangle on the canvas: origin top-left, y grows downwards, reference units.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
