#pragma once
// Content packages of the scene: the sounds package, opened once, and the question
// database package of a language, opened on each language load.
#include <memory>
#include <string>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Object.h"

class SoundControl;

class LoadAssetBundles : public Component {
public:
    std::shared_ptr<AssetBundle> soundsBundle;
    std::shared_ptr<AssetBundle> questionsBundle;  // at most one database package open
    std::string bundlesFolder;                     // "/androidBundles", "/iosBundles" or ""
    SoundControl* soundScript = nullptr;           // scene-bound

    void Awake() override;
    void OnDestroy() override;

    // The text asset "database" + code from the package "data" + lower-case code; null
    // (logged) when the code is not an edition code or the package or asset is missing.
    std::shared_ptr<TextAsset> LoadQuestions(const std::string& questLang);

    // The package folder for a platform: the phones have their own; elsewhere whichever
    // of the two exists under the streaming-assets folder, iPhone first.
    static std::string ChooseBundlesFolder(const std::string& platform, const std::string& streamingAssets);
};
