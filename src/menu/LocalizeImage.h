#pragma once
// An image widget that shows the edition's own picture: the sprite resource at its key
// followed by the edition code ("FlagIcons/" shows "FlagIcons/DE" in the German edition).
#include <string>

#include "platform/engine/Object.h"

class Image;

class LocalizeImage : public Component {
public:
    Image* localizableImage = nullptr;  // the image widget on the same object
    std::string localisationKey;        // scene-bound: the resource path prefix

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void LoadLangValue();

private:
    int langChangeToken_ = 0;
};
