#include "platform/sdl/MixLimiter.h"

#include <algorithm>
#include <cmath>

MixLimiter::MixLimiter(int rate, int channels)
    : channels_(std::max(1, channels)), release_(1 - std::exp(-1.0 / (kReleaseSeconds * std::max(1, rate)))) {}

void MixLimiter::Process(int16_t* samples, size_t count) {
    const size_t frames = count / size_t(channels_);
    const double gain = gain_.load(std::memory_order_relaxed);
    const double ceiling = kCeiling * 32767;
    for (size_t f = 0; f < frames; ++f) {
        int16_t* frame = samples + f * size_t(channels_);
        // The channels of a frame share one reduction, so the stereo picture does not move.
        double peak = 0;
        for (int c = 0; c < channels_; ++c) peak = std::max(peak, std::abs(double(frame[c])) * gain);
        reduction_ += (1 - reduction_) * release_;
        // No look-ahead: a peak is met at once, so no sample ever passes the ceiling.
        if (peak * reduction_ > ceiling) reduction_ = ceiling / peak;
        const double g = gain * reduction_;
        for (int c = 0; c < channels_; ++c)
            frame[c] = int16_t(std::clamp(std::lround(double(frame[c]) * g), -long(ceiling), long(ceiling)));
    }
}
