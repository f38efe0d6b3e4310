#pragma once
// A scripted speech service for tests and the console: records every utterance and answers
// only when told (its start-up report, an utterance's completion), on the caller's thread.
#include <string>
#include <vector>

#include "platform/tts/TtsService.h"

struct TtsUtterance {
    std::string id, text;
    bool addToQueue = false;
    TtsStream stream = TtsStream::Music;
    float volume = 1, pan = 0;
    std::string object, method;
};

class TtsFake : public TtsService {
public:
    // Makes a new fake the current service and returns it.
    static TtsFake& Install();
    // The current service when it is a fake, else null.
    static TtsFake* Installed();

    void Initialize(const std::string& object, const std::string& method) override;
    std::vector<TtsVoice> AvailableLanguages() override { return voices; }
    void Speak(const std::string& text, bool addToQueue, TtsStream stream, float volume, float pan,
               const std::string& object, const std::string& method, const std::string& utteranceId) override;
    void Stop() override { ++stops_; }
    void Shutdown() override { ++shutdowns_; }

    // Script
    std::vector<TtsVoice> voices = {{"en", "English"}};
    // Sends the start-up report; false when nothing has initialised the service.
    bool Report(const std::string& message);
    // Reports an utterance as heard; false when no utterance has that id.
    bool Complete(const std::string& utteranceId);

    // What the game did
    std::vector<TtsUtterance> TakeSpoken();
    const std::vector<TtsUtterance>& spoken() const { return all_; }
    int stops() const { return stops_; }
    int shutdowns() const { return shutdowns_; }
    const std::string& initObject() const { return initObject_; }

private:
    std::vector<TtsUtterance> all_;
    size_t taken_ = 0;
    std::string initObject_, initMethod_;
    int stops_ = 0, shutdowns_ = 0;
};
