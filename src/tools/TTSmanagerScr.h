#pragma once
// The speech demo's hands on the device's text-to-speech service: starts it with the scene,
// keeps the names of the languages it offers, speaks a text at once or after what is queued,
// stops, and shuts the service down with the component. Scene controls call its operations.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

class TTSmanagerScr : public Component {
public:
    static TTSmanagerScr* _instance;

    bool _initializeError = false;
    int32_t _speechId = 0;
    float _pitch = 1;       // kept for the scene; the service is not told
    float _speechRate = 1;  // kept for the scene; the service is not told
    int32_t _selectedLocale = 0;
    std::vector<std::string> _localeStrings;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void Speak(const std::string& strToSpeak);
    void AddToQueue(const std::string& strToSpeak);
    void StopSpeak();

    // The service's reports, called by name.
    void OnTTSInit(const std::string& message);
    void OnSpeechCompleted(const std::string& id);
    void OnSynthesizeCompleted(const std::string& id);

private:
    void SpeakText(const std::string& text, bool addToQueue);
};
