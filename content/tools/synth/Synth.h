#pragma once
// The synthesiser's building blocks: a seeded noise source, oscillators, envelopes, filters,
// echo and reverb, the track a clip is drawn on, and the loudness stage. Everything runs at
// one sample rate in doubles and is kept as floats.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace synth {

inline constexpr int kRate = 22050;  // keeps the sounds package small; phones lose little by it
inline constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

// MIDI number of a note name such as "A4", "C#3" or "Bb1"; -1 when it is not one.
int Midi(std::string_view name);
// Equal-tempered pitch of a note name, A4 = 440 Hz.
double Hz(std::string_view name);
double Cents(double cents);  // frequency ratio

// splitmix64: small, and the same numbers on every platform, so the clips are the same too.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    double Uniform();  // [0, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    double Bipolar() { return Range(-1, 1); }

private:
    uint64_t state_;
};

uint64_t SeedOf(std::string_view name);  // FNV-1a, so each clip has its own noise

// A phase accumulator. Saw and square are band-limited (PolyBLEP) so high notes stay clean.
class Osc {
public:
    explicit Osc(double phase = 0) : phase_(phase) {}
    double Sine(double hz);
    double Triangle(double hz);
    double Saw(double hz);
    double Square(double hz, double width = 0.5);

private:
    double Step(double hz);  // the phase before the step
    double phase_;
};

// Attack, decay (to the sustain level), sustain, release; seconds. The release starts when
// the gate closes, from wherever the level was, and reaches exact silence.
struct Adsr {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 1;
    double release = 0.1;
    double At(double t, double gate) const;
    double Length(double gate) const { return gate + release; }
};

class OnePole {
public:
    explicit OnePole(double hz = 1000) { SetCutoff(hz); }
    void SetCutoff(double hz);
    double LowPass(double x) { return y_ += a_ * (x - y_); }
    double HighPass(double x) { return x - LowPass(x); }

private:
    double a_ = 1;
    double y_ = 0;
};

// Zero-delay-feedback state-variable filter (trapezoidal form): stays stable while its
// cutoff is swept every sample, which the filter envelopes do. The band output peaks at Q.
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    void Set(double hz, double q);
    Out Tick(double x);

private:
    double k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0;
    double ic1_ = 0, ic2_ = 0;
    double hz_ = -1, q_ = -1;
};

// A feedback echo whose repeats darken.
class Echo {
public:
    Echo(double seconds, double feedback, double dampHz);
    double Tick(double x);  // the repeats only

private:
    std::vector<float> line_;
    size_t at_ = 0;
    double feedback_;
    OnePole damp_;
};

// A small hall: parallel damped combs into series all-passes.
class Reverb {
public:
    Reverb(double size, double damping);  // both 0..1
    double Tick(double x);

private:
    struct Comb {
        std::vector<float> line;
        size_t at = 0;
        double store = 0;
    };
    struct AllPass {
        std::vector<float> line;
        size_t at = 0;
    };
    std::vector<Comb> combs_;
    std::vector<AllPass> allpasses_;
    double feedback_;
    double damping_;
};

// What a clip is drawn on: a dry bus and sends to a reverb and an echo. A looping track
// wraps whatever runs past its end round to its start and runs its effects round the loop
// until they settle, so its last sample leads into its first like any other pair.
// How much of a sound goes to each bus of a track.
struct Send {
    double dry = 1;
    double reverb = 0;
    double echo = 0;
};

class Track {
public:
    Track(size_t samples, bool loop);
    size_t size() const { return dry_.size(); }
    bool loop() const { return loop_; }

    void Place(double seconds, const Buffer& sound, double gain, Send send = {});
    Buffer Mixdown() const;  // dry plus effects, without DC

    double reverbSize = 0.7;
    double reverbDamping = 0.45;
    double reverbLevel = 1;
    double echoSeconds = 0.3;
    double echoFeedback = 0.35;
    double echoDampHz = 3000;

private:
    bool loop_;
    Buffer dry_, reverb_, echo_;
};

double Peak(const Buffer& b);
void Scale(Buffer& b, double gain);
// Leaves samples below the knee alone and bends louder ones smoothly towards full scale.
void SoftLimit(Buffer& b, double knee);
void FadeIn(Buffer& b, double seconds);
void FadeOut(Buffer& b, double seconds);
// A loop is a circle and may begin anywhere on it: turns it to begin, up to `seconds` before
// where it begins now, at the zero crossing whose two samples are nearest silence, so its
// first play starts without a tick. The join stays like any other pair of samples.
void StartAtZeroCrossing(Buffer& b, double seconds);

// 16-bit PCM mono RIFF/WAVE bytes; samples beyond full scale are clamped.
std::vector<uint8_t> EncodeWav(const Buffer& b, int rate = kRate);

}  // namespace synth
