#pragma once
// The edition the player last chose in the window, kept in a small file of the base data
// folder (each edition's own data lives in a subfolder), so the next start plays it again.
#include <string>

namespace EditionMemory {
// The remembered edition code; empty when none is kept or the file holds no edition code.
std::string Read(const std::string& baseDataDir);
// Keeps `code`; false with the reason when the file cannot be written.
bool Write(const std::string& baseDataDir, const std::string& code, std::string& error);
}  // namespace EditionMemory
