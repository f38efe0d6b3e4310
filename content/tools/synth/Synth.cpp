/*
 * Turns note names and seeds into sound, sample by sample, and finally into WAV bytes.
 * Oscillators, filters, echo and reverb carry state from one call to the next, so an instance
 * belongs to one signal and is stepped once per sample, in order. Finished sounds are added onto a
 * track's three buses, and the mixdown runs the effects over those sums into a new buffer. The
 * loudness functions then change a buffer in place, and the encoder clamps whatever still exceeds
 * full scale.
 */
#include "synth/Synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

int Midi(std::string_view name) {
    static constexpr int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
    // Semitones above C. An accidental may carry it outside 0..11, which the sum below absorbs:
    // "Cb4" gives 60 - 1 = 59, the same as "B3".
    int pitch = kSteps[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') ++pitch, ++at;
    else if (name[at] == 'b') --pitch, ++at;
    // Exactly one octave digit must remain, so "A", "A#" and "A10" are all refused.
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '9') return -1;
    // Octave -1 starts at 0, hence the + 1: "A4" is 12 * 5 + 9 = 69.
    return 12 * (name[at] - '0' + 1) + pitch;
}

double Hz(std::string_view name) { return 440.0 * std::pow(2.0, (Midi(name) - 69) / 12.0); }

double Cents(double cents) { return std::pow(2.0, cents / 1200.0); }

uint64_t Rng::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53 and
// rounding never yields 1.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

uint64_t SeedOf(std::string_view name) {
    uint64_t h = 0xCBF29CE484222325ull;
    // The cast stops a negative char from sign-extending into the upper bits, which would make
    // seeds differ between platforms.
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
    return h;
}

// ---- oscillators ----------------------------------------------------------------------

