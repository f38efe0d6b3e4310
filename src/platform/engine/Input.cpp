/*
 * Holds key presses in two sets: a press waits in one until the frame begins, then becomes visible
 * in the other for that frame. Repeated presses of a key within one frame count once.
 */
#include "platform/engine/Input.h"

#include <set>

#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"

namespace {
std::set<std::string> queued;
std::set<std::string> down;
bool multiTouch = true;
}  // namespace

bool Input::multiTouchEnabled() { return multiTouch; }

void Input::SetMultiTouchEnabled(bool on) { multiTouch = on; }

void Input::PressKey(const std::string& name) { queued.insert(name); }

bool Input::GetKeyDown(const std::string& name) { return down.count(name) != 0; }

void Input::ClearKeysDown() { down.clear(); }

void Input::BeginFrame() {
    down = std::move(queued);
    // A moved-from set has no guaranteed contents, so it is emptied explicitly before new presses
    // arrive.
    queued.clear();
}

VANTARO_ENGINE_TYPE(KeyShortcut, nullptr) {
    t.Field("key", &KeyShortcut::key);
    t.Field("button", &KeyShortcut::button);
}

void KeyShortcut::Update() {
    if (!button || key.empty() || !Input::GetKeyDown(key)) return;
    std::string why;
    World::Current().events().ClickObject(button->gameObject, &why);
}
