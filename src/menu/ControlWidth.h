#pragma once
// Stretches a panel to the whole screen.
#include "platform/engine/Object.h"

class ControlWidth : public Component {
public:
    // Scene-bound
    GameObject* objRect = nullptr;

    void Start() override;
};
