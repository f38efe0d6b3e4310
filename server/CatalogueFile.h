#pragma once
// The boards and achievements the services know: ids the game uses and their names, from the
// catalogue file built into the program (server/catalogue.json).
#include <string>
#include <vector>

#include "server/scores/ScoreStore.h"

namespace services {

// The file's text as built in.
const std::string& BuiltInCatalogueText();

// Reads `{"boards":[{"id","name"}…],"achievements":[…]}`; false and a reason when it does not.
bool ParseCatalogueText(const std::string& text, std::vector<CatalogueEntry>& boards,
                        std::vector<CatalogueEntry>& achievements, std::string& error);

bool HasEntry(const std::vector<CatalogueEntry>& entries, const std::string& id);

}  // namespace services
