#pragma once
// JSON as the game sees it. Objects keep their members in the order they were written, so a
// scene, a dictionary or a console answer reads back the way it was laid out. Code above the
// engine includes this header, never the JSON library itself.
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
