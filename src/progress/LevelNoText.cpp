/*
 * Puts the current level into the level-up text and switches the confetti object; an unbound
 * object, or no GameStats, turns the call into nothing.
 */
#include "progress/LevelNoText.h"

#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "progress/GameStats.h"

VANTARO_COMPONENT(LevelNoText) {
    t.Field("alertLevelNoText", &LevelNoText::alertLevelNoText);
    t.Field("confettiObject", &LevelNoText::confettiObject);
    t.Op("ShowNewLevelNo", &LevelNoText::ShowNewLevelNo);
    t.Op("ShowConfetti", &LevelNoText::ShowConfetti);
    t.Op("HideConfetti", &LevelNoText::HideConfetti);
}

// Asks for the computed level, because curlevel keeps the old one until the window closes.
void LevelNoText::ShowNewLevelNo() {
    if (alertLevelNoText && GameStats::_instance)
        alertLevelNoText->text = std::to_string(GameStats::_instance->GetCurrentLevel());
}

void LevelNoText::ShowConfetti() {
    if (confettiObject) confettiObject->SetActive(true);
}

void LevelNoText::HideConfetti() {
    if (confettiObject) confettiObject->SetActive(false);
}
