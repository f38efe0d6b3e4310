#pragma once
// Composing a scene from files. A scene file holds `templates`, `materials`, `clips`,
// `controllers` and `objects`; an object may name a template ("use") or instance another
// scene file ("instance": "Game/Menu", whose `objects` hold its one root), with its own keys
// merged over it. The files of one scene share one namespace. The world builds the result.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/Assets.h"
#include "platform/engine/JsonDepth.h"
#include "platform/engine/Registry.h"

// What went wrong, and where: the file, the object's path and the field, as far as known.
struct SceneFault {
    std::string file;
    std::string path;
    std::string field;
    std::string what;
    std::string Text() const;
};

// A scene with its instances read and its templates expanded, not yet built. Every expanded
// object and component entry carries "$file", the file it (last) came from, for messages.
struct ComposedScene {
    std::vector<Json> objects;
    Json materials = Json::object();
    Json clips = Json::object();
    Json controllers = Json::object();
    std::map<std::string, std::string> fileOf;  // "clip X", "controller X", "material X" -> file
};

// A scene's name: segments of [A-Za-z0-9_-] joined by '/'.
bool IsSceneName(const std::string& name);
// Reads Scenes/<name>.json from the resource tree or the VANTARO_SCENE_PATH folders.
bool ReadSceneFile(const std::string& name, std::string& text);
// Parses a scene file's text; refuses a nesting deeper than kMaxSceneDepth before parsing.
bool ParseSceneText(const std::string& text, Json& out, std::string& error);
// `scene` is the named scene's own parsed file; the files it instances are read as needed.
bool ComposeScene(const std::string& name, const Json& scene, ComposedScene& out, SceneFault& fault);

// A scene built apart from the running one: detached roots and what the scene names.
struct StagedScene {
    std::vector<std::unique_ptr<GameObject>> roots;
    std::map<std::string, std::shared_ptr<Material>> materials;
    std::vector<std::shared_ptr<AnimationClip>> clips;
    std::vector<std::shared_ptr<AnimatorController>> controllers;
};

constexpr int kMaxSceneDepth = kMaxJsonDepth;
