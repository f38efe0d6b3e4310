#pragma once
// The Escape key (a phone's back key): closes the window on top; with none open in a running
// game, it asks before leaving through the take-money confirmation, the one way out that
// keeps what was won.
#include <vector>

#include "platform/engine/Object.h"

class Button;

class EscapeKey : public Component {
public:
    // Scene-bound: each window's closing button, the top-most windows first. Only a window on
    // screen and on top takes the press: a hidden or covered button refuses a tap.
    std::vector<Button*> closeButtons;
    Button* leaveButton = nullptr;  // opens the confirmation of leaving a running game

    void Update() override;
};
