#pragma once
// Scenes by name, as game code asks for them.
#include <string>

#include "platform/engine/World.h"

class SceneManager {
public:
    static bool LoadScene(const std::string& name) { return World::Current().LoadScene(name); }
    static const std::string& GetActiveSceneName() { return World::Current().sceneName(); }
};
