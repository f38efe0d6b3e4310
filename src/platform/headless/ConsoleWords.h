#pragma once
// How the console cuts a command line into words. Words are split on white space; a word
// that starts with a double quote runs to the closing quote as a JSON string literal
// (backslash escapes included) and keeps its quotes, so a handler can tell "12" from 12.
#include <optional>
#include <string>
#include <vector>

struct ConsoleWords {
    std::vector<std::string> words;
    std::vector<size_t> starts;  // where each word begins in the line, for "the rest of the line"
};

// False with the reason for a quote left open.
bool SplitConsoleLine(const std::string& line, ConsoleWords& out, std::string& error);

bool IsQuotedWord(const std::string& word);
// A word as text: a quoted word is decoded, anything else taken as it stands; null for a
// quoted word that is no valid JSON string.
std::optional<std::string> ConsoleWordText(const std::string& word);
