#pragma once
// A text widget that shows the dictionary text named by its scene object and follows each
// language load.
#include <string>

#include "platform/engine/Object.h"

class Text;

class Localize : public Component {
public:
    Text* localizableText = nullptr;  // the text widget on the same object
    std::string localisationKey;      // the object's name unless the scene names a key
    bool changeFont = false;          // scene-bound: the edition's font and style as well

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void LoadLangValue();

private:
    int langChangeToken_ = 0;
};
