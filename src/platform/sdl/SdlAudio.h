#pragma once
// Audio sources on SDL_mixer. Each source owns a channel for its own clip; its one-shots
// play on spare channels tagged with the source, so they layer without replacing the clip
// and end with the source's Stop. While no listener is enabled every channel is silent.
// The channels are mixed with headroom and the mix goes through a master gain and a limiter,
// so clips that meet never clip.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Audio.h"
#include "platform/sdl/MixLimiter.h"

struct Mix_Chunk;

class SdlAudioBackend : public AudioBackend {
public:
    // Opens the audio device; null with the reason when there is none. It starts silent, as
    // with no listener: installed into a running scene, tell it AudioListener::heard().
    static std::unique_ptr<SdlAudioBackend> Open(std::string& error);
    static constexpr int kRate = 44100;
    // Each channel plays at this share of its volume, so several loud clips add up below
    // full scale inside the mixer; the master stage makes the level up again.
    static constexpr float kMixHeadroom = 0.5f;
    static constexpr float kDefaultMasterGain = 0.8f;
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    void Play(AudioSource& source, const AudioClip& clip, bool loop, float volume) override;
    void PlayOneShot(AudioSource& source, const AudioClip& clip, float volume) override;
    void Stop(AudioSource& source) override;
    bool IsPlaying(const AudioSource& source) const override;
    void SetListenerEnabled(bool on) override;
    void SourceGone(AudioSource& source) override;

    bool listenerEnabled() const { return listener_; }
    int channelCount() const { return int(channels_.size()); }
    // The volume (0..1) a channel is heard at now, listener included; tests read it.
    float heardVolume(int channel) const;
    size_t cachedClips() const { return chunks_.size(); }
    // The level of the whole mix, 0..1.
    void SetMasterGain(float gain);
    float masterGain() const { return masterGain_; }

private:
    SdlAudioBackend() = default;
    struct Channel {
        const AudioSource* mainOf = nullptr;  // reserved for this source's own clip
        const AudioSource* shotOf = nullptr;  // playing a one-shot of this source
        float volume = 0;
    };
    Mix_Chunk* ChunkOf(const AudioClip& clip);
    int MainChannel(const AudioSource& source);
    int SpareChannel();
    void Grow(int by);
    void ApplyVolume(int channel);

    std::vector<Channel> channels_;
    // Decoded clips by the hash of their bytes: an asset may be freed and another one
    // made at the same address, so the address is no key.
    std::map<uint64_t, Mix_Chunk*> chunks_;
    bool listener_ = false;
    float masterGain_ = kDefaultMasterGain;
    std::unique_ptr<MixLimiter> limiter_;  // read by the audio thread through the post-mix hook
};
