/*
 * Turns SDL events into pointer presses, key presses and typed text for the current world. Handle
 * maps window positions to canvas points through the letterbox and passes them to the pointer
 * methods, which share down_ and held_ between press and release. Keys and text go to the input
 * field that FocusedField finds, and the same test tells SyncTextInput whether text input should
 * be on.
 */
#include "platform/sdl/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "platform/engine/Input.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"

namespace {
EventSystem& Events() { return World::Current().events(); }

InputField* FocusedField() {
    InputField* f = Events().focused;
    if (!f || !f->interactable || !f->isActiveAndEnabled()) return nullptr;
    return f;
}
}  // namespace

Button* SdlInput::held() const {
    if (!held_ || !World::HasCurrent()) return nullptr;
    // The stored pointer is compared with the live components before anything is read through it;
    // destroyed() runs only after it was found, so a freed button is never dereferenced.
    auto all = World::Current().AllComponents(true);
    if (std::find(all.begin(), all.end(), held_) == all.end() || held_->destroyed()) return nullptr;
    return static_cast<Button*>(held_);
}

void SdlInput::Release() {
    if (Button* b = held()) b->pressed = false;
    held_ = nullptr;
    down_ = false;
}

void SdlInput::PointerDown(Vector2 point) {
    // Ends an unfinished press first, so its button does not keep the pressed look.
    Release();
    down_ = true;
    HitResult r = Events().Raycast(point);
    held_ = r.button;
    if (r.button) r.button->pressed = true;
}

void SdlInput::PointerMove(Vector2 point) {
    if (!down_) return;
    // The pressed look follows the pointer on and off the button, as on a phone.
    if (Button* b = held()) b->pressed = Events().Raycast(point).button == b;
}

void SdlInput::PointerUp(Vector2 point) {
    if (!down_) return;
    // Both are read before Release clears held_. A null b with wasOnButton true means the button
    // vanished during the press, which must not count as a press that began on empty space.
    Button* b = held();
    bool wasOnButton = held_ != nullptr;
    Release();
    // A press that started on one button and ended on another (or on nothing) clicks
    // neither; a tap that started away from any button still moves the focus.
    HitResult r = Events().Raycast(point);
    if (wasOnButton && (!b || r.button != b)) return;
    if (!wasOnButton && r.button) return;
    Events().Tap(point);
}

void SdlInput::PointerCancel() { Release(); }

void SdlInput::KeyDown(const std::string& name) {
    Input::PressKey(name);
    InputField* f = FocusedField();
    if (!f) return;
    if (name == "backspace") {
        f->Backspace();
    } else if (name == "return") {
        // Focus is dropped before the callbacks run, so a callback can focus another field and
        // have it stay.
        Events().focused = nullptr;
        for (auto& b : f->onEndEdit) b.Invoke();
    }
}

void SdlInput::TypeText(const std::string& utf8) {
    if (InputField* f = FocusedField()) f->AppendText(utf8);
}

std::string SdlInput::KeyName(int keycode) {
    switch (keycode) {
        case SDLK_AC_BACK: return "escape";  // a phone's back key is the game's escape
        case SDLK_KP_ENTER: return "return";
        default: break;
    }
    std::string name = SDL_GetKeyName(static_cast<SDL_Keycode>(keycode));
    // SDL names keys "K" or "F1"; these become "k" and "f1". The unsigned char parameter matters,
    // because tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

void SdlInput::SyncTextInput() {
    bool want = FocusedField() != nullptr;
    // SDL is called only on a change. textInput_ starts true, so the first call without a focused
    // field stops text input.
    if (want == textInput_) return;
    textInput_ = want;
    if (want) SDL_StartTextInput();
    else SDL_StopTextInput();
}

bool SdlInput::Handle(const SDL_Event& e) {
    auto toCanvas = [this](float x, float y) { return box_.ToCanvas({x, y}); };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; the mouse copies SDL makes of them are dropped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            if (e.type == SDL_MOUSEBUTTONDOWN) PointerDown(toCanvas(float(e.button.x), float(e.button.y)));
            else PointerUp(toCanvas(float(e.button.x), float(e.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            PointerMove(toCanvas(float(e.motion.x), float(e.motion.y)));
            return true;
        case SDL_FINGERDOWN:
            if (down_) return true;  // one finger drives the pointer
            finger_ = static_cast<long long>(e.tfinger.fingerId);
            // Finger positions are fractions of the window: 0.5 in a window 800 wide is 400.
            PointerDown(toCanvas(e.tfinger.x * float(windowWidth_), e.tfinger.y * float(windowHeight_)));
            return true;
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (static_cast<long long>(e.tfinger.fingerId) != finger_) return true;
            Vector2 p = toCanvas(e.tfinger.x * float(windowWidth_), e.tfinger.y * float(windowHeight_));
            if (e.type == SDL_FINGERMOTION) {
                PointerMove(p);
            } else {
                finger_ = -1;
                PointerUp(p);
            }
            return true;
        }
        case SDL_KEYDOWN:
            // Repeats are taken but ignored, so holding backspace deletes only once.
            if (e.key.repeat) return true;
            KeyDown(KeyName(e.key.keysym.sym));
            return true;
        case SDL_TEXTINPUT: TypeText(e.text.text); return true;
        default: return false;
    }
}
