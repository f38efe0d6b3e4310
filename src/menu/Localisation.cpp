#include "menu/Localisation.h"

#include "platform/engine/Registry.h"
#include "platform/prefs/PlayerPrefs.h"

Localisation* Localisation::_instance = nullptr;

VANTARO_COMPONENT(Localisation) {
    t.Field("curLang", &Localisation::curLang);
    t.Op("CheckLocale", &Localisation::CheckLocale);
}

void Localisation::Awake() {
    if (_instance && _instance != this) {
        Destroy(gameObject);
        return;
    }
    _instance = this;
    CheckLocale();
}

void Localisation::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void Localisation::CheckLocale() { curLang = PlayerPrefs::GetString("language"); }
