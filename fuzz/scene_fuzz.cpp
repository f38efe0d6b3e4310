// The scene loader on any text, with every component type of the game registered: the text
// is parsed, composed with the sub-scenes it instances (from content/scenes) and built. A
// scene that loads replaces the one before, as in the game.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"
#include "platform/prefs/Prefs.h"

namespace {
World& FuzzWorld() {
    static std::unique_ptr<World> world = [] {
        setenv("VANTARO_SCENE_PATH", VANTARO_SOURCE_DIR "/content/scenes", 1);
        Debug::SetEcho(false);
        Prefs::OpenInMemory();
        WorldOptions o;
        o.seed = 7;
        return std::make_unique<World>(o);
    }();
    return *world;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = FuzzWorld();
    Json scene;
    std::string error;
    if (!ParseSceneText(std::string(reinterpret_cast<const char*>(data), size), scene, error)) return 0;
    world.LoadSceneFromJson("Fuzz", scene);
    return 0;
}
