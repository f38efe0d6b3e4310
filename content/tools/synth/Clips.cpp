// Sections: shared figures · stage loops · answer cues · lifeline cues · jingle, applause, fanfare ·
// the clip table and the master stage.
//
// The harmonic plan: the stage loops climb, D minor, E minor, F minor, then F-sharp minor
// over a pedal, and get faster and denser; a woodblock clock ticks through all of
// them, a little higher each stage. Right answers and the win turn to D major.
#include "synth/Clips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "synth/Voices.h"

namespace synth {

namespace {

using namespace voice;

// ---- shared figures -------------------------------------------------------------------

Send Wet(double reverb, double echo = 0) { return {1, reverb, echo}; }

template <class Voice>
void Chord(Score& s, double beat, std::initializer_list<const char*> notes, double gain, Send send, Voice&& voice) {
    for (const char* n : notes) s.Put(beat, voice(Hz(n)), gain, send);
}

// An arpeggio figure over four chord tones, one note per step.
constexpr std::array<int, 8> kFigure = {0, 2, 1, 3, 2, 1, 3, 1};

// A timpani roll whose strokes grow from `from` to `to`.
void Roll(Score& s, double beat, double beats, const char* note, double from, double to, double stroke = 0.125) {
    const int strokes = static_cast<int>(std::lround(beats / stroke));
    for (int i = 0; i < strokes; ++i) {
        double u = strokes > 1 ? static_cast<double>(i) / (strokes - 1) : 1;
        s.Put(beat + i * stroke, Timpani(Hz(note), s.rng, 0.5), from + (to - from) * u, Wet(0.3));
    }
}

// A crowd clapping from `start` to about `end` (seconds): every clapper has a pace and a
// hand sound of their own, joins in a little late and stops at a time of their own.
void Applause(Score& s, double start, double end, double level) {
    for (int c = 0; c < 30; ++c) {
        const double rate = s.rng.Range(3.2, 5.0);
        const double centre = s.rng.Range(900, 2600);
        const double gain = level * s.rng.Range(0.3, 1.0);
        const double stop = end - s.rng.Range(0.2, 1.6);
        for (double t = start + s.rng.Range(0, 0.35); t < stop; t += (1 + 0.08 * s.rng.Bipolar()) / rate) {
            double shape = std::min(1.0, (t - start) / 0.3 + 0.2) * std::min(1.0, (stop - t) / 0.8 + 0.25);
            s.track.Place(t, Clap(s.rng, centre * s.rng.Range(0.93, 1.07)), gain * shape * s.rng.Range(0.7, 1.0),
                          Wet(0.35));
        }
    }
}

// ---- stage loops ------------------------------------------------------------------------

struct Bar {
    const char* root;
    std::array<const char*, 4> chord;
    std::array<const char*, 4> tones;  // the figure's notes
};

// Questions 2 to 5: a calm pulse. Eighth-note bass, a soft pad, a heartbeat on the bar.
void Question1to5(Score& s) {
    s.track.echoSeconds = s.Seconds(0.75);
    s.track.echoFeedback = 0.4;
    const Bar bars[4] = {
        {"D2", {"D3", "F3", "A3", "E4"}, {"A4", "D5", "E5", "F5"}},
        {"Bb1", {"Bb2", "F3", "A3", "D4"}, {"F4", "Bb4", "D5", "F5"}},
        {"G1", {"G2", "F3", "Bb3", "D4"}, {"G4", "Bb4", "D5", "F5"}},
        {"A1", {"A2", "E3", "G3", "C#4"}, {"E4", "A4", "C#5", "G5"}},
    };
    for (int b = 0; b < 4; ++b) {
        const Bar& bar = bars[b];
        const double at = 4.0 * b;
        for (const char* n : bar.chord) s.Put(at, Pad(Hz(n), s.Seconds(3.9), s.rng, 0.5), 0.1, Wet(0.4));
        for (int e = 0; e < 8; ++e) {
            s.Put(at + 0.5 * e, Bass(Hz(bar.root), s.Seconds(0.35), 0.2), e % 2 == 0 ? 0.42 : 0.28);
            s.Put(at + 0.5 * e, Pluck(Hz(bar.tones[kFigure[e]]), 0.25), 0.07, Wet(0.25, 0.35));
        }
        s.Put(at, Heartbeat(), 0.5);
        s.Put(at + 2, Heartbeat(), 0.3);
        for (int beat = 0; beat < 4; ++beat) s.Put(at + beat, Tick(2300, s.rng), beat == 0 ? 0.1 : 0.07, Wet(0.2));
    }
    s.Put(0, Bell(Hz("A5"), 1.4), 0.06, Wet(0.5, 0.3));
    s.Put(8, Bell(Hz("F5"), 1.4), 0.06, Wet(0.5, 0.3));
}

// Questions 6 to 10: more urgent. A galloping sixteenth bass, tremolo strings, a drum fill
// that throws the loop back to its start.
void Question6to10(Score& s) {
    s.track.echoSeconds = s.Seconds(0.75);
    s.track.echoFeedback = 0.35;
    const Bar bars[4] = {
        {"E2", {"E3", "G3", "B3", "F#4"}, {"B4", "E5", "F#5", "G5"}},
        {"C2", {"C3", "E3", "G3", "B3"}, {"G4", "B4", "C5", "E5"}},
        {"A1", {"A2", "E3", "G3", "C4"}, {"A4", "C5", "E5", "G5"}},
        {"B1", {"B2", "F#3", "A3", "D#4"}, {"F#4", "A4", "B4", "D#5"}},
    };
    const double tremolo = s.bpm / 60 * 4;
    for (int b = 0; b < 4; ++b) {
        const Bar& bar = bars[b];
        const double at = 4.0 * b;
        for (const char* n : bar.chord) s.Put(at, Pad(Hz(n), s.Seconds(3.9), s.rng, 0.7), 0.08, Wet(0.35));
        for (int k : {1, 3}) s.Put(at, Strings(Hz(bar.tones[k]), s.Seconds(3.9), tremolo, s.rng), 0.05, Wet(0.4));
        for (int q = 0; q < 16; ++q) {
            const double t = at + 0.25 * q;
            const int step = q % 4;
            if (step != 1) {
                double hz = Hz(bar.root) * (q == 15 ? 2 : 1);
                s.Put(t, Bass(hz, s.Seconds(0.2), 0.45), step == 0 ? 0.38 : 0.28);
            }
            s.Put(t, Pluck(Hz(bar.tones[kFigure[q % 4]]), 0.4), 0.055, Wet(0.2, 0.3));
            s.Put(t, Hat(s.rng, 0.03), step == 2 ? 0.06 : 0.022);
        }
        s.Put(at, Kick(s.rng), 0.5);
        s.Put(at + 2, Kick(s.rng), 0.45);
        s.Put(at + 2.75, Kick(s.rng), 0.25);
        for (int beat = 0; beat < 4; ++beat) s.Put(at + beat, Tick(2600, s.rng), 0.08, Wet(0.2));
    }
    s.Put(0, Timpani(Hz("E2"), s.rng), 0.45, Wet(0.3));
    s.Put(8, Timpani(Hz("A1"), s.rng), 0.4, Wet(0.3));
    Chord(s, 12, {"B2", "F#3", "A3", "D#4"}, 0.09, Wet(0.35), [&](double hz) {
        return Brass(hz, s.Seconds(3.7), s.rng, {1.2, 0.7});
    });
    const double toms[4] = {200, 160, 130, 100};
    for (int i = 0; i < 4; ++i) s.Put(15 + 0.25 * i, Tom(toms[i], s.rng), 0.3, Wet(0.3));
}

// Questions 11 to 14: intense. Four-to-the-floor, octave bass, brass stabs, a timpani roll
// and a riser into the crash that starts the loop again.
void Question11(Score& s) {
    struct Stage3Bar {
        const char* root;
        std::array<const char*, 3> stab;
        std::array<const char*, 2> high;
    };
    const Stage3Bar bars[4] = {
        {"F1", {"F3", "Ab3", "C4"}, {"F5", "C6"}},
        {"Db2", {"F3", "Ab3", "Db4"}, {"F5", "Ab5"}},
        {"Gb1", {"Gb3", "Bb3", "Db4"}, {"Gb5", "Db6"}},
        {"C2", {"E3", "Bb3", "Db4"}, {"E5", "Bb5"}},
    };
    const double tremolo = s.bpm / 60 * 4;
    for (int b = 0; b < 4; ++b) {
        const Stage3Bar& bar = bars[b];
        const double at = 4.0 * b;
        for (const char* n : bar.stab) s.Put(at, Pad(Hz(n), s.Seconds(3.9), s.rng, 0.8), 0.05, Wet(0.3));
        for (const char* n : bar.high) s.Put(at, Strings(Hz(n), s.Seconds(3.9), tremolo, s.rng), 0.04, Wet(0.4));
        for (int q = 0; q < 16; ++q) {
            const double t = at + 0.25 * q;
            double hz = Hz(bar.root) * (q % 2 == 1 ? 2 : 1);
            s.Put(t, Bass(hz, s.Seconds(0.18), 0.6), q % 4 == 0 ? 0.36 : (q % 2 == 0 ? 0.3 : 0.22));
            s.Put(t, Hat(s.rng, 0.025), q % 4 == 2 ? 0.06 : 0.03);
        }
        for (int beat = 0; beat < 4; ++beat) {
            s.Put(at + beat, Kick(s.rng), 0.5);
            s.Put(at + beat, Tick(2900, s.rng), 0.07, Wet(0.2));
        }
        s.Put(at + 1, Snare(s.rng), 0.28, Wet(0.25));
        s.Put(at + 3, Snare(s.rng), 0.28, Wet(0.25));
        const std::array<std::pair<double, double>, 4> stabs = {{{0, 0.5}, {1.5, 0.4}, {3, 0.3}, {3.5, 0.4}}};
        for (auto [beat, gate] : stabs) {
            for (const char* n : bar.stab)
                s.Put(at + beat, Brass(Hz(n), s.Seconds(gate), s.rng, {0.02, 0.9}), 0.1, Wet(0.3));
        }
    }
    s.Put(0, Timpani(Hz("F2"), s.rng), 0.55, Wet(0.3));
    s.Put(0, Crash(s.rng, 1.2), 0.1, Wet(0.3));
    Roll(s, 14, 2, "C2", 0.1, 0.45, 0.25);
    s.Put(12, Riser(s.rng, s.Seconds(4), 300, 6000), 0.12, Wet(0.3));
}

// The last question: a held breath. A pedal bass, a heartbeat, a high cluster that will not
// resolve and a reversed cymbal that pulls back to the top.
void Question15(Score& s) {
    struct PedalBar {
        std::array<const char*, 4> chord;
        double bright;
    };
    const PedalBar bars[4] = {
        {{"F#2", "C#3", "F#3", "A3"}, 0.25},
        {{"F#2", "D3", "F#3", "A3"}, 0.35},
        {{"F#2", "E3", "G#3", "B3"}, 0.5},
        {{"F#2", "F3", "G#3", "B3"}, 0.7},
    };
    const double tremolo = s.bpm / 60 * 4;
    for (int b = 0; b < 4; ++b) {
        const PedalBar& bar = bars[b];
        const double at = 4.0 * b;
        for (const char* n : bar.chord) s.Put(at, Brass(Hz(n), s.Seconds(3.8), s.rng, {0.35, 0.35}), 0.07, Wet(0.35));
        for (const char* n : {"F#5", "G5"}) s.Put(at, Strings(Hz(n), s.Seconds(3.9), tremolo, s.rng), 0.035, Wet(0.45));
        if (b == 3) s.Put(at, Strings(Hz("C#6"), s.Seconds(3.9), tremolo, s.rng), 0.03, Wet(0.45));
        for (int e = 0; e < 8; ++e)
            s.Put(at + 0.5 * e, Bass(Hz("F#1"), s.Seconds(0.35), bar.bright), e % 2 == 0 ? 0.38 : 0.3);
        for (int q = 0; q < 16; ++q) {
            double beat = at + 0.25 * q;
            s.Put(beat, Hat(s.rng, 0.025), 0.015 + 0.03 * beat / 16 + (q % 4 == 2 ? 0.02 : 0));
        }
        for (int beat = 0; beat < 4; ++beat) {
            s.Put(at + beat, Tick(3100, s.rng), 0.09, Wet(0.2));
            if (b == 3) s.Put(at + beat + 0.5, Tick(3100, s.rng), 0.06, Wet(0.2));
        }
        s.Put(at, Kick(s.rng), 0.35);
        s.Put(at, Timpani(Hz(b == 2 ? "C#2" : "F#2"), s.rng), 0.45, Wet(0.3));
    }
    for (int beat = 0; beat < 16; beat += 2) {
        s.Put(beat, Heartbeat(), 0.6);
        s.Put(beat + 0.5, Heartbeat(), 0.4);
    }
    const std::array<std::pair<double, const char*>, 4> line = {{{2, "C#6"}, {6, "D6"}, {10, "C#6"}, {14, "A5"}}};
    for (auto [beat, note] : line) s.Put(beat, Bell(Hz(note), 1.5), 0.06, Wet(0.5, 0.3));
    s.Put(14, Swell(s.rng, s.Seconds(2)), 0.1, Wet(0.3));
    s.Put(0, Crash(s.rng, 1.5), 0.08, Wet(0.3));
}

// The second try: still tense, but lighter. A floating add9 and sharp-eleven, bells circling.
void SecondChance(Score& s) {
    s.track.echoSeconds = s.Seconds(0.75);
    s.track.echoFeedback = 0.4;
    const Bar bars[2] = {
        {"A1", {"A2", "E3", "B3", "C4"}, {"E5", "A5", "B5", "C6"}},
        {"F1", {"F2", "C3", "E3", "B3"}, {"C5", "E5", "A5", "B5"}},
    };
    for (int b = 0; b < 2; ++b) {
        const Bar& bar = bars[b];
        const double at = 4.0 * b;
        for (const char* n : bar.chord) s.Put(at, Pad(Hz(n), s.Seconds(3.9), s.rng, 0.7), 0.09, Wet(0.45));
        s.Put(at, Strings(Hz(b == 0 ? "A5" : "G5"), s.Seconds(3.9), 0, s.rng), 0.03, Wet(0.5));
        for (int e = 0; e < 8; ++e) s.Put(at + 0.5 * e, Bell(Hz(bar.tones[kFigure[e]]), 0.9), 0.06, Wet(0.45, 0.3));
        for (int beat = 0; beat < 4; ++beat) {
            s.Put(at + beat, Bass(Hz(bar.root), s.Seconds(0.7), 0.2), 0.35);
            s.Put(at + beat, Tick(2000, s.rng), 0.06, Wet(0.2));
        }
        s.Put(at, Heartbeat(), 0.4);
        s.Put(at + 0.5, Heartbeat(), 0.25);
    }
}

// ---- answer cues ----------------------------------------------------------------------

// Locked in, early questions: a mallet rising a fourth over a soft chord.
void ChooseAnswer(Score& s) {
    s.Put(0, Mallet(Hz("A4")), 0.35, Wet(0.3));
    s.Put(0.09, Mallet(Hz("D5")), 0.4, Wet(0.3));
    Chord(s, 0.09, {"D4", "F4", "A4"}, 0.1, Wet(0.35), [](double hz) { return Pluck(hz, 0.5); });
    s.Put(0.09, Kick(s.rng), 0.25);
}

// Locked in, from question six: a hit, then a tremolo cluster and a slowing heartbeat that
// hold the breath through the pause before the verdict.
void AnswerAccepted(Score& s) {
    s.Put(0, Timpani(Hz("D2"), s.rng), 0.8, Wet(0.35));
    s.Put(0, Boom(s.rng), 0.6);
    Chord(s, 0, {"D2", "A2", "D3"}, 0.2, Wet(0.35), [&](double hz) { return Brass(hz, 0.35, s.rng, {0.02, 0.8}); });
    s.Put(0, Crash(s.rng, 0.8), 0.06, Wet(0.3));
    for (const char* n : {"D4", "Eb4", "A4"}) s.Put(0.05, Strings(Hz(n), 2.0, 8, s.rng), 0.07, Wet(0.45));
    s.Put(0.3, Strings(Hz("A5"), 1.8, 8, s.rng), 0.035, Wet(0.5));
    const std::array<std::pair<double, double>, 4> beats = {{{0.9, 0.35}, {1.15, 0.22}, {1.9, 0.3}, {2.15, 0.18}}};
    for (auto [t, gain] : beats) s.Put(t, Heartbeat(), gain);
}

// Right: a D-major brass chord under a rising bell arpeggio that sparkles away.
void RightAnswer(Score& s) {
    s.track.echoSeconds = s.Seconds(0.375);
    Chord(s, 0, {"D4", "F#4", "A4", "D5"}, 0.15, Wet(0.4), [&](double hz) { return Brass(hz, s.Seconds(0.5), s.rng); });
    Chord(s, 0, {"D3", "F#3", "A3", "D4"}, 0.07, Wet(0.5),
          [&](double hz) { return Pad(hz, s.Seconds(1.5), s.rng, 1); });
    s.Put(0, Timpani(Hz("D2"), s.rng), 0.5, Wet(0.3));
    const std::array<std::pair<const char*, double>, 5> arpeggio = {
        {{"A5", 0.25}, {"D6", 0.25}, {"F#6", 0.25}, {"A6", 0.28}, {"D7", 0.32}}};
    for (size_t i = 0; i < arpeggio.size(); ++i) {
        double decay = i + 1 == arpeggio.size() ? 1.6 : 1.0;
        s.Put(0.125 * static_cast<double>(i), Bell(Hz(arpeggio[i].first), decay), arpeggio[i].second, Wet(0.45, 0.25));
    }
    const char* sparkle[] = {"E7", "A7", "F#7", "D7", "B6", "A6"};
    for (int i = 0; i < 6; ++i) s.Put(0.6 + 0.18 * i, Bell(Hz(sparkle[i]), 0.6), 0.06 * (1 - i / 8.0), Wet(0.5, 0.3));
}

// Wrong: a brass line falls through B-flat, A and F to a low D that sags, over a dark chord.
void WrongAnswer(Score& s) {
    const std::array<std::pair<double, const char*>, 3> fall = {{{0, "Bb4"}, {1.0 / 3, "A4"}, {2.0 / 3, "F4"}}};
    for (auto [beat, note] : fall) s.Put(beat, Brass(Hz(note), s.Seconds(0.3), s.rng, {0.025, 0.7}), 0.3, Wet(0.35));
    s.Put(1, Brass(Hz("D4"), s.Seconds(1.8), s.rng, {0.025, 0.7, -45}), 0.3, Wet(0.35));
    Chord(s, 1, {"D2", "A2", "D3", "F3"}, 0.15, Wet(0.35), [&](double hz) {
        return Brass(hz, s.Seconds(1.8), s.rng, {0.03, 0.4, -30});
    });
    s.Put(1, Timpani(Hz("D2"), s.rng), 0.7, Wet(0.3));
    s.Put(1, Boom(s.rng), 0.5);
}

// Time up: the clock hurries, then a low tritone sags under a hit.
void TimeUp(Score& s) {
    const std::array<std::pair<double, double>, 5> ticks = {
        {{0, 0.25}, {0.16, 0.28}, {0.3, 0.31}, {0.41, 0.34}, {0.5, 0.37}}};
    for (auto [t, gain] : ticks) s.Put(t, Tick(3000, s.rng), gain, Wet(0.2));
    Chord(s, 0.6, {"E2", "Bb2", "E3"}, 0.2, Wet(0.3), [&](double hz) {
        return Brass(hz, 1.0, s.rng, {0.01, 0.9, -100});
    });
    s.Put(0.6, Timpani(Hz("E2"), s.rng), 0.7, Wet(0.3));
    s.Put(0.6, Boom(s.rng), 0.6);
    s.Put(0.6, Crash(s.rng, 0.6), 0.1, Wet(0.3));
}

// ---- lifeline cues --------------------------------------------------------------------

// Fifty-fifty: a whoosh and two zaps, the two answers taken away, then an open fifth.
void FiftyFifty(Score& s) {
    s.Put(0, Whoosh(s.rng, 0.45, 5000, 500), 0.3, Wet(0.3));
    s.Put(0.05, Zap(1800, 250, 0.22), 0.3, Wet(0.3, 0.2));
    s.Put(0.25, Zap(1500, 200, 0.22), 0.3, Wet(0.3, 0.2));
    s.Put(0.45, Bell(Hz("D5"), 0.8), 0.2, Wet(0.4));
    s.Put(0.45, Bell(Hz("A5"), 0.8), 0.2, Wet(0.4));
}

// Call a friend: a number dialled, then the bell of the telephone, over a soft chord.
void CallFriend(Score& s) {
    static constexpr std::array<std::pair<double, double>, 7> kDigits = {
        {{697, 1209}, {770, 1336}, {852, 1477}, {697, 1336}, {941, 1336}, {770, 1209}, {852, 1336}}};
    for (size_t i = 0; i < kDigits.size(); ++i)
        s.Put(0.11 * static_cast<double>(i), Tones(kDigits[i].first, kDigits[i].second, 0.07), 0.18, Wet(0.15));
    s.Put(0.9, Ring(0.65), 0.15, Wet(0.3));
    s.Put(1.75, Ring(0.45), 0.12, Wet(0.3));
    Chord(s, 0, {"D3", "F3", "A3", "E4"}, 0.06, Wet(0.4), [&](double hz) { return Pad(hz, 1.8, s.rng, 0.6); });
}

// Ask the audience: a crowd talking while the votes are counted in faster and faster
// blips, then the result chimes.
void ZalHelp(Score& s) {
    for (int v = 0; v < 12; ++v) s.Put(0, Murmur(s.rng, 2.6), 0.06, Wet(0.4));
    static constexpr const char* kVotes[10] = {"D5", "E5", "F#5", "A5", "B5", "D6", "E6", "F#6", "A6", "B6"};
    double step = 0.14;
    for (double t = 0.15; t < 1.9; t += step, step = std::max(0.04, step * 0.9)) {
        int top = 4 + static_cast<int>(6 * t / 1.9);
        s.Put(t, Blip(Hz(kVotes[s.rng.Next() % static_cast<uint64_t>(top)]), 0.06), 0.25, Wet(0.2, 0.2));
    }
    Chord(s, 2.0, {"D6", "F#6", "A6"}, 0.18, Wet(0.45, 0.2), [](double hz) { return Bell(hz, 0.9); });
    Chord(s, 0, {"D3", "A3", "E4", "F#4"}, 0.05, Wet(0.4), [&](double hz) { return Pad(hz, 2.2, s.rng, 0.6); });
}

// The other lifelines: a quick rising shimmer.
void TouchSound(Score& s) {
    s.track.echoSeconds = 0.12;
    const std::array<std::pair<const char*, double>, 4> bells = {
        {{"E6", 0.18}, {"A6", 0.2}, {"B6", 0.2}, {"E7", 0.22}}};
    for (size_t i = 0; i < bells.size(); ++i)
        s.Put(0.05 * static_cast<double>(i), Bell(Hz(bells[i].first), 0.6), bells[i].second, Wet(0.4, 0.3));
    s.Put(0, Whoosh(s.rng, 0.3, 800, 6000), 0.12, Wet(0.3));
}

void Pods(Score& s) { s.Put(0, Click(s.rng), 1); }

// ---- jingle, applause, fanfare --------------------------------------------------------

// The start of a game: a roll and a riser into a hit, then the game's motif on brass
// (A D E F, falling back through E D C) to an open D minor with bells.
void GameStart(Score& s) {
    auto brass = [&](double gate, double bright = 1) {
        return [&s, gate, bright](double hz) { return Brass(hz, s.Seconds(gate), s.rng, {0.03, bright}); };
    };
    Roll(s, 0, 1.5, "D2", 0.08, 0.4, 0.14);
    s.Put(0, Riser(s.rng, s.Seconds(1.5), 400, 7000), 0.25, Wet(0.3));
    s.Put(0.9, Swell(s.rng, s.Seconds(0.6)), 0.2, Wet(0.3));

    s.Put(1.5, Timpani(Hz("D2"), s.rng), 0.9, Wet(0.35));
    s.Put(1.5, Kick(s.rng), 0.6);
    s.Put(1.5, Boom(s.rng), 0.5);
    s.Put(1.5, Crash(s.rng, 1.5), 0.3, Wet(0.35));
    Chord(s, 1.5, {"D3", "A3", "D4", "F4"}, 0.22, Wet(0.35), brass(0.5));
    Chord(s, 1.5, {"D3", "F3", "A3"}, 0.08, Wet(0.45), [&](double hz) { return Pad(hz, s.Seconds(5), s.rng, 0.8); });

    const std::array<std::tuple<double, const char*, double>, 8> motif = {{{2.0, "A4", 0.22},
                                                                           {2.25, "D5", 0.22},
                                                                           {2.5, "E5", 0.22},
                                                                           {2.75, "F5", 0.7},
                                                                           {3.5, "E5", 0.22},
                                                                           {3.75, "D5", 0.22},
                                                                           {4.0, "C5", 0.45},
                                                                           {4.5, "D5", 1.6}}};
    for (auto [beat, note, gate] : motif) s.Put(beat, Brass(Hz(note), s.Seconds(gate), s.rng), 0.3, Wet(0.35));
    Chord(s, 2.75, {"Bb2", "F3", "Bb3", "D4"}, 0.15, Wet(0.35), brass(0.7));
    s.Put(2.75, Timpani(Hz("Bb1"), s.rng), 0.5, Wet(0.3));
    Chord(s, 4.0, {"C3", "G3", "C4", "E4"}, 0.15, Wet(0.35), brass(0.45));
    s.Put(4.0, Timpani(Hz("C2"), s.rng), 0.4, Wet(0.3));

    s.Put(4.5, Timpani(Hz("D2"), s.rng), 0.9, Wet(0.35));
    s.Put(4.5, Kick(s.rng), 0.5);
    s.Put(4.5, Crash(s.rng, 2), 0.35, Wet(0.35));
    Chord(s, 4.5, {"D3", "A3", "D4", "E4", "F4", "A4"}, 0.16, Wet(0.4), brass(1.6, 0.8));
    const char* sparkle[] = {"A5", "D6", "E6", "F6", "A6"};
    for (int i = 0; i < 5; ++i) s.Put(4.5 + 0.125 * i, Bell(Hz(sparkle[i]), 1.2), 0.12, Wet(0.5, 0.2));
}

// Nothing won: the audience claps anyway.
void Claps(Score& s) {
    s.track.reverbSize = 0.5;
    Applause(s, 0, s.Seconds(4.5), 1);
}

// Money won: the motif again, now in D major, over a roll to a big final chord, bells and
// the audience.
void Win(Score& s) {
    auto brass = [&](double gate, double bright = 1) {
        return [&s, gate, bright](double hz) { return Brass(hz, s.Seconds(gate), s.rng, {0.03, bright}); };
    };
    Roll(s, 0, 1, "D2", 0.1, 0.45);
    s.Put(0, Riser(s.rng, s.Seconds(1), 500, 7000), 0.2, Wet(0.3));

    s.Put(1, Timpani(Hz("D2"), s.rng), 0.9, Wet(0.35));
    s.Put(1, Kick(s.rng), 0.6);
    s.Put(1, Crash(s.rng, 1.6), 0.3, Wet(0.35));
    Chord(s, 1, {"D3", "A3", "D4", "F#4", "A4"}, 0.15, Wet(0.35), brass(0.75));

    const std::array<std::tuple<double, const char*, double>, 10> motif = {{{1.0, "A4", 0.3},
                                                                            {1.333, "D5", 0.3},
                                                                            {1.667, "F#5", 0.3},
                                                                            {2.0, "A5", 1.0},
                                                                            {3.0, "G5", 0.45},
                                                                            {3.5, "F#5", 0.45},
                                                                            {4.0, "E5", 0.45},
                                                                            {4.5, "F#5", 0.45},
                                                                            {5.0, "A5", 0.9},
                                                                            {6.0, "D6", 2.5}}};
    for (auto [beat, note, gate] : motif) s.Put(beat, Brass(Hz(note), s.Seconds(gate), s.rng), 0.3, Wet(0.35));
    Chord(s, 2, {"G2", "D3", "G3", "B3"}, 0.13, Wet(0.35), brass(1.0, 0.8));
    s.Put(2, Timpani(Hz("G1"), s.rng), 0.5, Wet(0.3));
    Chord(s, 3.5, {"F#2", "D3", "A3", "D4"}, 0.13, Wet(0.35), brass(0.45, 0.7));
    Chord(s, 4, {"A2", "E3", "A3", "C#4"}, 0.13, Wet(0.35), brass(1.0, 0.8));
    Chord(s, 5, {"A2", "E3", "A3", "D4"}, 0.13, Wet(0.35), brass(0.9, 0.9));
    Roll(s, 5, 1, "A1", 0.1, 0.5);

    s.Put(6, Timpani(Hz("D2"), s.rng, 1.4), 0.9, Wet(0.35));
    s.Put(6, Kick(s.rng), 0.6);
    s.Put(6, Boom(s.rng), 0.4);
    s.Put(6, Crash(s.rng, 2.5), 0.35, Wet(0.35));
    Chord(s, 6, {"D3", "A3", "D4", "F#4", "A4", "D5"}, 0.13, Wet(0.4), brass(2.5, 0.9));
    Chord(s, 6, {"D3", "F#3", "A3"}, 0.08, Wet(0.5), [&](double hz) { return Pad(hz, s.Seconds(3), s.rng, 1); });
    const char* cascade[] = {"D7", "A6", "F#6", "D6", "A5", "F#5", "D5"};
    for (int i = 0; i < 7; ++i) s.Put(6 + 0.125 * i, Bell(Hz(cascade[i]), 1.2), 0.12, Wet(0.5, 0.2));
    const char* sparkle[] = {"F#7", "D7", "A6", "E7", "B6", "D7", "A6", "F#6"};
    for (int i = 0; i < 8; ++i) s.Put(7 + 0.25 * i, Bell(Hz(sparkle[i]), 0.7), 0.05, Wet(0.5, 0.3));
    Applause(s, s.Seconds(6), s.Seconds(11), 0.35);
}

}  // namespace

// ---- the clip table and the master stage ------------------------------------------------

size_t Clip::Samples() const {
    if (loop) return static_cast<size_t>(beats) * static_cast<size_t>(kRate * 60 / bpm);
    return static_cast<size_t>(std::lround(beats * 60.0 / bpm * kRate));
}

const std::vector<Clip>& Clips() {
    // Loop tempos divide the rate times sixty, so every beat is a whole number of samples.
    static const std::vector<Clip> kClips = {
        {"pods", 60, 0.08, false, kClickLevel, Pods},
        {"claps", 60, 4.5, false, kStingLevel, Claps},
        {"TouchSound", 60, 1.0, false, kCueLevel, TouchSound},
        {"GameStart", 120, 8, false, kStingLevel, GameStart},
        {"Question1_5", 98, 16, true, kLoopLevel, Question1to5},
        {"Question6_10", 108, 16, true, kLoopLevel, Question6to10},
        {"Question11", 120, 16, true, kLoopLevel, Question11},
        {"Question15", 126, 16, true, kLoopLevel, Question15},
        {"RightAnswer", 120, 4.4, false, kStingLevel, RightAnswer},
        {"WrongAnswer", 100, 4, false, kStingLevel, WrongAnswer},
        {"50x50", 60, 1.4, false, kCueLevel, FiftyFifty},
        {"CallFriend", 60, 2.4, false, kCueLevel, CallFriend},
        {"ZalHelp", 60, 2.8, false, kCueLevel, ZalHelp},
        {"SecondChance", 90, 8, true, kLoopLevel, SecondChance},
        {"AnswerAccepted", 60, 2.8, false, kCueLevel, AnswerAccepted},
        {"chooseAnswer", 60, 1.2, false, kCueLevel, ChooseAnswer},
        {"time_up", 60, 2.4, false, kStingLevel, TimeUp},
        {"win", 120, 11, false, kStingLevel, Win},
    };
    return kClips;
}

const Clip* FindClip(std::string_view name) {
    for (const Clip& c : Clips())
        if (c.name == name) return &c;
    return nullptr;
}

Buffer Render(const Clip& clip) {
    Score score{Track(clip.Samples(), clip.loop), Rng(SeedOf(clip.name)), static_cast<double>(clip.bpm)};
    clip.compose(score);
    Buffer out = score.track.Mixdown();
    const double peak = Peak(out);
    if (peak == 0) return out;
    // Driven a little into the limiter so the odd transient does not set the level of the
    // whole clip; then each clip is brought to the peak of its role.
    Scale(out, 1.35 / peak);
    SoftLimit(out, 0.6);
    Scale(out, std::pow(10, clip.level / 20) / Peak(out));
    if (clip.loop) {
        StartAtZeroCrossing(out, 0.1);
    } else {
        FadeIn(out, 0.0005);
        FadeOut(out, std::min(0.25, 0.3 * static_cast<double>(out.size()) / kRate));
    }
    return out;
}

}  // namespace synth
