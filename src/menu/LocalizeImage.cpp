/*
 * Swaps the sprite of the image on its own object whenever LangChange is raised, building the
 * resource path from its key and the current edition code.
 */
#include "menu/LocalizeImage.h"

#include "menu/Localisation.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/UI.h"

VANTARO_COMPONENT(LocalizeImage) {
    t.Field("localizableImage", &LocalizeImage::localizableImage);
    t.Field("localisationKey", &LocalizeImage::localisationKey);
    t.Op("LoadLangValue", &LocalizeImage::LoadLangValue);
}

void LocalizeImage::Awake() { localizableImage = GetComponent<Image>(); }

void LocalizeImage::OnEnable() {
    if (!langChangeToken_) langChangeToken_ = Localisation::LangChange.Add([this] { LoadLangValue(); });
}

void LocalizeImage::OnDisable() {
    if (!langChangeToken_) return;
    Localisation::LangChange.Remove(langChangeToken_);
    langChangeToken_ = 0;
}

// The listener captures this object, so it must be gone before the object is. After an earlier
// OnDisable the token is 0 and nothing happens.
void LocalizeImage::OnDestroy() { OnDisable(); }

void LocalizeImage::LoadLangValue() {
    Localisation* lang = Localisation::_instance;
    if (!lang) return;
    if (!localizableImage) {
        Debug::LogWarning("LocalizeImage: no image widget on " + gameObject->Path());
        return;
    }
    // Nothing is inserted between the two parts, so the key has to bring its own trailing slash.
    localizableImage->sprite = Resources::LoadSprite(localisationKey + lang->curLang);
}
