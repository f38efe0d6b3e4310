#pragma once
// The speech service on espeak-ng. One worker thread owns the library: it starts it, then
// synthesizes the queued texts sentence by sentence. The main thread (Pump, once a frame)
// plays each finished sentence on a channel of its own in the engine's audio and reports an
// utterance complete when its last sentence has been heard. Speaking without queueing bumps
// a generation: the worker drops the older texts and cuts the one it is on, the channel stops,
// and nothing of the older generation is reported.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/tts/TtsService.h"

class EspeakTts : public TtsService {
public:
    static constexpr size_t kMaxTextBytes = 4000;
    // The scene object that plays the speech; it survives scene loads.
    static constexpr const char* kChannelObject = "SpeechChannel";

    // `language` gives the default voice (espeak's naming) when the service starts.
    explicit EspeakTts(std::function<std::string()> language);
    ~EspeakTts() override;
    EspeakTts(const EspeakTts&) = delete;
    EspeakTts& operator=(const EspeakTts&) = delete;

    void Initialize(const std::string& object, const std::string& method) override;
    std::vector<TtsVoice> AvailableLanguages() override;
    void Speak(const std::string& text, bool addToQueue, TtsStream stream, float volume, float pan,
               const std::string& object, const std::string& method, const std::string& utteranceId) override;
    void Stop() override;
    void Shutdown() override;
    void Pump() override;

    // Something is queued, being synthesized or being heard.
    bool busy();

private:
    struct Job {
        uint64_t generation;
        std::string id, text, object, method;
        float volume, pan;
    };
    struct Piece {
        uint64_t generation;
        std::string id, object, method;
        float volume, pan;
        std::vector<int16_t> samples;
        bool last;
    };
    struct Report {
        std::string object, method, argument;
    };
    void Work(const std::string& language, std::string object, std::string method);
    void Synthesize(const Job& job);
    void Cut();
    class AudioSource* Channel();

    std::function<std::string()> language_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;           // guarded
    std::deque<Piece> ready_;        // guarded: synthesized, not yet taken by Pump
    std::vector<Report> reports_;    // guarded
    std::vector<std::string> logs_;  // guarded: the worker's log lines, said by Pump
    std::vector<TtsVoice> voices_;   // guarded
    int rate_ = 0;                   // guarded
    bool quit_ = false;              // guarded
    bool working_ = false;           // guarded: the worker is on a job
    std::atomic<uint64_t> generation_{0};
    // Main thread only
    std::deque<Piece> toPlay_;
    std::optional<Piece> playing_;
};
