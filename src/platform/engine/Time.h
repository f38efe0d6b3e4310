#pragma once
// Time and chance: the one clock and the game's random sources, both injectable.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>

// Wall-clock instants are kept to the microsecond.
using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;

// Formats an instant as ISO-8601 UTC ("2026-12-23T07:00:00.000000Z") and parses the same
// (fraction optional, "Z" or "+hh:mm" offset). Parsing fails on anything else.
std::string FormatIsoUtc(UtcTime t);
std::optional<UtcTime> ParseIsoUtc(const std::string& text);

// Scaled and real time, frame delta, and the wall clock (UTC and local with a zone offset).
// In manual mode (console, tests) nothing moves until Advance is called; in real mode the
// wall clock follows the system and the frame loop advances the rest.
class Clock {
public:
    Clock();

    // Frame loop: one frame of dt real seconds.
    void Advance(double realSeconds);

    double time() const { return scaledTime_; }  // scaled seconds since start
    double realtimeSinceStartup() const { return realTime_; }
    float deltaTime() const { return static_cast<float>(delta_ * timeScale_); }
    float unscaledDeltaTime() const { return static_cast<float>(delta_); }
    int frameCount() const { return frameCount_; }

    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

    UtcTime UtcNow() const;
    UtcTime LocalNow() const;  // UTC shifted by the zone offset, as a wall-clock reading
    int zoneOffsetMinutes() const { return zoneOffsetMinutes_; }
    void setZoneOffsetMinutes(int minutes) { zoneOffsetMinutes_ = minutes; }

    // Manual mode: the wall clock is a set instant plus the real time advanced since.
    void SetManual(UtcTime start);
    // Moves only the wall clock (the console's settime).
    void SetUtcNow(UtcTime now);
    bool manual() const { return manual_; }

private:
    bool manual_ = false;
    UtcTime manualBase_{};
    double manualBaseReal_ = 0;
    double realTime_ = 0;
    double scaledTime_ = 0;
    double delta_ = 0;
    float timeScale_ = 1.0f;
    int frameCount_ = 0;
    int zoneOffsetMinutes_ = 0;
};

// Uniform draws; integer ranges exclude their upper bound, float ranges include it.
// Scripted values (the console's "random") are returned first, each checked against the
// range of the draw that takes it.
class Random {
public:
    explicit Random(uint64_t seed = 0);
    void Seed(uint64_t seed);

    int Range(int minInclusive, int maxExclusive);
    float Range(float minInclusive, float maxInclusive);
    float value();  // [0, 1]

    void Script(double v) { scripted_.push_back(v); }
    void ClearScript() { scripted_.clear(); }
    size_t scriptedLeft() const { return scripted_.size(); }

private:
    std::mt19937_64 engine_;
    std::deque<double> scripted_;
};

// The current world's clock and the game's own random source.
namespace Time {
Clock& clock();
inline double time() { return clock().time(); }
inline double realtimeSinceStartup() { return clock().realtimeSinceStartup(); }
inline float deltaTime() { return clock().deltaTime(); }
inline float timeScale() { return clock().timeScale(); }
inline void setTimeScale(float s) { clock().setTimeScale(s); }
inline UtcTime UtcNow() { return clock().UtcNow(); }
inline UtcTime LocalNow() { return clock().LocalNow(); }
}  // namespace Time

namespace Chance {
Random& game();     // every draw a game component makes
Random& effects();  // particles and other effects: never consumes scripted values
}  // namespace Chance
