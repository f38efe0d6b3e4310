#pragma once
// The game's eighteen sound clips, written as code: each one's tempo, length and score.
#include <string_view>
#include <vector>

#include "synth/Synth.h"

namespace synth {

// A clip being written: its track, its own noise and its tempo. Times are in beats.
struct Score {
    Track track;
    Rng rng;
    double bpm;

    double Seconds(double beats) const { return beats * 60.0 / bpm; }
    void Put(double beat, const Buffer& sound, double gain, Send send = {}) {
        track.Place(Seconds(beat), sound, gain, send);
    }
};

// Peak levels by role, in dBFS. The stage loop plays under everything else, so it sits well
// below the stings; together they still leave the game's mix headroom.
inline constexpr double kStingLevel = -2;  // verdicts, jingle, applause, fanfare
inline constexpr double kCueLevel = -4;    // an answer locked in, a lifeline
inline constexpr double kClickLevel = -9;  // a button
inline constexpr double kLoopLevel = -10;  // the stage loops

struct Clip {
    std::string_view name;  // the asset name, and the file name without ".wav"
    int bpm;
    double beats;  // a loop's is whole, and so is each of its beats in samples
    bool loop;
    double level;  // its peak, dBFS: one of the role levels above
    void (*compose)(Score&);

    size_t Samples() const;
};

const std::vector<Clip>& Clips();
const Clip* FindClip(std::string_view name);

// The finished clip: mixed, limited and brought to its role's peak level; a one-shot also
// fades in and out, a loop is left whole so it joins itself and begins at a zero crossing.
Buffer Render(const Clip& clip);

}  // namespace synth
