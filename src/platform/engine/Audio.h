#pragma once
// Audio sources and the listener. Each source is a channel; one-shots layer on it without
// replacing its clip; Stop also ends its one-shots. A backend plays (SDL_mixer in the
// window) or only keeps time (headless); the recorder keeps every event for tests.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/engine/BoundedRecord.h"
#include "platform/engine/Object.h"
#include "platform/engine/Registry.h"

class AudioSource;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Play(AudioSource& source, const AudioClip& clip, bool loop, float volume) = 0;
    virtual void PlayOneShot(AudioSource& source, const AudioClip& clip, float volume) = 0;
    virtual void Stop(AudioSource& source) = 0;
    virtual bool IsPlaying(const AudioSource& source) const = 0;
    virtual void SetListenerEnabled(bool on) = 0;
    virtual void SourceGone(AudioSource& source) = 0;
};

// Keeps time only: a clip plays for its length (forever when looping).
class HeadlessAudioBackend : public AudioBackend {
public:
    void Play(AudioSource& source, const AudioClip& clip, bool loop, float volume) override;
    void PlayOneShot(AudioSource& source, const AudioClip& clip, float volume) override;
    void Stop(AudioSource& source) override;
    bool IsPlaying(const AudioSource& source) const override;
    void SetListenerEnabled(bool) override {}
    void SourceGone(AudioSource& source) override;

private:
    struct Channel {
        const AudioSource* source;
        double mainEnds = -1;  // real time; < 0 not playing; infinity when looping
        std::vector<double> shotEnds;
    };
    Channel& ChannelOf(const AudioSource& s);
    std::vector<Channel> channels_;
};

struct AudioEvent {
    std::string source;  // scene path of the source's object
    std::string op;      // "Play", "PlayOneShot", "Stop"
    std::string clip;    // asset name
    bool loop = false;
};

// Sounds kept unread at most: far more than a whole game makes between two reads.
constexpr size_t kAudioRecordCapacity = 4096;

class AudioRecorder {
public:
    // The console and tests read the sounds back; a window nobody reads switches this off.
    bool recording() const { return events_.on(); }
    void SetRecording(bool on) { events_.SetOn(on); }
    void Record(AudioEvent e) { events_.Push(std::move(e)); }
    std::vector<AudioEvent> Take() { return events_.Take(); }
    AudioBackend& backend() { return *backend_; }
    void SetBackend(std::unique_ptr<AudioBackend> b) { backend_ = std::move(b); }
    AudioRecorder() : backend_(std::make_unique<HeadlessAudioBackend>()) {}

private:
    BoundedRecord<AudioEvent> events_{kAudioRecordCapacity};
    std::unique_ptr<AudioBackend> backend_;
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;
    float volume = 1.0f;

    void Start() override;
    void OnDestroy() override;
    void OnDisable() override;

    void Play();
    void Stop();
    void PlayOneShot(const std::shared_ptr<AudioClip>& shot);
    bool isPlaying() const;
};

class AudioListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    static bool heard();  // an enabled listener is in the scene
};
