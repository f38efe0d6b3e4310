/*
 * Passes what a source is asked to play on to the current world's audio backend, and supplies a
 * backend that makes no sound but works out from clip lengths what would still be playing. A
 * source notes each play or stop request with the recorder first, then checks whether it can play,
 * then calls the backend. Disabling a source stops its sounds, and destroying it drops the
 * backend's state for it. Listeners share one counter, and the backend hears only of the first one
 * enabled and the last one disabled.
 */
#include "platform/engine/Audio.h"

#include <algorithm>
#include <limits>

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

VANTARO_ENGINE_TYPE(AudioSource, nullptr) {
    t.Field("clip", &AudioSource::clip);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Field("mute", &AudioSource::mute);
    t.Field("volume", &AudioSource::volume);
    t.Op("Play", &AudioSource::Play);
    t.Op("Stop", &AudioSource::Stop);
    t.Op("isPlaying", &AudioSource::isPlaying);
}

VANTARO_ENGINE_TYPE(AudioListener, nullptr) {}

namespace {
int listenersEnabled = 0;
}

// ---- HeadlessAudioBackend -----------------------------------------------------------
HeadlessAudioBackend::Channel& HeadlessAudioBackend::ChannelOf(const AudioSource& s) {
    for (auto& c : channels_)
        if (c.source == &s) return c;
    // The returned reference points into the vector, so adding another channel can invalidate it;
    // callers use it at once and don't keep it.
    channels_.push_back({&s, -1, {}});
    return channels_.back();
}

void HeadlessAudioBackend::Play(AudioSource& source, const AudioClip& clip, bool loop, float) {
    double now = Time::realtimeSinceStartup();
    // Playing again overwrites the end time, so the clip restarts: a 2 s clip started at 10 ends
    // at 12, and started again at 11 it ends at 13. One-shots keep their own end times.
    ChannelOf(source).mainEnds = loop ? std::numeric_limits<double>::infinity() : now + clip.length;
}

void HeadlessAudioBackend::PlayOneShot(AudioSource& source, const AudioClip& clip, float) {
    ChannelOf(source).shotEnds.push_back(Time::realtimeSinceStartup() + clip.length);
}

void HeadlessAudioBackend::Stop(AudioSource& source) {
    auto& c = ChannelOf(source);
    c.mainEnds = -1;
    c.shotEnds.clear();
}

bool HeadlessAudioBackend::IsPlaying(const AudioSource& source) const {
    double now = Time::realtimeSinceStartup();
    for (auto& c : channels_) {
        if (c.source != &source) continue;
        // The comparison is strict, so a clip of length 0 never counts as playing, while a looping
        // one, ending at infinity, plays until stopped.
        if (c.mainEnds > now) return true;
        return std::any_of(c.shotEnds.begin(), c.shotEnds.end(), [now](double e) { return e > now; });
    }
    return false;
}

void HeadlessAudioBackend::SourceGone(AudioSource& source) {
    // Channels are found by address, so one left behind would pass its end times to a later source
    // created at the same address.
    std::erase_if(channels_, [&](const Channel& c) { return c.source == &source; });
}

// ---- AudioSource --------------------------------------------------------------------
namespace {
AudioBackend& Backend() { return World::Current().audio().backend(); }
void RecordEvent(AudioSource& s, const char* op, const std::shared_ptr<AudioClip>& clip, bool loop) {
    // Checked first so that no scene path is built when nobody records.
    if (!World::Current().audio().recording()) return;
    World::Current().audio().Record({s.gameObject->Path(), op, clip ? clip->name : std::string(), loop});
}
}  // namespace

void AudioSource::Start() {
    if (playOnAwake && clip) Play();
}

void AudioSource::Play() {
    // Recorded ahead of the checks, so a request with no clip or on a disabled source still shows
    // up, the former with an empty clip name.
    RecordEvent(*this, "Play", clip, loop);
    if (!clip) return;
    if (!isActiveAndEnabled()) {
        Debug::LogWarning("Can not play a disabled audio source");
        return;
    }
    // A muted source still plays, at volume 0, so isPlaying keeps the same timing.
    Backend().Play(*this, *clip, loop, mute ? 0.0f : volume);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& shot) {
    RecordEvent(*this, "PlayOneShot", shot, false);
    if (!shot) return;
    if (!isActiveAndEnabled()) {
        Debug::LogWarning("Can not play a disabled audio source");
        return;
    }
    Backend().PlayOneShot(*this, *shot, mute ? 0.0f : volume);
}

void AudioSource::Stop() {
    RecordEvent(*this, "Stop", clip, loop);
    Backend().Stop(*this);
}

bool AudioSource::isPlaying() const { return Backend().IsPlaying(*this); }

// Goes straight to the backend, so being disabled leaves no "Stop" event in the record.
void AudioSource::OnDisable() { Backend().Stop(*this); }

void AudioSource::OnDestroy() { Backend().SourceGone(*this); }

// ---- AudioListener ------------------------------------------------------------------
void AudioListener::OnEnable() {
    // With two listeners the count goes 0, 1, 2; disabling one leaves 1 and the backend stays on.
    // This relies on each OnEnable being matched by one OnDisable.
    if (listenersEnabled++ == 0) Backend().SetListenerEnabled(true);
}

void AudioListener::OnDisable() {
    if (--listenersEnabled == 0) Backend().SetListenerEnabled(false);
}

bool AudioListener::heard() { return listenersEnabled > 0; }