namespace {

// Smooths the jump of a naive waveform across one sample at phase 0.
double Blep(double t, double dt) {
    // Here t is the phase and dt the phase step. Just after the wrap the correction climbs from -1
    // to 0; just before it, from 0 to 1. Subtracted from a saw, it brings both sides of the jump
    // to 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

}  // namespace

double Osc::Step(double hz) {
    double t = phase_;
    phase_ += hz / kRate;
    // Taking off the floor keeps the phase in [0, 1), even when a step passes more than one cycle
    // or is negative.
    phase_ -= std::floor(phase_);
    return t;
}

double Osc::Sine(double hz) { return std::sin(2 * kPi * Step(hz)); }

double Osc::Triangle(double hz) { return 4 * std::abs(Step(hz) - 0.5) - 1; }

double Osc::Saw(double hz) {
    // Capped at half a cycle so that the two correction windows in Blep cannot overlap.
    double dt = std::min(hz / kRate, 0.5);
    double t = Step(hz);
    return 2 * t - 1 - Blep(t, dt);
}

double Osc::Square(double hz, double width) {
    double dt = std::min(hz / kRate, 0.5);
    double t = Step(hz);
    // Phase measured from the falling edge, so the same correction fits there: width 0.25 and t
    // 0.3 give 1.05, wrapped to 0.05.
    double fall = t - width + 1;
    fall -= std::floor(fall);
    return (t < width ? 1.0 : -1.0) + Blep(t, dt) - Blep(fall, dt);
}

// ---- envelope -------------------------------------------------------------------------

double Adsr::At(double t, double gate) const {
    // Level while the gate is open. As exp(-4.6) is about 0.01, one decay time covers 99% of the
    // way to sustain. Release also starts from this level, so a gate shorter than the attack falls
    // from a partly risen note.
    auto held = [this](double u) {
        if (u < attack) return u / attack;
        return sustain + (1 - sustain) * std::exp(-4.6 * (u - attack) / decay);
    };
    if (t < 0) return 0;
    if (t < gate) return held(t);
    double u = (t - gate) / release;
    if (u >= 1) return 0;
    // An exponential fall that a linear taper brings to exact zero at its end.
    return held(gate) * std::exp(-4 * u) * (1 - u);
}

// ---- filters --------------------------------------------------------------------------

void OnePole::SetCutoff(double hz) { a_ = 1 - std::exp(-2 * kPi * hz / kRate); }

void Svf::Set(double hz, double q) {
    // The tangent below runs to infinity at half the sample rate, so the cutoff stops short of it.
    hz = std::clamp(hz, 10.0, 0.45 * kRate);
    // Compared after clamping, which spares the tangent while the settings hold still. The initial
    // -1 can't match a clamped cutoff, so the first call computes.
    if (hz == hz_ && q == q_) return;
    hz_ = hz;
    q_ = q;
    double g = std::tan(kPi * hz / kRate);
    k_ = 1 / q;
    a1_ = 1 / (1 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

Svf::Out Svf::Tick(double x) {
    double v3 = x - ic2_;
    double v1 = a1_ * ic1_ + a2_ * v3;
    double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    // Both integrator states move only after v1 and v2 are solved from the old ones.
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    return {v2, v1, x - k_ * v1 - v2};
}

// ---- echo and reverb ------------------------------------------------------------------

Echo::Echo(double seconds, double feedback, double dampHz)
    : line_(std::max<size_t>(1, static_cast<size_t>(std::lround(seconds * kRate)))), feedback_(feedback),
      damp_(dampHz) {}

double Echo::Tick(double x) {
    // Read before write: the slot holds the sample from one full line ago, so a 0.3 s echo returns
    // its input 6615 samples later.
    double out = line_[at_];
    line_[at_] = static_cast<float>(x + feedback_ * damp_.LowPass(out));
    if (++at_ == line_.size()) at_ = 0;
    return out;
}

// Feedback stays within 0.7..0.98 for sizes 0..1, below 1 so the combs die away; size 0.7 gives
// 0.896.
Reverb::Reverb(double size, double damping) : feedback_(0.7 + 0.28 * size), damping_(0.4 * damping) {
    // Mutually prime lengths so the combs' echoes never line up into a flutter.
    static constexpr int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllPasses[] = {556, 441, 341, 225};
    // The lengths are for 44100 Hz; scaling keeps their times, so 1116 becomes 558 samples here.
    const double scale = kRate / 44100.0;
    for (int n : kCombs) combs_.push_back({std::vector<float>(static_cast<size_t>(n * scale))});
    for (int n : kAllPasses) allpasses_.push_back({std::vector<float>(static_cast<size_t>(n * scale))});
}

double Reverb::Tick(double x) {
    double in = 0.015 * x;
    double out = 0;
    for (Comb& c : combs_) {
        double y = c.line[c.at];
        // A low-pass inside the loop, so highs fade faster than lows with each pass.
        c.store = y * (1 - damping_) + c.store * damping_;
        c.line[c.at] = static_cast<float>(in + c.store * feedback_);
        if (++c.at == c.line.size()) c.at = 0;
        out += y;
    }
    for (AllPass& a : allpasses_) {
        double y = a.line[a.at];
        a.line[a.at] = static_cast<float>(out + 0.5 * y);
        out = y - out;
        if (++a.at == a.line.size()) a.at = 0;
    }
    return 3 * out;
}

// ---- track ----------------------------------------------------------------------------

Track::Track(size_t samples, bool loop) : loop_(loop), dry_(samples), reverb_(samples), echo_(samples) {}

void Track::Place(double seconds, const Buffer& sound, double gain, Send send) {
    const long n = static_cast<long>(size());
    if (n == 0) return;
    const long start = std::lround(seconds * kRate);
    for (size_t i = 0; i < sound.size(); ++i) {
        long at = start + static_cast<long>(i);
        // The remainder keeps the sign of a negative position, hence the second step: with n =
        // 100, -3 becomes 97.
        if (loop_) at = ((at % n) + n) % n;
        else if (at < 0 || at >= n) continue;
        const double s = gain * sound[i];
        dry_[at] += static_cast<float>(s * send.dry);
        reverb_[at] += static_cast<float>(s * send.reverb);
        echo_[at] += static_cast<float>(s * send.echo);
    }
}

Buffer Track::Mixdown() const {
    Reverb reverb(reverbSize, reverbDamping);
    Echo echo(echoSeconds, echoFeedback, echoDampHz);
    OnePole dc(20);
    Buffer out(size());
    // A loop is run round until the echo and reverb tails it feeds itself have settled (ten
    // seconds leave them far below the last bit); the last round is kept, so the tails of
    // the end ring on over the start.
    const double seconds = static_cast<double>(size()) / kRate;
    // At least ten seconds of settling, then the round that is kept: an 8 s loop runs 1 + 2 = 3
    // times.
    const int rounds = loop_ ? 1 + static_cast<int>(std::ceil(10 / seconds)) : 1;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < size(); ++i) {
            double e = echo.Tick(echo_[i]);
            // Part of the echo enters the reverb too, so repeats get a tail even when nothing was
            // sent there directly.
            double r = reverb.Tick(reverb_[i] + 0.3 * e);
            double y = dc.HighPass(dry_[i] + e + reverbLevel * r);
            out[i] = static_cast<float>(y);
        }
    }
    return out;
}

// ---- loudness -------------------------------------------------------------------------

double Peak(const Buffer& b) {
    double p = 0;
    for (float s : b) p = std::max(p, static_cast<double>(std::abs(s)));
    return p;
}

void Scale(Buffer& b, double gain) {
    for (float& s : b) s = static_cast<float>(s * gain);
}

void SoftLimit(Buffer& b, double knee) {
    for (float& s : b) {
        double a = std::abs(s);
        if (a <= knee) continue;
        // Slope 1 at the knee, so the curve joins without a corner. With knee 0.8, a level of 1
        // becomes about 0.952.
        double bent = knee + (1 - knee) * std::tanh((a - knee) / (1 - knee));
        s = static_cast<float>(std::copysign(bent, s));
    }
}

void FadeIn(Buffer& b, double seconds) {
    size_t n = std::min(b.size(), static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<float>(b[i] * static_cast<double>(i) / n);
}

void FadeOut(Buffer& b, double seconds) {
    size_t n = std::min(b.size(), static_cast<size_t>(seconds * kRate));
    // Raised cosine, counted from the end: a reverb tail dies away instead of stopping on a
    // corner, and the last sample is silence.
    for (size_t i = 0; i < n; ++i) {
        float& s = b[b.size() - 1 - i];
        s = static_cast<float>(s * 0.5 * (1 - std::cos(kPi * static_cast<double>(i) / n)));
    }
}

void StartAtZeroCrossing(Buffer& b, double seconds) {
    const size_t n = b.size();
    if (n < 2) return;
    // At most n - 1 steps back, so no start is tried twice.
    const size_t reach = std::min(n - 1, static_cast<size_t>(seconds * kRate));
    size_t best = 0;
    double bestLevel = 2;
    // Only earlier: the first play then opens on a moment of the loop's end and still hits
    // its downbeat whole. Nearest first, so a tie keeps the start closest.
    for (size_t back = 0; back <= reach; ++back) {
        const size_t at = (n - back) % n;
        const float before = b[(at + n - 1) % n];
        const float now = b[at];
        // Skips pairs on the same side of zero; an exact zero on either side counts as a crossing.
        // If none is found, best stays 0 and the rotation changes nothing.
        if ((before < 0) == (now < 0) && before != 0 && now != 0) continue;
        const double level = std::max(std::abs(before), std::abs(now));
        if (level < bestLevel) bestLevel = level, best = at;
    }
    std::rotate(b.begin(), b.begin() + static_cast<long>(best), b.end());
}

// ---- WAV ------------------------------------------------------------------------------

std::vector<uint8_t> EncodeWav(const Buffer& b, int rate) {
    const uint32_t data = static_cast<uint32_t>(b.size() * 2);
    std::vector<uint8_t> out(44 + static_cast<size_t>(data));
    size_t at = 0;
    auto put = [&](uint32_t v, int bytes) {
        // Low byte first, as RIFF requires, whatever the machine's own byte order.
        for (int i = 0; i < bytes; ++i) out[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(t[i]);
    };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes plus the
    // samples.
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate * 2), 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(data, 4);
    for (float s : b) {
        long v = std::lround(std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767);
        put(static_cast<uint16_t>(static_cast<int16_t>(v)), 2);
    }
    return out;
}

}  // namespace synth
