#pragma once
// Where a converter's database goes: written whole or not at all, then read back through the
// game's own load check, so the maker sees at once what a player's game would drop.
#include <functional>
#include <string>
#include <string_view>

#include "platform/questdb/Quest.h"

namespace ToolOutput {

using Say = std::function<void(std::string_view line)>;

// Writes `db` to `path` atomically. On success says "AssetPath:" and the path, then each
// problem the game would have with it; on failure says why and answers false.
bool SaveDatabase(const QuestJson& db, const std::string& path, const Say& say, const Say& warn);

// A component's output path: the data folder and the given name ("/databasePL.json").
std::string InDataFolder(const std::string& name);

// Reads a build text resource for a component; false (and a logged error) when missing.
bool ReadResource(const std::string& path, std::string& text);

}  // namespace ToolOutput
