#pragma once
// The level number of the level-up window and its confetti, driven by the animation's events.
#include "platform/engine/Object.h"

class Text;

class LevelNoText : public Component {
public:
    // Scene-bound
    Text* alertLevelNoText = nullptr;
    GameObject* confettiObject = nullptr;

    void ShowNewLevelNo();  // the text moves on to the level just reached
    void ShowConfetti();
    void HideConfetti();
};
