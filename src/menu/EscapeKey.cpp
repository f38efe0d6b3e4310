#include "menu/EscapeKey.h"

#include <string>

#include "platform/engine/Input.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"

VANTARO_COMPONENT(EscapeKey) {
    t.Field("closeButtons", &EscapeKey::closeButtons);
    t.Field("leaveButton", &EscapeKey::leaveButton);
}

void EscapeKey::Update() {
    if (!Input::GetKeyDown("escape")) return;
    // Through the same rules as a tap, so a press does what a tap on the button would.
    EventSystem& events = World::Current().events();
    std::string why;
    for (Button* b : closeButtons)
        if (b && events.ClickObject(b->gameObject, &why)) return;
    // The game screen's button is reachable only while a game runs on it.
    if (leaveButton) events.ClickObject(leaveButton->gameObject, &why);
}
