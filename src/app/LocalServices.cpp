#include "app/LocalServices.h"

#include <cstdlib>
#include <filesystem>

#include "app/GameServicesScreens.h"
#include "menu/Localisation.h"
#include "platform/culture/Culture.h"
#include "platform/engine/Debug.h"
#include "platform/gameservices/GameServicesClient.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/MoneyFormatter.h"

namespace fs = std::filesystem;

std::string LocalServicesDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "vantaro-services").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "vantaro-services").string();
    return (fs::temp_directory_path() / "vantaro-services").string();
}

bool StartLocalServices(const std::string&) { return false; }

void StopLocalServices() {}

void InstallGameServicesClient(const Settings& settings) {
    GameServicesClientOptions options;
    options.hubAddress = settings.Get("hubAddress", options.hubAddress);
    options.playerName = settings.Get("player.name");
    std::string address = options.hubAddress;
    // The signing key and the player id are the installation's secrets: the encrypted store.
    options.readSecret = [](const std::string& key) { return EncryptedPrefs::GetString(key); };
    options.writeSecret = [](const std::string& key, const std::string& value) {
        EncryptedPrefs::SetString(key, value);
        return EncryptedPrefs::Save();
    };
    options.startLocalHub = [address] { return StartLocalServices(address); };
    // Scores digit-grouped as the edition writes numbers.
    options.formatScore = [](int64_t value) {
        std::string lang =
            Localisation::_instance ? Localisation::_instance->curLang : PlayerPrefs::GetString("language");
        std::string culture = MoneyFormatter::CultureNameForLanguage(lang);
        return Culture::FormatNumber(culture, value).value_or(std::to_string(value));
    };
    GameServicesScreens::Attach(GameServicesClient::Install(std::move(options)));
}
