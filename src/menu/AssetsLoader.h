#pragma once
// The language-independent package of every edition's database, opened in the background
// when the scene starts. The bank reads through LoadAssetBundles; this one serves tools.
#include <memory>
#include <string>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Object.h"

class AssetsLoader : public Component {
public:
    static AssetsLoader* _instance;

    std::shared_ptr<AssetBundle> questionsBundle;  // open a few frames after the scene starts

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The text of "database" + the current edition code; "" (logged) before the package is
    // open or when it lacks the asset.
    std::string GetDatabaseText();

private:
    Routine LoadBundle();
};
