#include "menu/LoadAssetBundles.h"

#include "platform/engine/Registry.h"

VANTARO_COMPONENT(LoadAssetBundles) {
    t.Field("bundlesFolder", &LoadAssetBundles::bundlesFolder);
    t.Op("LoadQuestions", &LoadAssetBundles::LoadQuestions);
}

void LoadAssetBundles::Awake() {}
void LoadAssetBundles::OnDestroy() {}
std::shared_ptr<TextAsset> LoadAssetBundles::LoadQuestions(const std::string&) { return nullptr; }
std::string LoadAssetBundles::ChooseBundlesFolder(const std::string&, const std::string&) { return {}; }
