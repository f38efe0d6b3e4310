/*
 * Shows the speech component's state by polling it in Update, and forwards the controls' presses
 * to it. Both ways look up TTSmanagerScr::_instance anew on each use, so the panel stores no
 * pointer that could outlive the component.
 */
#include "tools/TtsDemoPanel.h"

#include "platform/engine/Registry.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/UI.h"
#include "tools/TTSmanagerScr.h"

VANTARO_COMPONENT(TtsDemoPanel) {
    t.Field("input", &TtsDemoPanel::input);
    t.Field("languages", &TtsDemoPanel::languages);
    t.Field("status", &TtsDemoPanel::status);
    t.Op("SpeakInput", &TtsDemoPanel::SpeakInput);
    t.Op("QueueInput", &TtsDemoPanel::QueueInput);
    t.Op("StopSpeaking", &TtsDemoPanel::StopSpeaking);
    t.Op("BackToGame", &TtsDemoPanel::BackToGame);
}

std::string TtsDemoPanel::StatusLine() {
    auto* tts = TTSmanagerScr::_instance;
    if (!tts) return "No speech service in this scene";
    // Tested before the list, because a failed start leaves the list empty too and the line would
    // otherwise keep saying that the service is starting.
    if (tts->_initializeError) return "The speech service could not start";
    if (tts->_localeStrings.empty()) return "Starting the speech service…";
    return std::to_string(tts->_localeStrings.size()) + " languages · " + std::to_string(tts->_speechId) + " spoken";
}

std::string TtsDemoPanel::LanguageList() {
    auto* tts = TTSmanagerScr::_instance;
    std::string out;
    if (!tts) return out;
    // The separator goes in only once out holds something: "A" and "B" give "A, B".
    for (auto& name : tts->_localeStrings) out += (out.empty() ? "" : ", ") + name;
    return out;
}

void TtsDemoPanel::Update() {
    // Texts are set only when they change, so an idle panel redraws nothing.
    if (std::string s = StatusLine(); status && s != shownStatus_) {
        // Without a status label this is skipped and shownStatus_ stays as it was, so a label
        // assigned later still gets its text.
        status->text = s;
        shownStatus_ = std::move(s);
    }
    if (std::string l = LanguageList(); languages && l != shownLanguages_) {
        languages->text = l;
        shownLanguages_ = std::move(l);
    }
}

void TtsDemoPanel::SpeakInput() {
    // An empty text stops here, so it neither reaches the service nor raises the spoken count.
    if (TTSmanagerScr::_instance && input && !input->text.empty()) TTSmanagerScr::_instance->Speak(input->text);
}

void TtsDemoPanel::QueueInput() {
    if (TTSmanagerScr::_instance && input && !input->text.empty()) TTSmanagerScr::_instance->AddToQueue(input->text);
}

void TtsDemoPanel::StopSpeaking() {
    if (TTSmanagerScr::_instance) TTSmanagerScr::_instance->StopSpeak();
}

void TtsDemoPanel::BackToGame() { SceneManager::LoadScene("Game"); }
