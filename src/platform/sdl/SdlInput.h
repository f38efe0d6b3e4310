#pragma once
// Window input for the game: mouse and touch taps through the event system, keys to
// Input::PressKey, typed text into the focused input field.
#include <string>

#include "platform/engine/Math.h"
#include "platform/sdl/Window.h"

union SDL_Event;
class Button;
class Component;
class InputField;

class SdlInput {
public:
    // Window pointer coordinates to canvas points.
    void SetLetterbox(const Letterbox& box, int windowWidth, int windowHeight) {
        box_ = box;
        windowWidth_ = windowWidth;
        windowHeight_ = windowHeight;
    }

    // One SDL event; true when it was input this class took.
    bool Handle(const SDL_Event& event);

    // The pointer in canvas points. A press shows the pressed look on the button a tap would
    // reach; the release clicks it only over that same button, through EventSystem::Tap.
    void PointerDown(Vector2 point);
    void PointerMove(Vector2 point);
    void PointerUp(Vector2 point);
    void PointerCancel();

    // A key by its lower-case name; backspace and return also edit the focused field.
    void KeyDown(const std::string& name);
    void TypeText(const std::string& utf8);

    // The lower-case engine name of an SDL key code ("escape", "k", "return", "f1" ...).
    static std::string KeyName(int sdlKeycode);

    // The button held down, while it still exists.
    Button* held() const;
    // Asks the system for text input (the on-screen keyboard on a phone) only while a field
    // has the focus.
    void SyncTextInput();

private:
    void Release();
    Letterbox box_;
    int windowWidth_ = 0, windowHeight_ = 0;
    // The button the pointer went down on, kept as a component and checked against the
    // world before each use: it may be destroyed while the pointer is held.
    Component* held_ = nullptr;
    bool textInput_ = true;
    bool down_ = false;
    long long finger_ = -1;  // the touch that drives the pointer; others are ignored
};
