#pragma once
// A bound on the nesting of JSON that comes from outside (files, settings, console words).
// Parsers, merges, copies and frees of a JSON tree recurse once per level, so a text nested
// deep enough overflows the stack; every reader checks the text before its parser sees it.
#include <string>
#include <string_view>

constexpr int kMaxJsonDepth = 64;

// True when no array or object in `text` nests deeper than kMaxJsonDepth; otherwise false with
// `error` saying on which line. Brackets inside strings do not count. The text need not be
// valid JSON: the parser that follows reports any other fault.
bool CheckJsonDepth(std::string_view text, std::string& error);
