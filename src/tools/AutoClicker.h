#pragma once
// Plays one-question games without end, always answering wrong: a soak test of the round.
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

class AutoClicker : public Component {
public:
    void Start() override;
    void OnDisable() override;

private:
    Routine Loop();
    Coroutine loop_;
};
