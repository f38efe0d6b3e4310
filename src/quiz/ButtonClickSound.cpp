#include "quiz/ButtonClickSound.h"

#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "quiz/SoundControl.h"

VANTARO_COMPONENT(ButtonClickSound) { t.Field("soundScript", &ButtonClickSound::soundScript); }

void ButtonClickSound::OnEnable() {
    // After the button's own bindings: a tap that switches the sound off is not heard.
    World::Current().events().clicked = [this](Button&) {
        if (soundScript) soundScript->PlayClick();
    };
}

void ButtonClickSound::OnDisable() { World::Current().events().clicked = nullptr; }
