#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Debug.h"

namespace {
uint64_t HashBytes(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h ^ bytes.size();
}

bool Playing(int channel) { return Mix_Playing(channel) != 0; }

void SayNothing(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card ALSA writes its own lines to the terminal ("ALSA lib
// confmisc.c: cannot find card '0'") before SDL tries the next driver; the failure reaches
// the player once, through the log, instead. SDL loads ALSA at run time and has no switch
// for this, so the library is opened here too (the same copy SDL will get) and given an
// error handler that says nothing. Opened, not linked: without ALSA there is nothing to
// silence, and the build needs no ALSA headers. It stays open, so the handler stays set.
void QuietAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    void* set = dlsym(alsa, "snd_lib_error_set_handler");
    if (set && reinterpret_cast<SetHandler>(set)(&SayNothing) != 0)
        Debug::LogWarning("ALSA refused a quiet error handler; its messages may reach the terminal");
}
// SDL_mixer's post-mix hook: the mixed stream, signed 16-bit, on the audio thread.
void SDLCALL LimitMix(void* limiter, Uint8* stream, int bytes) {
    if (bytes > 0)
        static_cast<MixLimiter*>(limiter)->Process(reinterpret_cast<int16_t*>(stream), size_t(bytes) / sizeof(int16_t));
}
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string& error) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("cannot start the audio: ") + SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
        error = std::string("cannot open the audio device: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The device may take another rate or channel count; the mixer keeps the sample format.
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS) {
        error = "the audio device mixes in a sample format the game cannot limit";
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    b->limiter_ = std::make_unique<MixLimiter>(rate, channels);
    b->SetMasterGain(kDefaultMasterGain);
    Mix_SetPostMix(&LimitMix, b->limiter_.get());
    b->Grow(16);
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (auto& [hash, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::Grow(int by) {
    channels_.resize(channels_.size() + size_t(by));
    Mix_AllocateChannels(int(channels_.size()));
}

void SdlAudioBackend::ApplyVolume(int channel) {
    Mix_Volume(channel, int(std::lround(heardVolume(channel) * kMixHeadroom * MIX_MAX_VOLUME)));
}

void SdlAudioBackend::SetMasterGain(float gain) {
    masterGain_ = std::clamp(gain, 0.0f, 1.0f);
    if (limiter_) limiter_->SetGain(double(masterGain_) / double(kMixHeadroom));
}

float SdlAudioBackend::heardVolume(int channel) const {
    if (channel < 0 || channel >= channelCount() || !listener_) return 0;
    return std::clamp(channels_[size_t(channel)].volume, 0.0f, 1.0f);
}

Mix_Chunk* SdlAudioBackend::ChunkOf(const AudioClip& clip) {
    if (clip.wav.empty()) return nullptr;
    uint64_t key = HashBytes(clip.wav);
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(clip.wav.data(), int(clip.wav.size())), 1);
    if (!chunk) {
        Debug::LogWarning("Can not decode audio clip " + clip.name + ": " + Mix_GetError());
        return nullptr;
    }
    chunks_[key] = chunk;
    return chunk;
}

int SdlAudioBackend::MainChannel(const AudioSource& source) {
    for (int c = 0; c < channelCount(); ++c)
        if (channels_[size_t(c)].mainOf == &source) return c;
    int c = SpareChannel();
    channels_[size_t(c)].mainOf = &source;
    return c;
}

// A channel that is nobody's own and plays nothing now.
int SdlAudioBackend::SpareChannel() {
    for (int c = 0; c < channelCount(); ++c) {
        auto& ch = channels_[size_t(c)];
        if (!ch.mainOf && !Playing(c)) {
            ch.shotOf = nullptr;
            return c;
        }
    }
    int first = channelCount();
    Grow(8);
    return first;
}

void SdlAudioBackend::Play(AudioSource& source, const AudioClip& clip, bool loop, float volume) {
    int c = MainChannel(source);
    Mix_HaltChannel(c);
    Mix_Chunk* chunk = ChunkOf(clip);
    if (!chunk) return;
    channels_[size_t(c)].volume = volume;
    ApplyVolume(c);
    Mix_PlayChannel(c, chunk, loop ? -1 : 0);
}

void SdlAudioBackend::PlayOneShot(AudioSource& source, const AudioClip& clip, float volume) {
    Mix_Chunk* chunk = ChunkOf(clip);
    if (!chunk) return;
    int c = SpareChannel();
    auto& ch = channels_[size_t(c)];
    ch.shotOf = &source;
    ch.volume = volume;
    ApplyVolume(c);
    Mix_PlayChannel(c, chunk, 0);
}

void SdlAudioBackend::Stop(AudioSource& source) {
    for (int c = 0; c < channelCount(); ++c) {
        auto& ch = channels_[size_t(c)];
        if (ch.mainOf == &source) Mix_HaltChannel(c);
        if (ch.shotOf == &source) {
            Mix_HaltChannel(c);
            ch.shotOf = nullptr;
        }
    }
}

bool SdlAudioBackend::IsPlaying(const AudioSource& source) const {
    for (int c = 0; c < channelCount(); ++c) {
        auto& ch = channels_[size_t(c)];
        if ((ch.mainOf == &source || ch.shotOf == &source) && Playing(c)) return true;
    }
    return false;
}

void SdlAudioBackend::SourceGone(AudioSource& source) {
    Stop(source);
    for (auto& ch : channels_)
        if (ch.mainOf == &source) ch.mainOf = nullptr;
}

void SdlAudioBackend::SetListenerEnabled(bool on) {
    listener_ = on;
    for (int c = 0; c < channelCount(); ++c) ApplyVolume(c);
}
