/*
 * Turns a formula for one sample into a finished buffer, once per instrument. Each instrument sets
 * up its oscillators, filters and envelopes, then hands `Make` a lambda that holds them by
 * reference and is called once per sample in time order, so phases and filter states run on from
 * one sample to the next. Gated notes take their length from the amplitude envelope; the rest use
 * a fixed length, a multiple of a decay or the seconds asked for. Noise and random settings come
 * from the caller's `Rng`, so adding, dropping or reordering a draw also changes later sounds made
 * from the same one.
 */
#include "synth/Voices.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace synth::voice {

namespace {

// Renders `seconds` of sound sample by sample. Every sound starts and ends at rest, so none
// of them clicks where it is placed or cut.
template <class F>
Buffer Make(double seconds, F&& sample) {
    // Rounds up, so a fraction of a sample still gets one; `seconds` must not be negative, as the
    // count becomes unsigned. Zero gives an empty buffer, and the sample formula is never called.
    Buffer b(static_cast<size_t>(std::ceil(seconds * kRate)));
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(sample(static_cast<double>(i) / kRate));
    size_t in = std::min<size_t>(b.size(), kRate / 2500);
    // The factor is 0 at the first sample and climbs over about 0.4 ms, short enough to leave a
    // drum's strike sharp.
    for (size_t i = 0; i < in; ++i) b[i] = static_cast<float>(b[i] * static_cast<double>(i) / in);
    size_t out = std::min<size_t>(b.size(), 3 * kRate / 1000);
    // Counts back from the end, so the very last sample is multiplied by 0. This 3 ms fade closes
    // sounds whose own decay hasn't reached silence. In a buffer shorter than both fades, they
    // overlap and multiply.
    for (size_t i = 0; i < out; ++i)
        b[b.size() - 1 - i] = static_cast<float>(b[b.size() - 1 - i] * static_cast<double>(i) / out);
    return b;
}

// A partial above the highest frequency the rate can hold would fold back as a wrong pitch.
double Audible(double hz) { return hz < 0.45 * kRate ? 1.0 : 0.0; }

// Draws one start phase per oscillator, in index order, so stacked waves don't all begin in step.
template <size_t N>
std::array<Osc, N> Phases(Rng& rng) {
    std::array<Osc, N> oscs;
    for (Osc& o : oscs) o = Osc(rng.Uniform());
    return oscs;
}

// The inharmonic square bank that cymbals and hats are made of, mixed with noise.
struct Metal {
    // Keeps a reference to the caller's generator, which must outlive this object. Six draws are
    // used here, before any noise.
    explicit Metal(Rng& r) : rng(r), oscs(Phases<6>(r)) {}
    double operator()() {
        static constexpr double kHz[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
        double m = 0;
        // Each call moves all six oscillators on by a sample, so call this once per sample and
        // reuse the result if two filters need it.
        for (size_t i = 0; i < oscs.size(); ++i) m += oscs[i].Square(kHz[i] * 1.9);
        return 0.09 * m + 0.6 * rng.Bipolar();
    }
    Rng& rng;
    std::array<Osc, 6> oscs;
};

}  // namespace

// ---- pitched instruments ----------------------------------------------------------------

Buffer Brass(double hz, double gate, Rng& rng, BrassShape shape) {
    const Adsr amp{shape.attack, 0.5, 0.78, 0.2};
    // The filter envelope rises more slowly than the loudness: with an attack of 0.035 s it takes
    // 0.076 s, so the note brightens after it starts to sound.
    const Adsr tone{shape.attack * 1.6 + 0.02, 0.45, 0.45, 0.2};
    static constexpr double kDetune[3] = {-8, 0, 7};
    std::array<double, 3> ratio{};
    for (size_t i = 0; i < ratio.size(); ++i) ratio[i] = Cents(kDetune[i]);
    auto saws = Phases<3>(rng);
    Osc sub(rng.Uniform()), vibrato;
    Svf lp;
    return Make(amp.Length(gate), [&](double t) {
        // Lips settle onto the note from just below it; vibrato arrives late, as a player's does.
        double scoop = 1 - 0.015 * std::exp(-t / 0.025);
        double vib = 1 + 0.003 * std::min(1.0, t / 0.4) * vibrato.Sine(5.2);
        // The drift is spread over the gate and then held: at -100 cents, a note is 50 cents flat
        // halfway through. Without a bend, the division by `gate` is skipped.
        double bend = shape.bendCents != 0 ? Cents(shape.bendCents * std::min(1.0, t / gate)) : 1.0;
        double f = hz * scoop * vib * bend;
        double x = 0;
        for (size_t i = 0; i < saws.size(); ++i) x += saws[i].Saw(f * ratio[i]);
        x = x / 3 + 0.3 * sub.Square(f * 0.5);
        // The cutoff follows the note. At 220 Hz and `bright` 1, it moves between 492 Hz with the
        // envelope at 0 and 1812 Hz with it at 1.
        lp.Set(hz * (1.1 + shape.bright * 6 * tone.At(t, gate)) + 250, 0.85);
        return lp.Tick(x).low * amp.At(t, gate);
    });
}

Buffer Pad(double hz, double gate, Rng& rng, double bright) {
    const Adsr amp{0.6, 1.2, 0.85, 1.4};
    static constexpr double kDetune[5] = {-13, -6, 0, 6, 13};
    std::array<double, 5> ratio{};
    for (size_t i = 0; i < ratio.size(); ++i) ratio[i] = Cents(kDetune[i]);
    auto saws = Phases<5>(rng);
    // The slow sweep starts at a random point, so the notes of a chord don't all brighten
    // together.
    Osc body(rng.Uniform()), lfo(rng.Uniform());
    Svf lp;
    OnePole hp(110);
    return Make(amp.Length(gate), [&](double t) {
        double x = 0;
        for (size_t i = 0; i < saws.size(); ++i) x += saws[i].Saw(hz * ratio[i]);
        x = x / 5 + 0.3 * body.Triangle(hz);
        // At 220 Hz and `bright` 1, the cutoff centres on 1840 Hz and sways between 1472 and 2208
        // Hz, once every four seconds.
        lp.Set((hz * 2 + 500 + 900 * bright) * (1 + 0.2 * lfo.Sine(0.25)), 0.6);
        return hp.HighPass(lp.Tick(x).low) * amp.At(t, gate);
    });
}

Buffer Strings(double hz, double gate, double tremoloHz, Rng& rng) {
    const Adsr amp{0.18, 0.6, 0.85, 0.5};
    static constexpr double kDetune[4] = {-9, -3, 3, 9};
    std::array<double, 4> ratio{};
    for (size_t i = 0; i < ratio.size(); ++i) ratio[i] = Cents(kDetune[i]);
    auto saws = Phases<4>(rng);
    Osc vibrato(rng.Uniform());
    Svf lp;
    // The cutoff depends only on the note, so it is set once here and not for each sample.
    lp.Set(hz * 3 + 1800, 0.7);
    OnePole hp(250);
    return Make(amp.Length(gate), [&](double t) {
        double f = hz * (1 + 0.0035 * std::min(1.0, t / 0.3) * vibrato.Sine(5.3));
        double x = 0;
        for (size_t i = 0; i < saws.size(); ++i) x += saws[i].Saw(f * ratio[i]);
        double bow = 1;
        // The cosine starts at its peak, so the first stroke is at full level; between strokes the
        // level falls to 0.35, never to silence. The power narrows the peaks: a quarter of the way
        // through a cycle the level is about 0.58.
        if (tremoloHz > 0) bow = 0.35 + 0.65 * std::pow(0.5 + 0.5 * std::cos(2 * kPi * tremoloHz * t), 1.5);
        return hp.HighPass(lp.Tick(x / 4).low) * bow * amp.At(t, gate);
    });
}

Buffer Bass(double hz, double gate, double bright) {
    const Adsr amp{0.003, 0.22, 0.55, 0.07};
    Osc saw, square, sub;
    Svf lp;
    return Make(amp.Length(gate), [&](double t) {
        double x = 0.6 * saw.Saw(hz) + 0.4 * square.Square(hz * Cents(3));
        lp.Set(hz * 1.5 + 120 + (200 + 2500 * bright) * std::exp(-t / 0.06), 1.2);
        // The sine joins after the filter, so the closing cutoff never thins the fundamental. With
        // no random draws, equal arguments give equal notes.
        return (0.9 * lp.Tick(x).low + 0.55 * sub.Sine(hz)) * amp.At(t, gate);
    });
}

Buffer Pluck(double hz, double bright) {
    Osc saw, square;
    Svf lp;
    return Make(0.7, [&](double t) {
        double x = 0.55 * saw.Saw(hz) + 0.45 * square.Square(hz * Cents(5), 0.3);
        // At 440 Hz and `bright` 0.5, the cutoff falls from 3690 Hz towards the note itself,
        // leaving little but the fundamental.
        lp.Set(hz + (500 + 5500 * bright) * std::exp(-t / 0.04), 1.0);
        return lp.Tick(x).low * std::min(1.0, t / 0.002) * std::exp(-t / 0.16);
    });
}

Buffer Mallet(double hz) {
    Osc a, b, c;
    return Make(1.4, [&](double t) {
        // The higher the partial, the sooner it dies, so the knock fades into a plain sine.
        // `Audible` mutes a partial that is too high without touching the others.
        double y = a.Sine(hz) * std::exp(-t / 0.35) + 0.3 * Audible(hz * 3.9) * b.Sine(hz * 3.9) * std::exp(-t / 0.04) +
                   0.1 * Audible(hz * 9.2) * c.Sine(hz * 9.2) * std::exp(-t / 0.012);
        return y * std::min(1.0, t / 0.001);
    });
}

Buffer Bell(double hz, double decay) {
    // FM at a 1:3.5 ratio rings like struck metal; the index falls, so the strike is bright
    // and the hum pure. The index is held to what keeps the strong sidebands (about index + 1
    // of them) below the highest frequency, or high bells would ring in wrong, folded pitches.
    Osc mod, glock, shimmer;
    double carrier = 0;
    // Solves hz + (index + 1) * 3.5 * hz = 0.45 * kRate for the index. At a rate of 48000, a 2000
    // Hz bell gets 1.8, while a 5000 Hz one gets 0 and loses its modulation. The cap of 2.4 is the
    // most the falling index below can ask for. `hz` must be above zero.
    const double room = std::clamp((0.45 * kRate - hz) / (3.5 * hz) - 1, 0.0, 2.4);
    return Make(decay * 5, [&](double t) {
        double index = std::min(room, 2.0 * std::exp(-t / (0.3 * decay)) + 0.4);
        double y = std::sin(2 * kPi * carrier + index * mod.Sine(hz * 3.5));
        carrier += hz / kRate;
        // Dropping whole cycles leaves the sine unchanged and keeps the phase small, so precision
        // doesn't wear away over a long ring.
        carrier -= std::floor(carrier);
        y += 0.3 * Audible(hz * 2.76) * glock.Sine(hz * 2.76) * std::exp(-t / (0.35 * decay));
        y += 0.12 * Audible(hz * 5.4) * shimmer.Sine(hz * 5.4) * std::exp(-t / (0.12 * decay));
        return y * std::exp(-t / decay) * std::min(1.0, t / 0.0015);
    });
}

Buffer Timpani(double hz, Rng& rng, double decay) {
    // The drum head's modes, not a harmonic series: that is what makes it a drum.
    struct Mode {
        double ratio, level, life;
    };
    static constexpr Mode kModes[7] = {{1.0, 1.0, 1.0},    {1.504, 0.5, 0.7},   {1.742, 0.32, 0.55}, {2.0, 0.28, 0.5},
                                       {2.245, 0.18, 0.4}, {2.494, 0.12, 0.33}, {2.8, 0.08, 0.28}};
    std::array<Osc, 7> modes;
    Svf head;
    head.Set(900, 0.7);
    return Make(3.2 * decay, [&](double t) {
        // The skin starts 5% sharp and settles. One factor bends every mode, so their ratios hold.
        double bend = 1 + 0.05 * std::exp(-t / 0.05);
        double y = 0;
        for (size_t i = 0; i < modes.size(); ++i)
            y += kModes[i].level * std::exp(-t / (0.55 * decay * kModes[i].life)) *
                 modes[i].Sine(hz * kModes[i].ratio * bend);
        double strike = head.Tick(rng.Bipolar()).low * std::exp(-t / 0.02) * 1.2;
        return 0.55 * y + strike;
    });
}

// ---- drums and effects ----------------------------------------------------------------

Buffer Kick(Rng& rng) {
    Osc body;
    OnePole lp(3000);
    return Make(0.8, [&](double t) {
        // The pitch drops from 166 Hz towards 46 Hz, passing about 90 Hz after 30 ms; this fall
        // gives the punch.
        double f = 46 + 120 * std::exp(-t / 0.03);
        return body.Sine(f) * std::exp(-t / 0.28) + 0.4 * lp.LowPass(rng.Bipolar()) * std::exp(-t / 0.004);
    });
}

Buffer Heartbeat() {
    Osc body;
    OnePole lp(400);
    return Make(0.5, [&](double t) {
        double f = 52 + 30 * std::exp(-t / 0.04);
        return lp.LowPass(body.Sine(f)) * std::min(1.0, t / 0.004) * std::exp(-t / 0.12);
    });
}

Buffer Tom(double hz, Rng& rng) {
    Osc body;
    Svf skin;
    skin.Set(hz * 2, 1.5);
    return Make(0.9, [&](double t) {
        double f = hz * (1 + 0.45 * std::exp(-t / 0.06));
        return body.Sine(f) * std::exp(-t / 0.28) + 0.25 * skin.Tick(rng.Bipolar()).band * std::exp(-t / 0.03);
    });
}

Buffer Snare(Rng& rng) {
    Osc body;
    Svf wires;
    wires.Set(2500, 0.7);
    return Make(0.6, [&](double t) {
        double tone = body.Sine(190 * (1 + 0.3 * std::exp(-t / 0.015))) * std::exp(-t / 0.08);
        // One tick gives both outputs. A second call would draw fresh noise and push the filter on
        // an extra sample.
        Svf::Out w = wires.Tick(rng.Bipolar());
        return 0.6 * tone + (w.band + 0.5 * w.high) * std::exp(-t / 0.13);
    });
}

Buffer Hat(Rng& rng, double decay) {
    Metal metal(rng);
    Svf hp;
    hp.Set(7000, 0.8);
    // Seven decay times bring the level to about a thousandth before the buffer ends.
    return Make(decay * 7, [&](double t) { return hp.Tick(metal()).high * std::exp(-t / decay); });
}

Buffer Tick(double hz, Rng& rng) {
    Osc a, b;
    Svf knock;
    knock.Set(hz * 2, 2);
    return Make(0.15, [&](double t) {
        return a.Sine(hz) * std::exp(-t / 0.018) + 0.4 * b.Sine(hz * 2.76) * std::exp(-t / 0.007) +
               0.3 * knock.Tick(rng.Bipolar()).band * std::exp(-t / 0.003);
    });
}

Buffer Click(Rng& rng) {
    Osc a, b;
    OnePole hp(3000);
    return Make(0.06, [&](double t) {
        return a.Sine(2100) * std::exp(-t / 0.005) + 0.5 * b.Sine(1200) * std::exp(-t / 0.01) +
               0.5 * hp.HighPass(rng.Bipolar()) * std::exp(-t / 0.0012);
    });
}

Buffer Crash(Rng& rng, double decay) {
    Metal metal(rng);
    Svf hp, sizzle;
    hp.Set(4000, 0.7);
    sizzle.Set(9000, 1);
    return Make(decay * 5, [&](double t) {
        double x = metal();
        double y = hp.Tick(x).high + 0.5 * sizzle.Tick(x).band;
        // Two decays add up to 1 at the strike: a 50 ms burst for the hit and a long one for the
        // wash.
        return y * (0.7 * std::exp(-t / decay) + 0.3 * std::exp(-t / 0.05));
    });
}

Buffer Swell(Rng& rng, double seconds) {
    Metal metal(rng);
    Svf hp;
    return Make(seconds, [&](double t) {
        double u = t / seconds;
        hp.Set(2500 + 4500 * u, 0.7);
        // The cube holds the level at an eighth by halfway and peaks at the end, so the buffer's
        // end belongs on the hit.
        return hp.Tick(metal()).high * u * u * u;
    });
}

Buffer Riser(Rng& rng, double seconds, double fromHz, double toHz) {
    Svf band;
    OnePole air(6000);
    return Make(seconds, [&](double t) {
        double u = t / seconds;
        // Sweeps by equal ratios, not equal steps: from 200 to 3200 Hz, the midpoint is 800. Both
        // frequencies must be above zero.
        band.Set(fromHz * std::pow(toHz / fromHz, u), 2.5);
        double n = rng.Bipolar();
        return (2 * band.Tick(n).band + 0.3 * u * air.HighPass(n)) * u * u;
    });
}

Buffer Whoosh(Rng& rng, double seconds, double fromHz, double toHz) {
    Svf band;
    return Make(seconds, [&](double t) {
        double u = t / seconds;
        band.Set(fromHz * std::pow(toHz / fromHz, u), 1.8);
        // Squared below, this gives a hump that is silent at both ends and loudest midway.
        double s = std::sin(kPi * u);
        return 2 * band.Tick(rng.Bipolar()).band * s * s;
    });
}

Buffer Boom(Rng& rng) {
    Osc body;
    OnePole lp(250);
    return Make(2.5, [&](double t) {
        double f = 38 * (1 + 0.9 * std::exp(-t / 0.07));
        return body.Sine(f) * std::exp(-t / 0.6) + 0.8 * lp.LowPass(rng.Bipolar()) * std::exp(-t / 0.2);
    });
}

Buffer Zap(double fromHz, double toHz, double seconds) {
    Osc tone, edge;
    OnePole lp(3000);
    return Make(seconds, [&](double t) {
        double f = fromHz * std::pow(toHz / fromHz, t / seconds);
        return (tone.Sine(f) + 0.3 * lp.LowPass(edge.Square(f))) * std::exp(-t / (0.45 * seconds));
    });
}

Buffer Blip(double hz, double seconds) {
    Osc o;
    OnePole lp(hz * 3);
    return Make(seconds, [&](double t) {
        return lp.LowPass(o.Square(hz)) * std::min(1.0, t / 0.002) * std::exp(-t / (0.5 * seconds));
    });
}

Buffer Tones(double hz1, double hz2, double seconds) {
    Osc a, b;
    return Make(seconds, [&](double t) {
        // The smaller of the two ramps wins, so a beep under 6 ms never reaches full level: one of
        // 4 ms peaks at about 0.67.
        double edge = std::min({1.0, t / 0.003, (seconds - t) / 0.003});
        return 0.5 * (a.Sine(hz1) + b.Sine(hz2)) * std::max(0.0, edge);
    });
}

Buffer Ring(double seconds) {
    // Two small bells struck by a clapper twenty-odd times a second.
    Osc a, b, c;
    return Make(seconds, [&](double t) {
        // The tanh flattens the sine into a nearly square gate between 0.1 and 1, with rounded
        // corners that don't click.
        double clapper = 0.55 + 0.45 * std::tanh(6 * std::sin(2 * kPi * 22 * t));
        double bells = a.Sine(1020) + 0.8 * b.Sine(1360) + 0.2 * c.Sine(1020 * 2.76);
        double edge = std::min({1.0, t / 0.01, (seconds - t) / 0.06});
        return 0.45 * bells * clapper * std::max(0.0, edge);
    });
}

Buffer Clap(Rng& rng, double centreHz) {
    // The decay and the filter's resonance are drawn per clap, so claps laid over each other
    // differ.
    const double tau = rng.Range(0.006, 0.015);
    Svf body, air;
    body.Set(centreHz, rng.Range(0.9, 1.6));
    air.Set(centreHz * 2.2, 0.8);
    return Make(tau * 8 + 0.003, [&](double t) {
        double n = rng.Bipolar();
        double a = t < 0.0004 ? t / 0.0004 : std::exp(-(t - 0.0004) / tau);
        return (1.6 * body.Tick(n).band + 0.4 * air.Tick(n).high) * a;
    });
}

Buffer Murmur(Rng& rng, double seconds) {
    // A buzzing voice through two vowel formants that glide from syllable to syllable.
    const double pitch = rng.Range(95, 230);
    Osc glottis(rng.Uniform()), drift(rng.Uniform());
    Svf f1, f2;
    // Smooths the on and off of each syllable, which would otherwise click.
    OnePole envelope(20);
    double target1 = rng.Range(350, 750), target2 = rng.Range(1000, 2200);
    double formant1 = target1, formant2 = target2;
    // With `end` at 0, the voice is silent until its first syllable, up to 0.3 s in.
    double next = rng.Range(0, 0.3), end = 0;
    return Make(seconds, [&](double t) {
        // Plans one syllable and the pause after it. Starting at 0.1 s, draws of 0.15 and 0.1 make
        // it sound until 0.25 s and the next one begin at 0.35 s.
        if (t >= next) {
            end = t + rng.Range(0.08, 0.25);
            next = end + rng.Range(0.02, 0.2);
            target1 = rng.Range(300, 800);
            target2 = rng.Range(900, 2400);
        }
        // Covers a thousandth of the remaining distance per sample, so the glide depends on the
        // rate: at 48000, about 21 ms to cover 63% of the way.
        formant1 += 0.001 * (target1 - formant1);
        formant2 += 0.001 * (target2 - formant2);
        f1.Set(formant1, 5);
        f2.Set(formant2, 6);
        double x = 0.7 * glottis.Saw(pitch * (1 + 0.06 * drift.Sine(0.7))) + 0.3 * rng.Bipolar();
        double level = envelope.LowPass(t < end ? 1.0 : 0.0);
        return (f1.Tick(x).band + 0.6 * f2.Tick(x).band) * level;
    });
}

}  // namespace synth::voice
