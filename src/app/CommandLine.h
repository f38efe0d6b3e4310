#pragma once
// The command lines of both programs, read by CLI11: the options they share, and how a
// parse ends.
#include <iosfwd>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "app/Session.h"

// The scene both programs start with unless --scene names another ("none": a bare world).
inline constexpr const char* kStartScene = "Game";

// --data, --config, --edition (under `editionNames`, e.g. "--edition,--lang"), --seed,
// --reset-progress, --scene, and --version, all into the session's options.
void AddSharedOptions(CLI::App& app, SessionOptions& session, const std::string& editionNames = "--edition");

// Reads the command line. A value says the program ends at once with that code: 0 after
// --help or --version (printed on `out`), 2 after a bad option (said on `err`).
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, std::ostream& out, std::ostream& err);
