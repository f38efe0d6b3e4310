#pragma once
// The device's text-to-speech service as the speech demo sees it: start-up, the languages it
// offers, speaking a text at once or after what is queued, stopping and shutting down. The
// service answers by calling an operation by name on a scene object named by the caller, on
// the main thread, as a phone's service sends its messages to the game.
#include <memory>
#include <string>
#include <vector>

struct TtsVoice {
    std::string locale;       // "en", "pt-br", …
    std::string displayName;  // as the service names it
};

// The audio stream an utterance is heard on.
enum class TtsStream { Voice, Music, Notification };
const char* TtsStreamName(TtsStream stream);

class TtsService {
public:
    virtual ~TtsService() = default;

    // Later calls `method` on `object` with "0" when ready or "-1" when the start failed.
    virtual void Initialize(const std::string& object, const std::string& method) = 0;
    // Empty until the service has started.
    virtual std::vector<TtsVoice> AvailableLanguages() = 0;
    // `method` on `object` is called with `utteranceId` once the utterance has been heard; one
    // that is cut off or flushed is never reported. addToQueue false flushes the queue first.
    virtual void Speak(const std::string& text, bool addToQueue, TtsStream stream, float volume, float pan,
                       const std::string& object, const std::string& method, const std::string& utteranceId) = 0;
    virtual void Stop() = 0;
    virtual void Shutdown() = 0;
    // The main thread, once a frame: plays what is ready and delivers the reports.
    virtual void Pump() {}

    // The service of this process; a recording fake until a program installs its own.
    static TtsService& Current();
    // Null puts back a fresh recording fake.
    static void Install(std::unique_ptr<TtsService> service);
};

// Calls `method` with `argument` on the scene object named `object`, through the registry's
// call by name. A report for an object gone meanwhile is dropped with a log line.
void DeliverTtsReport(const std::string& object, const std::string& method, const std::string& argument);
