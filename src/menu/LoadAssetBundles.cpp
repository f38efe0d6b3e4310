/*
 * Opens content packages from the folder chosen in Awake. The sounds package is opened there and
 * its clips are handed to the sound player, while LoadQuestions swaps the database package on each
 * call. LoadQuestions builds its path from the chosen folder, so Awake has to run first. A missing
 * package or asset is logged and leaves a null pointer instead of stopping the scene.
 */
#include "menu/LoadAssetBundles.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "quiz/SoundControl.h"

VANTARO_COMPONENT(LoadAssetBundles) {
    t.Field("bundlesFolder", &LoadAssetBundles::bundlesFolder);
    t.Field("soundScript", &LoadAssetBundles::soundScript);
    t.Field("soundsBundle", &LoadAssetBundles::soundsBundle);
    t.Field("questionsBundle", &LoadAssetBundles::questionsBundle);
    t.Op("LoadQuestions", &LoadAssetBundles::LoadQuestions);
}

namespace {

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    // The overload with an error code answers false on failure instead of throwing, so a missing
    // folder is just not chosen.
    return std::filesystem::is_directory(path, ec);
}

// The code becomes part of a file path: only two letters may pass, never a separator or "..".
bool IsEditionCode(const std::string& code) {
    // Checks the form only: "XX" passes here and fails later, when its package is not found.
    return code.size() == 2 && std::isalpha(static_cast<unsigned char>(code[0])) &&
           std::isalpha(static_cast<unsigned char>(code[1]));
}

std::string Lower(std::string s) {
    // The cast matters because tolower is undefined for negative char values.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void Close(std::shared_ptr<AssetBundle>& bundle) {
    // Clips and texts already handed out stay valid.
    if (bundle) bundle->Unload(false);
    // The cleared pointer makes a closed package read as none, so closing twice does nothing.
    bundle.reset();
}

}  // namespace

std::string LoadAssetBundles::ChooseBundlesFolder(const std::string& platform, const std::string& streamingAssets) {
    // The two phone answers are given without a look at the disk; a missing folder shows up only
    // when a package fails to open.
    if (platform == "IPhonePlayer") return "/iosBundles";
    if (platform == "Android") return "/androidBundles";
    if (IsDirectory(streamingAssets + "/iosBundles")) return "/iosBundles";
    if (IsDirectory(streamingAssets + "/androidBundles")) return "/androidBundles";
    return {};
}

void LoadAssetBundles::Awake() {
    bundlesFolder = ChooseBundlesFolder(Application::platform(), Application::streamingAssetsPath());
    if (bundlesFolder.empty()) Debug::LogWarning("NO ASSET BUNDLES!!!");

    // With an empty folder name this looks for "/sounds" directly under the streaming-assets
    // folder.
    soundsBundle = AssetBundle::LoadFromFile(Application::streamingAssetsPath() + bundlesFolder + "/sounds");
    if (!soundsBundle) {
        Debug::LogWarning("LoadAssetBundles: no sounds package, the game stays silent");
        return;
    }
    if (!soundScript) {
        Debug::LogWarning("LoadAssetBundles: no sound player to fill");
        return;
    }
    // A missing clip is logged and its null is stored, so one absent asset does not keep the
    // others from being filled.
    auto clip = [this](const char* name) {
        auto c = soundsBundle->LoadAsset<AudioClip>(name);
        if (!c) Debug::LogWarning(std::string("LoadAssetBundles: no clip \"") + name + "\" in the sounds package");
        return c;
    };
    SoundControl& s = *soundScript;
    s.clickClip = clip("pods");
    s.clapSound = clip("claps");
    s.hintSound = clip("TouchSound");
    s.gameStart = clip("GameStart");
    s.question1_5 = clip("Question1_5");
    s.question6_10 = clip("Question6_10");
    // The strings are asset names inside the package and need not follow the field names, as here.
    s.question11_15 = clip("Question11");
    s.question15 = clip("Question15");
    s.rightSound = clip("RightAnswer");
    s.wrongSound = clip("WrongAnswer");
    s.hint50x50Sound = clip("50x50");
    s.hintCallSound = clip("CallFriend");
    s.hintZalSound = clip("ZalHelp");
    s.secondChanceSound = clip("SecondChance");
    s.chooseAnswerSound = clip("AnswerAccepted");
    s.chooseAnswerInitial = clip("chooseAnswer");
    s.outTimeSound = clip("time_up");
    s.winSound = clip("win");
}

void LoadAssetBundles::OnDestroy() {
    Close(soundsBundle);
    Close(questionsBundle);
}

std::shared_ptr<TextAsset> LoadAssetBundles::LoadQuestions(const std::string& questLang) {
    // Only one database package is held; the package file cannot be open twice either.
    Close(questionsBundle);
    // The old package is already closed, so a refused code leaves none open rather than the
    // previous language's.
    if (!IsEditionCode(questLang)) {
        Debug::LogWarning("LoadAssetBundles: \"" + questLang + "\" is not an edition code, no questions loaded");
        return nullptr;
    }
    // Only the package name is lower-cased: "DE" opens "datade" and then asks it for "databaseDE".
    const std::string path = Application::streamingAssetsPath() + bundlesFolder + "/data" + Lower(questLang);
    questionsBundle = AssetBundle::LoadFromFile(path);
    if (!questionsBundle) {
        Debug::LogWarning("LoadAssetBundles: no question package at " + path);
        return nullptr;
    }
    auto text = questionsBundle->LoadAsset<TextAsset>("database" + questLang);
    if (!text) Debug::LogWarning("LoadAssetBundles: no asset \"database" + questLang + "\" in " + path);
    // When only the asset is missing, the package stays open until the next call or OnDestroy
    // closes it.
    return text;
}
