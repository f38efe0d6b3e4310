/*
 * Exercises a sound synthesiser from three sides: its building blocks called directly, the clips
 * the build left on disk, and the finished program run as a child process. The name sets below are
 * the expected clip table and also drive the loops over the files. Encoded sound is read back with
 * a small WAV reader of the tests' own, so the encoder is not checked by its own code. The tests
 * on built clips need the build to have filled the staged folder beforehand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "synth/Clips.h"
#include "synth/Synth.h"
#include "synth/Voices.h"

namespace {

namespace fs = std::filesystem;
using namespace synth;

// The sound player's clips by asset name, and the ones it loops.
const std::set<std::string> kAssetNames = {"pods",         "claps",      "TouchSound", "GameStart",    "Question1_5",
                                           "Question6_10", "Question11", "Question15", "RightAnswer",  "WrongAnswer",
                                           "50x50",        "CallFriend", "ZalHelp",    "SecondChance", "AnswerAccepted",
                                           "chooseAnswer", "time_up",    "win"};
const std::set<std::string> kLooped = {"Question1_5", "Question6_10", "Question11", "Question15", "SecondChance"};

const fs::path kStaged = VANTARO_BUILD_DIR "/gen/sounds";

// A path that cannot be opened gives an empty vector rather than an error, which ParseWav then
// refuses for its size.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The format fields start at zero, so a file without a "fmt " chunk still parses but fails the
// callers' checks on format, channels, rate and bits.
struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Reads a little-endian number of up to four bytes: 0x34 0x12 gives 0x34 | 0x12 << 8 = 0x1234.
// Nothing checks the range here, so the caller must know that at + bytes stays inside b.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// Walks the chunks as any reader would, rather than trusting a 44-byte header.
std::optional<Wav> ParseWav(const std::vector<uint8_t>& b) {
    // The size test has to come first, because the two tags are cut from bytes 0 to 11.
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return std::nullopt;
    // The RIFF length counts what follows its own eight bytes. Seven 16-bit samples after a
    // 44-byte header make 58 bytes and a length of 50; a file cut short or with bytes added fails
    // here.
    if (Le(b, 4, 4) != b.size() - 8) return std::nullopt;
    Wav wav;
    bool data = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        const size_t length = Le(b, at + 4, 4);
        // A chunk that claims more than the file holds refuses the whole file, which keeps the
        // sample reads below within bounds.
        if (at + 8 + length > b.size()) return std::nullopt;
        if (id == "fmt ") {
            wav.format = static_cast<int>(Le(b, at + 8, 2));
            wav.channels = static_cast<int>(Le(b, at + 10, 2));
            wav.rate = static_cast<int>(Le(b, at + 12, 4));
            wav.bits = static_cast<int>(Le(b, at + 22, 2));
        } else if (id == "data") {
            // Samples take two bytes, and i + 1 < length leaves out a lone last byte.
            for (size_t i = 0; i + 1 < length; i += 2)
                wav.samples.push_back(static_cast<int16_t>(Le(b, at + 8 + i, 2)));
            data = true;
        }
        // Chunks start on even offsets, so an odd length has a padding byte: a length of 5 moves
        // on by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    // A data chunk of length zero is accepted and gives no samples; only its absence is refused.
    if (!data) return std::nullopt;
    return wav;
}

// Root mean square as a fraction of full scale: samples of 16384 and -16384 give 0.5. The vector
// must not be empty, since the sum is divided by its size; the caller asserts a minimum length
// first.
double Rms(const std::vector<int16_t>& s) {
    double sum = 0;
    for (int16_t v : s) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size())) / 32768;
}

// Widening to int lets -32768 give 32768, which an int16_t cannot hold. No samples give 0.
int PeakOf(const std::vector<int16_t>& s) {
    int p = 0;
    for (int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

// Steady-state gain of `filter` for a sine of `hz`.
template <class Filter>
double Gain(double hz, Filter&& filter) {
    Osc osc;
    double peak = 0;
    // Runs for one second of samples and measures in the second half, when the filter's response
    // to the sudden start has died away. The input swings between -1 and 1, so the output's peak
    // is the gain itself.
    for (int i = 0; i < kRate; ++i) {
        double y = filter(osc.Sine(hz));
        if (i > kRate / 2) peak = std::max(peak, std::abs(y));
    }
    return peak;
}

// ---- the clip table -------------------------------------------------------------------

TEST(SynthClips, AreTheSoundPlayersEighteenAndLoopTheStageTracks) {
    std::set<std::string> names, looped;
    for (const Clip& clip : Clips()) {
        // insert reports false for a name already present. Comparing the sets alone would not show
        // a duplicate, as a set swallows it.
        EXPECT_TRUE(names.insert(std::string(clip.name)).second) << clip.name << " twice";
        if (clip.loop) looped.insert(std::string(clip.name));
    }
    EXPECT_EQ(names, kAssetNames);
    EXPECT_EQ(looped, kLooped);
}

TEST(SynthClips, LoopsLastWholeBeatsOfWholeSamples) {
    for (const Clip& clip : Clips()) {
        if (!clip.loop) continue;
        SCOPED_TRACE(std::string(clip.name));
        // A beat lasts kRate * 60 / bpm samples, kRate / 2 at 120 bpm, for example. A remainder
        // would make the loop's length a rounded one, and the beat would slip a little at each
        // turn.
        EXPECT_EQ(kRate * 60 % clip.bpm, 0);
        EXPECT_EQ(clip.beats, std::floor(clip.beats));
        EXPECT_EQ(static_cast<double>(clip.Samples()), clip.beats * kRate * 60 / clip.bpm);
        EXPECT_EQ(static_cast<int>(clip.beats) % 4, 0) << "whole bars";
    }
}

TEST(SynthNotes, NamesGiveEqualTemperedPitches) {
    struct Case {
        const char* name;
        int midi;
        double hz;
    };
    // Pitches follow 440 * 2^((midi - 69) / 12): F#5 is 78, nine semitones above A4, so 440 *
    // 2^(9/12) = 739.989.
    const Case cases[] = {
        {"A4", 69, 440}, {"C4", 60, 261.626}, {"Bb1", 34, 58.270}, {"F#5", 78, 739.989}, {"B0", 23, 30.868}};
    for (const Case& c : cases) {
        EXPECT_EQ(Midi(c.name), c.midi) << c.name;
        EXPECT_NEAR(Hz(c.name), c.hz, 0.01) << c.name;
    }
    // Malformed names give -1: a letter outside A to G, a missing octave, a stray character, a
    // second octave digit and an empty string.
    for (const char* bad : {"H4", "A", "A#", "Ax4", "A44", ""}) EXPECT_EQ(Midi(bad), -1) << bad;
}

// ---- building blocks ------------------------------------------------------------------

TEST(SynthFilters, PassBelowAndStopAboveTheirCutoffAndTheReverse) {
    // The filter lives inside the returned closure, which must be mutable because each sample
    // changes its state. Every row below calls the maker anew, so no row inherits another's state.
    auto onePoleLow = [](double cutoff) { return [f = OnePole(cutoff)](double x) mutable { return f.LowPass(x); }; };
    auto onePoleHigh = [](double cutoff) { return [f = OnePole(cutoff)](double x) mutable { return f.HighPass(x); }; };
    // One Tick yields the three outputs together; out picks low (0), band (1) or high (2).
    auto svf = [](double cutoff, double q, int out) {
        Svf f;
        f.Set(cutoff, q);
        return [f, out](double x) mutable {
            Svf::Out o = f.Tick(x);
            return out == 0 ? o.low : out == 1 ? o.band : o.high;
        };
    };
    struct Row {
        const char* what;
        double hz, min, max;
        std::function<double(double)> filter;
    };
    // The bounds follow the ideal curves with some room. A one-pole low-pass a decade above its
    // cutoff leaves 1 / sqrt(1 + 10^2), about 0.0995, under the 0.12 allowed. The second-order
    // low-pass three octaves up leaves about 1/64, under 0.02, and the band output at its centre
    // equals Q, hence 2.
    std::vector<Row> rows = {
        {"one-pole low-pass 500 Hz, 50 Hz", 50, 0.95, 1.01, onePoleLow(500)},
        {"one-pole low-pass 500 Hz, 5 kHz", 5000, 0, 0.12, onePoleLow(500)},
        {"one-pole high-pass 500 Hz, 50 Hz", 50, 0, 0.12, onePoleHigh(500)},
        {"one-pole high-pass 500 Hz, 5 kHz", 5000, 0.9, 1.1, onePoleHigh(500)},
        {"state-variable low 1 kHz, 100 Hz", 100, 0.98, 1.02, svf(1000, 0.707, 0)},
        {"state-variable low 1 kHz, 8 kHz", 8000, 0, 0.02, svf(1000, 0.707, 0)},
        {"state-variable band 1 kHz Q 2, 1 kHz", 1000, 1.95, 2.05, svf(1000, 2, 1)},
        {"state-variable band 1 kHz Q 2, 100 Hz", 100, 0, 0.11, svf(1000, 2, 1)},
        {"state-variable band 1 kHz Q 2, 8 kHz", 8000, 0, 0.11, svf(1000, 2, 1)},
        {"state-variable high 1 kHz, 100 Hz", 100, 0, 0.02, svf(1000, 0.707, 2)},
        {"state-variable high 1 kHz, 8 kHz", 8000, 0.98, 1.02, svf(1000, 0.707, 2)},
    };
    for (Row& r : rows) {
        double g = Gain(r.hz, r.filter);
        EXPECT_GE(g, r.min) << r.what;
        EXPECT_LE(g, r.max) << r.what;
    }
}

TEST(SynthLoudness, SoftLimitKeepsQuietSamplesAndBendsLoudOnesBelowFullScale) {
    Buffer b = {0.0f, 0.3f, -0.6f, 0.7f, -1.0f, 2.0f, -40.0f};
    // The knee is at 0.6: samples up to it come through unchanged, the knee itself included, while
    // 0.7 must already be bent a little.
    SoftLimit(b, 0.6);
    EXPECT_FLOAT_EQ(b[0], 0.0f);
    EXPECT_FLOAT_EQ(b[1], 0.3f);
    EXPECT_FLOAT_EQ(b[2], -0.6f);
    EXPECT_GT(b[3], 0.65f);
    EXPECT_LT(b[3], 0.7f);
    // The comparison is strict, so inputs of 2 and -40 must still differ in size after limiting. A
    // hard clip, which makes both 1, would fail.
    for (size_t i = 3; i + 1 < b.size(); ++i) EXPECT_LT(std::abs(b[i]), std::abs(b[i + 1])) << "keeps the order";
    for (float s : b) EXPECT_LE(std::abs(s), 1.0f);
    EXPECT_LT(b[4], 0.0f);
}

TEST(SynthLoudness, ALoopTurnsToBeginAtTheQuietestZeroCrossingShortlyBefore) {
    // One cycle of a sine begun at its crest: the crossings lie a quarter and three quarters on.
    const size_t n = 400;
    Buffer b(n);
    // The half-sample offset puts the zeros between samples, at 99.5 and 299.5. Sample 300 is then
    // about 0.0079, inside the 0.01 allowed below.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<float>(std::cos(2 * kPi * (static_cast<double>(i) + 0.5) / n));
    Buffer turned = b;
    // The search reaches 150 samples back from the start, which in a loop means from the end:
    // sample 300 lies 100 back and is found. Sample 100 is just as near, but ahead.
    StartAtZeroCrossing(turned, 150.0 / kRate);
    EXPECT_EQ(turned.front(), b[300]) << "the crossing a quarter cycle back, not the one ahead";
    EXPECT_LT(std::abs(turned.front()), 0.01f);
    EXPECT_LT(std::abs(turned.back()), 0.01f);
    EXPECT_TRUE(std::is_permutation(turned.begin(), turned.end(), b.begin())) << "the loop turned, not changed";
    // Out of reach of any crossing, it stays as it was.
    Buffer kept = b;
    // Fifty samples back ends at 350, short of the crossing near 300.
    StartAtZeroCrossing(kept, 50.0 / kRate);
    EXPECT_EQ(kept, b);
}

TEST(SynthWav, EncodesSixteenBitMonoAndClampsBeyondFullScale) {
    auto wav = ParseWav(EncodeWav({0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 3.0f, -3.0f}));
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->format, 1);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->rate, kRate);
    EXPECT_EQ(wav->bits, 16);
    // Full scale is 32767 on both sides, so -1 gives -32767 and not -32768. Half of it, 16383.5,
    // rounds to 16384, and 3 and -3 are held at the ends.
    EXPECT_EQ(wav->samples, (std::vector<int16_t>{0, 16384, -16384, 32767, -32767, 32767, -32767}));
}

// A loop must sound like its score played over and over with nothing cut off: the same
// sounds, some running past the end, some sent to the reverb and echo, drawn once on a
// looping track and many times in a row on a plain one, end the same way.
TEST(SynthTrack, ALoopIsItsScorePlayedOverAndOver) {
    const size_t n = kRate / 2;
    Rng rng(7);
    // Both sounds are made once and placed on both tracks, so the random part of the hit cannot
    // differ between them.
    const Buffer ring = voice::Bell(880, 0.3);  // far longer than the loop
    const Buffer hit = voice::Tom(150, rng);
    auto draw = [&](Track& t, double offset) {
        t.Place(offset + 0.05, hit, 0.8, {1, 0.5, 0});
        t.Place(offset + 0.4, ring, 0.5, {1, 0.3, 0.4});
    };
    const size_t times = 24;  // twelve seconds: long enough for the tails to settle
    Track loop(n, true), played(times * n, false);
    // Both tracks need the same echo settings, or the comparison would measure the settings rather
    // than the wrapping.
    for (Track* t : {&loop, &played}) {
        t->echoSeconds = 0.11;
        t->echoFeedback = 0.5;
    }
    draw(loop, 0);
    for (size_t k = 0; k < times; ++k) draw(played, 0.5 * static_cast<double>(k));
    const Buffer a = loop.Mixdown();
    const Buffer b = played.Mixdown();
    ASSERT_EQ(a.size(), n);
    double peak = Peak(a), worst = 0;
    // Compares with the last of the 24 passes, which starts at sample 23 * n. Earlier passes lack
    // part of the tails that the loop already carries from its previous rounds.
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, static_cast<double>(std::abs(a[i] - b[(times - 1) * n + i])));
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(worst, 2e-3 * peak);
    // What runs past the end of a plain track is cut, not wrapped.
    Track once(n, false);
    // The sounds fall at 0.35 s and 0.7 s of a half-second track, so the second starts beyond the
    // end. If it were wrapped, it would come in at 0.2 s, and tails could reach sample 0.
    draw(once, 0.3);
    EXPECT_EQ(once.Mixdown()[0], 0.0f);
}

// ---- the clips the build made -----------------------------------------------------------

TEST(SynthBuiltClips, AreSoundingLevelAndUnclipped) {
    for (const std::string& name : kAssetNames) {
        SCOPED_TRACE(name);
        auto wav = ParseWav(ReadBytes(kStaged / (name + ".wav")));
        ASSERT_TRUE(wav);
        EXPECT_EQ(wav->format, 1);
        EXPECT_EQ(wav->channels, 1);
        EXPECT_EQ(wav->rate, kRate);
        EXPECT_EQ(wav->bits, 16);
        const auto& s = wav->samples;
        // At least 50 ms of sound. It is an assertion because Rms, front and back below need
        // samples to work on.
        ASSERT_GT(s.size(), static_cast<size_t>(kRate / 20));
        EXPECT_GT(Rms(s), 0.05) << "sounding, not a silent stand-in";
        const Clip* clip = FindClip(name);
        ASSERT_TRUE(clip);
        // Peak level in decibels below full scale, the unit of the clip's level: a peak of 16384
        // gives 20 * log10(0.5), about -6.02.
        const double peakDb = 20 * std::log10(PeakOf(s) / 32768.0);
        EXPECT_NEAR(peakDb, clip->level, 0.5);
        size_t pinned = 0;
        // EncodeWav holds louder samples at 32767, so a sample of that size would be a sign of
        // clipping. The comparison adds 0 or 1.
        for (int16_t v : s) pinned += std::abs(static_cast<int>(v)) >= 32767;
        EXPECT_EQ(pinned, 0u);
        if (!kLooped.count(name)) {
            EXPECT_EQ(s.front(), 0) << "a one-shot starts at rest";
            EXPECT_EQ(s.back(), 0) << "and ends at rest";
        }
    }
}

TEST(SynthBuiltClips, LoopsJoinTheirEndToTheirStartWithoutAClick) {
    for (const std::string& name : kLooped) {
        SCOPED_TRACE(name);
        auto wav = ParseWav(ReadBytes(kStaged / (name + ".wav")));
        ASSERT_TRUE(wav);
        // The loop as it plays: its last 10 ms, then its first 10 ms.
        const auto& s = wav->samples;
        const size_t side = kRate / 100;
        std::vector<double> seam(s.end() - static_cast<long>(side), s.end());
        seam.insert(seam.end(), s.begin(), s.begin() + static_cast<long>(side));
        auto step = [&](size_t i) { return seam[i + 1] - seam[i]; };
        double largestStep = 0, largestBend = 0;
        for (size_t i = 1; i + 1 < seam.size(); ++i) {
            // step(side - 1) is the jump over the join, and the bends at side - 1 and side both
            // contain it. Left in, they would let the join be measured against itself.
            if (i == side - 1 || i == side - 2 || i == side) continue;  // the pairs across the join
            largestStep = std::max(largestStep, std::abs(step(i)));
            largestBend = std::max(largestBend, std::abs(step(i) - step(i - 1)));
        }
        // The first play starts from rest too: the loop begins where the wave crosses zero.
        EXPECT_LE(std::abs(s.front()), 64);
        EXPECT_LE(std::abs(s.back()), 64);
        // The two samples lie on opposite sides of zero, or one is exactly zero, so the wave
        // crosses zero at the join.
        EXPECT_TRUE((s.back() < 0) != (s.front() < 0) || s.back() == 0 || s.front() == 0);
        const double jump = std::abs(step(side - 1));
        const double bend = std::abs(step(side - 1) - step(side - 2));
        EXPECT_LT(jump, 0.05 * PeakOf(s));
        EXPECT_LE(jump, largestStep) << "no bigger than any step nearby";
        EXPECT_LE(bend, largestBend) << "and the slope carries on";
    }
}

TEST(SynthProgram, WritesTheSameBytesOnEveryRun) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("vantaro-synth-" + std::to_string(::getpid()));
    const fs::path first = root / "first", second = root / "second";
    for (const fs::path& out : {first, second}) {
        const std::string command = std::string("\"") + VANTARO_SYNTH_EXE + "\" \"" + out.string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    for (const std::string& name : kAssetNames) {
        SCOPED_TRACE(name);
        const auto bytes = ReadBytes(first / (name + ".wav"));
        // ReadBytes gives an empty vector for a missing file, so without this check two missing
        // files would count as equal.
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, ReadBytes(second / (name + ".wav")));
        EXPECT_EQ(bytes, ReadBytes(kStaged / (name + ".wav"))) << "the build's clip is the program's";
    }
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(first)) written.insert(entry.path().stem().string());
    EXPECT_EQ(written, kAssetNames);
    fs::remove_all(root);
}

TEST(SynthProgram, RendersOnlyTheClipsNamedAndRefusesUnknownOnes) {
    const fs::path out = fs::temp_directory_path() / ("vantaro-synth-some-" + std::to_string(::getpid()));
    const std::string exe = std::string("\"") + VANTARO_SYNTH_EXE + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system((exe + " pods 50x50").c_str()), 0);
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(out)) written.insert(entry.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"pods.wav", "50x50.wav"}));
    // Question16 is not in the clip table. The program's error text is sent away, and the exit
    // status alone decides.
    EXPECT_NE(std::system((exe + " Question16 2>/dev/null").c_str()), 0);
    fs::remove_all(out);
}

}  // namespace
