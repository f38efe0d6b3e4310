#pragma once
// The start scene's gatekeeper. For now its first-start step: the edition this installation
// plays is taken from the build once and kept in the preference "language".
#include <string>

#include "platform/engine/Object.h"

class ConsentSystem : public Component {
public:
    std::string curLang;  // the edition code of this installation

    void Start() override;

    // With no stored "language": the build's resource "lang" in upper case without line
    // breaks, stored as "language" and logged. Returns the stored code; a resource that holds
    // no edition code is not stored (the dictionary then falls back to the build's edition).
    static std::string StoreEditionOnFirstStart();
};
