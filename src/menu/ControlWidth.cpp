/*
 * Sizes the bound object to the screen once, when the component starts; a later change of screen
 * size is not followed.
 */
#include "menu/ControlWidth.h"

#include "platform/engine/Application.h"
#include "platform/engine/Registry.h"

VANTARO_COMPONENT(ControlWidth) { t.Field("objRect", &ControlWidth::objRect); }

void ControlWidth::Start() {
    if (objRect)
        objRect->rect.sizeDelta = {static_cast<float>(Application::screenWidth()),
                                   static_cast<float>(Application::screenHeight())};
}
