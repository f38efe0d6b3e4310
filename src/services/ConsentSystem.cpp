/*
 * Settles at the scene's start which edition this installation plays: a stored "language" wins,
 * otherwise the code built into the app is checked and stored.
 */
#include "services/ConsentSystem.h"

#include "menu/Localisation.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/prefs/PlayerPrefs.h"

VANTARO_COMPONENT(ConsentSystem) {
    t.Field("curLang", &ConsentSystem::curLang);
    t.StaticOp("StoreEditionOnFirstStart", &ConsentSystem::StoreEditionOnFirstStart);
}

void ConsentSystem::Start() { curLang = StoreEditionOnFirstStart(); }

std::string ConsentSystem::StoreEditionOnFirstStart() {
    // A stored code is returned as it is, so a later build with another resource does not switch
    // an existing installation.
    if (PlayerPrefs::HasKey("language")) return PlayerPrefs::GetString("language");
    std::string code = Localisation::BuildLangResource();
    if (!Localisation::IsEditionCode(code)) {
        Debug::LogWarning("ConsentSystem: the build's resource \"lang\" holds \"" + code +
                          "\", not an edition code; nothing stored");
        return {};
    }
    PlayerPrefs::SetString("language", code);
    Debug::Log("curLang = " + code);
    return code;
}
