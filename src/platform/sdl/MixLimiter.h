#pragma once
// The last stage of the game's mix: a master gain, then a peak limiter that keeps every
// sample below its ceiling. The channels are mixed with headroom (SdlAudioBackend scales
// them down), so the mixer itself seldom saturates; this stage brings the level back up
// and catches the moments when a cue lands on a loud stretch of the loop.
#include <atomic>
#include <cstddef>
#include <cstdint>

class MixLimiter {
public:
    static constexpr double kCeiling = 0.8912509381337456;  // -1 dBFS
    static constexpr double kReleaseSeconds = 0.08;         // back to no reduction

    MixLimiter(int rate, int channels);

    // Interleaved signed 16-bit samples (`count` of them, whole frames), in place. Runs on
    // the audio thread.
    void Process(int16_t* samples, size_t count);
    // The gain before the limiter; settable from any thread.
    void SetGain(double gain) { gain_.store(gain, std::memory_order_relaxed); }
    double gain() const { return gain_.load(std::memory_order_relaxed); }
    double reduction() const { return reduction_; }  // the present gain reduction, 1 = none

private:
    int channels_;
    double release_;  // per frame, towards no reduction
    double reduction_ = 1;
    std::atomic<double> gain_{1};
};
