/*
 * Keeps one package open and answers the current edition's database text from it. Awake settles
 * which instance stays, Start begins the load for that one alone, and the coroutine fills the
 * bundle once its request is done. Until then a request for text gets an empty string and a
 * warning.
 */
#include "menu/AssetsLoader.h"

#include "menu/Localisation.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"

AssetsLoader* AssetsLoader::_instance = nullptr;

VANTARO_COMPONENT(AssetsLoader) {
    t.StaticField("_instance", &AssetsLoader::_instance);
    t.Field("questionsBundle", &AssetsLoader::questionsBundle);
    t.Op("GetDatabaseText", &AssetsLoader::GetDatabaseText);
}

void AssetsLoader::Awake() {
    if (_instance && _instance != this) {
        Destroy(gameObject);
        return;
    }
    _instance = this;
}

void AssetsLoader::Start() {
    // A duplicate, whose Awake returned early, must not open the same package a second time.
    if (_instance == this) StartCoroutine(LoadBundle());
}

void AssetsLoader::OnDestroy() {
    // Texts already handed out stay valid.
    if (questionsBundle) questionsBundle->Unload(false);
    questionsBundle.reset();
    // Only the registered instance clears the pointer, so a duplicate going away leaves the
    // working one reachable.
    if (_instance == this) _instance = nullptr;
}

Routine AssetsLoader::LoadBundle() {
    const std::string path = Application::streamingAssetsPath() + "/questions";
    auto request = AssetBundle::LoadFromFileAsync(path);
    co_await *request;
    questionsBundle = request->assetBundle;
    if (!questionsBundle) Debug::LogWarning("AssetsLoader: no database package at " + path);
}

std::string AssetsLoader::GetDatabaseText() {
    if (!questionsBundle) {
        Debug::LogWarning("AssetsLoader: the database package is not open");
        return {};
    }
    std::string lang = Localisation::_instance ? Localisation::_instance->curLang : std::string();
    if (!Localisation::IsEditionCode(lang)) {
        Debug::LogWarning("AssetsLoader: \"" + lang + "\" is not an edition code");
        return {};
    }
    // The code is used as it stands: "DE" asks for the asset "databaseDE".
    auto text = questionsBundle->LoadAsset<TextAsset>("database" + lang);
    if (!text) {
        Debug::LogWarning("AssetsLoader: no asset \"database" + lang + "\" in " + questionsBundle->path());
        return {};
    }
    return text->text;
}
