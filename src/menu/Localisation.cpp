#include "menu/Localisation.h"

#include "platform/engine/Registry.h"
#include "platform/prefs/PlayerPrefs.h"

Localisation* Localisation::_instance = nullptr;
LanguageChangedEvent Localisation::LangChange;

int LanguageChangedEvent::Add(LanguageChanged listener) {
    int token = nextToken_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

void LanguageChangedEvent::Remove(int token) {
    std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

void LanguageChangedEvent::Raise() {
    // A listener may subscribe or unsubscribe while it runs: walk a copy.
    auto listeners = listeners_;
    for (auto& [token, listener] : listeners)
        if (listener) listener();
}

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

std::string Localisation::GetLocalisedValue(const std::string&) const { return ""; }

std::string Localisation::GetCallText() const { return ""; }

std::string Localisation::GetQuote() const { return ""; }
