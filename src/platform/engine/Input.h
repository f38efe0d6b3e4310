#pragma once
// Keys: a press is seen through GetKeyDown during the next frame, then forgotten.
#include <string>

class Input {
public:
    // Key names are lower case: "escape", "k", "return", "backspace", "space", "f1" …
    static void PressKey(const std::string& name);
    static bool GetKeyDown(const std::string& name);
    // Forgets this frame's presses: an overlay that took them keeps them from the scene.
    static void ClearKeysDown();
    // The frame loop moves pressed keys into "down this frame" at its start.
    static void BeginFrame();
    // Whether several fingers may act at once; the windows take one tap at a time when off.
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool on);
};

// Clicks a button when its key is pressed, through the same rules as a tap: an inactive,
// non-interactable or covered button does not take it.
#include "platform/engine/Object.h"
class Button;
class KeyShortcut : public Component {
public:
    std::string key;
    Button* button = nullptr;
    void Update() override;
};
