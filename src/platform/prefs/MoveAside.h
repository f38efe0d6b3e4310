#pragma once
// Keeps a file that must not be used any more under a name of its own, so a later damage or
// reset never overwrites an earlier one: "prefs.db" becomes "prefs.db.damaged-20261224T233400Z"
// (then "…Z-2", "…Z-3" within the same second).
#include <string>
#include <vector>

// Moves path, and each of path+suffix that exists, to the new name (with the same suffixes).
// Returns the new name; empty, with error set, when the file could not be moved.
std::string MoveAside(const std::string& path, const std::string& tag, std::string& error,
                      const std::vector<std::string>& suffixes = {});
