#pragma once
// Whole-file reads and writes for tools and settings that replace a file as one piece.
#include <string>
#include <string_view>

namespace Files {

// Writes a temporary file beside `path`, flushes it to disk and renames it over `path`, so a
// failed or interrupted write leaves the old file whole. False with the reason on failure.
bool WriteAtomically(const std::string& path, std::string_view bytes, std::string& error);
// Reads a whole file; false with the reason when it cannot.
bool Read(const std::string& path, std::string& out, std::string& error);

}  // namespace Files
