#include "platform/sdl/MixLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
constexpr int kRate = 44100;

// Interleaved stereo: `frames` frames of a sine of `peak` (of full scale) on the left, and
// `right` times it on the right.
std::vector<int16_t> Sine(size_t frames, double peak, double right = 1) {
    std::vector<int16_t> s(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        double v = peak * 32767 * std::sin(2 * 3.14159265358979 * 440 * double(f) / kRate);
        s[2 * f] = int16_t(std::lround(v));
        s[2 * f + 1] = int16_t(std::lround(v * right));
    }
    return s;
}

int PeakOf(const std::vector<int16_t>& s, size_t from = 0, size_t step = 1) {
    int p = 0;
    for (size_t i = from; i < s.size(); i += step) p = std::max(p, std::abs(int(s[i])));
    return p;
}
}  // namespace

TEST(MixLimiter, AQuietMixOnlyTakesTheGain) {
    MixLimiter l(kRate, 2);
    l.SetGain(1.6);
    auto s = Sine(4410, 0.25), in = s;
    l.Process(s.data(), s.size());
    for (size_t i = 0; i < s.size(); ++i) ASSERT_NEAR(s[i], in[i] * 1.6, 1.0) << i;
    EXPECT_DOUBLE_EQ(l.reduction(), 1);
}

TEST(MixLimiter, NoSampleOfALoudMixPassesTheCeilingAndTheLevelComesBack) {
    const int ceiling = int(MixLimiter::kCeiling * 32767);
    MixLimiter l(kRate, 2);
    l.SetGain(2);
    // Full scale driven twice over, in blocks as the mixer hands them over.
    auto loud = Sine(kRate / 2, 1.0);
    for (size_t at = 0; at < loud.size(); at += 2048)
        l.Process(loud.data() + at, std::min<size_t>(2048, loud.size() - at));
    EXPECT_LE(PeakOf(loud), ceiling);
    EXPECT_GT(PeakOf(loud), ceiling - 200) << "limited, not silenced";
    EXPECT_LT(l.reduction(), 0.5);

    // Half a second of quiet later the reduction has let go.
    auto quiet = Sine(kRate / 2, 0.1);
    l.Process(quiet.data(), quiet.size());
    EXPECT_GT(l.reduction(), 0.99);
}

TEST(MixLimiter, BothChannelsOfAFrameShareTheReduction) {
    MixLimiter l(kRate, 2);
    l.SetGain(2);
    auto s = Sine(kRate / 10, 0.9, 0.25);  // loud left, quiet right
    l.Process(s.data(), s.size());
    // The right keeps its quarter of the left instead of being left at full gain.
    EXPECT_NEAR(double(PeakOf(s, 1, 2)) / PeakOf(s, 0, 2), 0.25, 0.01);
}
