#pragma once
// The instruments: each renders one note or hit, from silence back to silence, to be placed
// on a track. Pitches in Hz, times in seconds, levels around 1 at full strength.
#include "synth/Synth.h"

namespace synth::voice {

struct BrassShape {
    double attack = 0.035;
    double bright = 1;     // how far the filter opens on the attack
    double bendCents = 0;  // pitch drift over the held part, for sagging notes
};

// A stack of detuned saws behind a low-pass that opens on the attack.
Buffer Brass(double hz, double gate, Rng& rng, BrassShape shape = {});
// Slow, wide, detuned saws: the harmonic bed.
Buffer Pad(double hz, double gate, Rng& rng, double bright = 1);
// Bowed saws with vibrato; `tremoloHz` above 0 pulses them like a string tremolo.
Buffer Strings(double hz, double gate, double tremoloHz, Rng& rng);
Buffer Bass(double hz, double gate, double bright = 0.5);
Buffer Pluck(double hz, double bright = 0.5);
Buffer Mallet(double hz);
Buffer Bell(double hz, double decay = 1.2);
Buffer Timpani(double hz, Rng& rng, double decay = 1);

Buffer Kick(Rng& rng);
Buffer Heartbeat();  // a soft, round low thump
Buffer Tom(double hz, Rng& rng);
Buffer Snare(Rng& rng);
Buffer Hat(Rng& rng, double decay = 0.04);
Buffer Tick(double hz, Rng& rng);  // a woodblock: the clock
Buffer Click(Rng& rng);
Buffer Crash(Rng& rng, double decay = 1.2);
Buffer Swell(Rng& rng, double seconds);  // a cymbal played backwards, up to a hit
Buffer Riser(Rng& rng, double seconds, double fromHz, double toHz);
Buffer Whoosh(Rng& rng, double seconds, double fromHz, double toHz);
Buffer Boom(Rng& rng);
Buffer Zap(double fromHz, double toHz, double seconds);
Buffer Blip(double hz, double seconds);
Buffer Tones(double hz1, double hz2, double seconds);  // a dialling beep
Buffer Ring(double seconds);                           // a telephone bell
Buffer Clap(Rng& rng, double centreHz);
Buffer Murmur(Rng& rng, double seconds);  // one voice of a talking crowd

}  // namespace synth::voice
