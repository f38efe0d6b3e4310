/*
 * Writes a dictionary text into the text widget on its own object whenever LangChange is raised,
 * with the object's name standing in as the key when the scene gives none.
 */
#include "menu/Localize.h"

#include "menu/Localisation.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"

VANTARO_COMPONENT(Localize) {
    t.Field("localizableText", &Localize::localizableText);
    t.Field("localisationKey", &Localize::localisationKey);
    t.Field("changeFont", &Localize::changeFont);
    t.Op("LoadLangValue", &Localize::LoadLangValue);
}

void Localize::Awake() {
    localizableText = GetComponent<Text>();
    // Objects whose name is taken by their role ("Label") name their key in the scene.
    if (localisationKey.empty()) localisationKey = gameObject->name;
}

void Localize::OnEnable() {
    // Token 0 means not subscribed, since tokens start at 1. Without the check, a second call
    // would overwrite the token and leave the first listener impossible to remove.
    if (!langChangeToken_) langChangeToken_ = Localisation::LangChange.Add([this] { LoadLangValue(); });
}

void Localize::OnDisable() {
    if (!langChangeToken_) return;
    Localisation::LangChange.Remove(langChangeToken_);
    langChangeToken_ = 0;
}

void Localize::OnDestroy() { OnDisable(); }

void Localize::LoadLangValue() {
    Localisation* lang = Localisation::_instance;
    if (!lang) return;
    if (!localizableText) {
        Debug::LogWarning("Localize: no text widget on " + gameObject->Path() + " for \"" + localisationKey + "\"");
        return;
    }
    // A key the dictionary lacks comes back as "" and blanks the widget.
    localizableText->text = lang->GetLocalisedValue(localisationKey);
    if (changeFont) lang->ApplyEditionFont(*localizableText);
}
