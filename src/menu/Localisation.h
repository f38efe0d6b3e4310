#pragma once
// The edition's language: which of the seventeen editions this game plays.
#include <string>

#include "platform/engine/Object.h"

class Localisation : public Component {
public:
    static Localisation* _instance;

    std::string curLang;  // edition code, two upper-case letters

    void Awake() override;
    void OnDestroy() override;

    // Reads the stored "language" into curLang.
    void CheckLocale();
};
