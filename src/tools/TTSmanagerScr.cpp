/*
 * Holds one live instance that starts the text-to-speech service in Start and shuts it down in
 * OnDestroy. The service gets the game object's name and a method name with each request and
 * reports back through them with a string. The start-up report sets either the error flag or the
 * language names, which other components read through _instance.
 */
#include "tools/TTSmanagerScr.h"

#include <charconv>

#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/tts/TtsService.h"

TTSmanagerScr* TTSmanagerScr::_instance = nullptr;

VANTARO_COMPONENT(TTSmanagerScr) {
    t.Field("_initializeError", &TTSmanagerScr::_initializeError);
    t.Field("_speechId", &TTSmanagerScr::_speechId);
    t.Field("_pitch", &TTSmanagerScr::_pitch);
    t.Field("_speechRate", &TTSmanagerScr::_speechRate);
    t.Field("_selectedLocale", &TTSmanagerScr::_selectedLocale);
    t.Field("_localeStrings", &TTSmanagerScr::_localeStrings);
    t.Op("Speak", &TTSmanagerScr::Speak);
    t.Op("AddToQueue", &TTSmanagerScr::AddToQueue);
    t.Op("StopSpeak", &TTSmanagerScr::StopSpeak);
    t.Op("OnTTSInit", &TTSmanagerScr::OnTTSInit);
    t.Op("OnSpeechCompleted", &TTSmanagerScr::OnSpeechCompleted);
    t.Op("OnSynthesizeCompleted", &TTSmanagerScr::OnSynthesizeCompleted);
}

void TTSmanagerScr::Awake() {
    if (_instance) {
        // A duplicate removes its whole game object and leaves _instance alone. Start and
        // OnDestroy compare against _instance, so the duplicate neither initializes the service
        // again nor shuts down the one in use.
        Destroy(gameObject);
        return;
    }
    _instance = this;
}

void TTSmanagerScr::Start() {
    if (_instance != this) return;
    TtsService::Current().Initialize(gameObject->name, "OnTTSInit");
}

void TTSmanagerScr::OnDestroy() {
    if (_instance != this) return;
    TtsService::Current().Shutdown();
    _instance = nullptr;
}

void TTSmanagerScr::OnTTSInit(const std::string& message) {
    int code = 0;
    const char* end = message.data() + message.size();
    auto [rest, error] = std::from_chars(message.data(), end, code);
    // The whole message must be one integer: "0" passes, while an empty text, "0 ok" or a number
    // too large for int is logged and changes no field.
    if (message.empty() || error != std::errc() || rest != end) {
        Debug::LogWarning("TTSmanagerScr: start-up report \"" + message + "\" is not a number; ignored");
        return;
    }
    if (code == -1) {
        _initializeError = true;
    } else if (code == 0) {
        auto voices = TtsService::Current().AvailableLanguages();
        std::vector<std::string> names(voices.size());
        for (size_t i = 0; i < voices.size(); ++i) names[i] = voices[i].displayName;
        _localeStrings = std::move(names);
    }
}

void TTSmanagerScr::SpeakText(const std::string& text, bool addToQueue) {
    // Raised before the call, so counting from 0 the first id is "speech_1", and _speechId equals
    // the number of texts requested so far, queued ones included.
    _speechId += 1;
    TtsService::Current().Speak(text, addToQueue, TtsStream::Music, 1.0f, 0.0f, gameObject->name, "OnSpeechCompleted",
                                "speech_" + std::to_string(_speechId));
}

void TTSmanagerScr::Speak(const std::string& strToSpeak) { SpeakText(strToSpeak, false); }

void TTSmanagerScr::AddToQueue(const std::string& strToSpeak) { SpeakText(strToSpeak, true); }

void TTSmanagerScr::StopSpeak() { TtsService::Current().Stop(); }

void TTSmanagerScr::OnSpeechCompleted(const std::string& id) { Debug::Log("Speech '" + id + "' is complete."); }

void TTSmanagerScr::OnSynthesizeCompleted(const std::string& id) {
    Debug::Log("Synthesize of speech '" + id + "' is complete.");
}
