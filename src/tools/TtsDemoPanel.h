#pragma once
// The speech demo's controls: the typed text goes to TTSmanagerScr at once or queued, the
// stop button stops it, and the panel shows the service's state and the languages it offers.
#include <string>

#include "platform/engine/Object.h"

class InputField;
class Text;

class TtsDemoPanel : public Component {
public:
    InputField* input = nullptr;
    Text* languages = nullptr;
    Text* status = nullptr;

    void Update() override;

    void SpeakInput();
    void QueueInput();
    void StopSpeaking();
    void BackToGame();

    // What the panel shows for the component's state (the status line, the language list).
    static std::string StatusLine();
    static std::string LanguageList();

private:
    std::string shownStatus_, shownLanguages_;
};
