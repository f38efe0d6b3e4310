#include "app/Session.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>

#include "app/LocalServices.h"
#include "menu/Localisation.h"
#include "platform/ads/AdsFake.h"
#include "platform/ads/HouseAds.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Debug.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Web.h"
#include "platform/gameservices/GameServicesClient.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/headless/WebFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Prefs.h"
#include "platform/push/LocalPushService.h"
#include "platform/push/PushFake.h"
#include "platform/tts/EspeakEngine.h"
#include "platform/tts/EspeakTts.h"
#include "platform/tts/TtsFake.h"
#include "services/ConsentSystem.h"

namespace fs = std::filesystem;

uint64_t EntropySeed() {
    try {
        std::random_device device;
        return (uint64_t(device()) << 32) ^ device();
    } catch (const std::exception& e) {
        // No entropy source: the clock still differs from one start to the next.
        Debug::LogWarning(std::string("no system entropy (") + e.what() + "); seeding from the clock");
        return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    }
}

std::string GameServicesBackend(const Settings& settings, const SessionOptions& o) {
    const char* key = "gameServicesBackend";
    std::string chosen = settings.Get(key, "client");
    if (!o.fakeServices) return chosen;
    // The console plays against the scripted fake unless its own configuration asks otherwise.
    bool fromConfig = false;
    if (!o.configFile.empty()) {
        Settings config;
        fromConfig = config.OverlayFile(o.configFile) && config.Has(key);
    }
    bool fromEnvironment = std::getenv(Settings::EnvironmentName(key).c_str()) != nullptr;
    return fromConfig || fromEnvironment ? chosen : "fake";
}

namespace {
void InstallLocalPush(const std::string& dataDir) {
    PushService::Install(std::make_unique<LocalPushService>(dataDir, LocalPushService::DesktopNotifiers()));
}
}  // namespace

std::unique_ptr<Session> Session::Start(const SessionOptions& o, std::string& error) {
    // The code becomes part of resource and package paths: only an edition code is taken.
    if (!o.edition.empty() && !Localisation::IsEditionCode(o.edition)) {
        error = Localisation::UnknownEditionMessage(o.edition);
        return nullptr;
    }
    std::unique_ptr<Session> s(new Session());
    s->dataDir_ = o.dataDir;
    if (s->dataDir_.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "vantaro-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            error = "cannot make a temporary data folder";
            return nullptr;
        }
        s->dataDir_ = tmpl;
        s->temporary_ = true;
    }
    std::error_code ec;
    fs::create_directories(s->dataDir_, ec);
    // A folder that cannot be made still lets the game start: the stores then play in memory.
    if (ec) Debug::LogError("cannot make data folder " + s->dataDir_ + ": " + ec.message());

    std::string resources = EnginePaths::DefaultResourceRoot();
    Resources::SetRoot(resources);
    std::string shipped = (fs::path(resources).parent_path() / "settings.json").string();
    s->settings_ = Settings::Load(shipped, o.configFile);
    Settings::SetCurrent(s->settings_);
    if (!o.configFile.empty() && !fs::exists(o.configFile)) {
        error = "no config file " + o.configFile;
        return nullptr;
    }

    Application::Configure(s->dataDir_, EnginePaths::DefaultStreamingAssets());
    if (o.fakeServices) {
        ApplicationFake::Install();
        WebFake::Install();
        GameServicesFake::Install();
        AdsFake::Install();
        // The console keeps the recording fake unless the scheduler is asked for.
        if (s->settings_.Get("pushBackend") == "local") InstallLocalPush(s->dataDir_);
        else PushFake::Install();
    } else {
        Application::SetHost(std::make_unique<SystemApplicationHost>());
        Web::SetBackend(CreateCurlWebBackend());
        InstallLocalPush(s->dataDir_);
    }
    // The console keeps the recording speech fake unless told to speak; the game speaks, in
    // the edition's language as a phone's service follows the device.
    if (!o.fakeServices || s->settings_.Get("ttsBackend") == "espeak-ng") {
        TtsService::Install(std::make_unique<EspeakTts>([] {
            return EspeakLanguageOfEdition(Localisation::_instance ? Localisation::_instance->curLang
                                                                   : PlayerPrefs::GetString("language"));
        }));
    } else {
        TtsFake::Install();
    }

    // The encrypted store must be ready before the first component is created.
    // Never a reason not to start: a store that cannot be kept plays in memory, and the
    // game's notice tells the player (the log says why).
    Prefs::Open(s->dataDir_, s->settings_, o.fastKeyDerivation ? KdfStrength::Minimum : KdfStrength::Standard,
                o.resetProgress);
    // The client signs in from the encrypted store, so it starts once the store is open.
    std::string backend = GameServicesBackend(s->settings_, o);
    if (backend == "client") InstallGameServicesClient(s->settings_);
    else if (backend == "fake" && !o.fakeServices) GameServicesFake::Install();
    else if (backend != "fake")
        Debug::LogError("settings: gameServicesBackend \"" + backend + "\" is neither client nor fake");
    if (!o.edition.empty()) PlayerPrefs::SetString("language", o.edition);
    ConsentSystem::StoreEditionOnFirstStart();

    WorldOptions wo;
    s->seed_ = o.entropySeed ? EntropySeed() : o.seed;
    wo.seed = s->seed_;
    wo.manualClock = o.manualClock;
    if (o.now) wo.start = *o.now;
    wo.zoneOffsetMinutes = o.zoneOffsetMinutes;
    s->world_ = std::make_unique<World>(wo);
    // The window always shows our own ads; the console keeps the scripted fake unless asked.
    if (!o.fakeServices || s->settings_.Get("adsBackend") == "house")
        HouseAds::Install(HouseAdsOptions::FromSettings(s->settings_, s->seed_));
    s->world_->AddFrameHook([] {
        Web::Pump();
        if (auto* client = GameServicesClient::Installed()) client->Pump();
        AssetBundle::PumpRequests();
        TtsService::Current().Pump();
        LocalPushService::PumpCurrent();
    });
    if (!o.scene.empty() && !s->world_->LoadScene(o.scene)) {
        error = "cannot load scene " + o.scene;
        return nullptr;
    }
    return s;
}

Session::~Session() {
    world_.reset();
    // The client writes its sign-in to the store, so it goes first; then the hub it may have started.
    if (GameServicesClient::Installed()) GameServices::Install(nullptr);
    StopLocalServices();
    // The speech worker ends with the session that started it.
    TtsService::Install(nullptr);
    // The scheduler keeps its file in this session's data folder.
    if (LocalPushService::Installed()) PushService::Install(nullptr);
    Prefs::Close();
    if (temporary_) {
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}
