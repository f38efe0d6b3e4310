#pragma once
// Plays the click of the sound player on every tap that clicks a button, so no button of the
// scene needs a binding of its own; the sound switch silences it with the rest.
#include "platform/engine/Object.h"

class SoundControl;

class ButtonClickSound : public Component {
public:
    SoundControl* soundScript = nullptr;  // scene-bound

    void OnEnable() override;   // starts listening to the event system
    void OnDisable() override;  // and stops
};
