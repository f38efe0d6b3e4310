#include "app/LocalServices.h"

#include "app/GameServicesScreens.h"
#include "menu/Localisation.h"
#include "platform/culture/Culture.h"
#include "platform/engine/Debug.h"
#include "platform/gameservices/GameServicesClient.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/MoneyFormatter.h"
#include "server/ServicesHost.h"

namespace {
std::unique_ptr<services::ServicesHost>& Host() {
    static std::unique_ptr<services::ServicesHost> host;
    return host;
}
}  // namespace

bool StartLocalServices(const std::string& address) {
    if (Host()) return true;
    services::ServicesOptions options;
    options.listen = address;  // the data stay in the user's services folder, shared by every game
    std::string error;
    bool addressInUse = false;
    Host() = services::ServicesHost::Start(options, error, addressInUse);
    if (Host()) {
        Debug::Log("game services: started the hub in this process at " + address);
        return true;
    }
    // Another game bound the address between our look and our bind: its hub serves us both.
    if (addressInUse) {
        Debug::Log("game services: another process started the hub at " + address + " first");
        return true;
    }
    Debug::LogWarning("game services: cannot start a hub in this process (" + error + ")");
    return false;
}

void StopLocalServices() {
    if (Host()) Host()->Stop();
    Host().reset();
}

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
