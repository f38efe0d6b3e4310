#pragma once
// Audio sources on SDL_mixer. Each source owns a channel for its own clip; its one-shots
// play on spare channels tagged with the source, so they layer without replacing the clip
// and end with the source's Stop. While no listener is enabled every channel is silent.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Audio.h"

struct Mix_Chunk;

class SdlAudioBackend : public AudioBackend {
public:
    // Opens the audio device; null with the reason when there is none. It starts silent, as
    // with no listener: installed into a running scene, tell it AudioListener::heard().
    static std::unique_ptr<SdlAudioBackend> Open(std::string& error);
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
};
