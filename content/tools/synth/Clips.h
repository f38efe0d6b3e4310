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

struct Clip {
    std::string_view name;  // the asset name, and the file name without ".wav"
    int bpm;
    double beats;  // a loop's is whole, and so is each of its beats in samples
    bool loop;
    void (*compose)(Score&);

    size_t Samples() const;
};

const std::vector<Clip>& Clips();
const Clip* FindClip(std::string_view name);

// The finished clip: mixed, limited and brought to the common peak level; a one-shot also
// fades in and out, a loop is left whole so it joins itself.
Buffer Render(const Clip& clip);

}  // namespace synth
