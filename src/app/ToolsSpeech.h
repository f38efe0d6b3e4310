#pragma once
// vantaro-tools speak and voices: the speech service on espeak-ng from the command line.
#include <iosfwd>
#include <optional>

namespace CLI {
class App;
}

// Adds the sub-commands; a command that ran sets `code`.
void AddSpeechCommands(CLI::App& app, std::optional<int>& code, std::ostream& out, std::ostream& err);
