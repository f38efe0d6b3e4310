/*
 * Cuts a console line into words with their offsets and turns a word into plain text. Splitting
 * only finds where a quoted word ends; whether it is valid JSON is settled later, in
 * ConsoleWordText.
 */
#include "platform/headless/ConsoleWords.h"

#include <cctype>

#include <nlohmann/json.hpp>

// For the line say "a b" 12 the words are say, "a b" and 12, starting at 0, 4 and 10. On failure,
// words found before the open quote stay in t.
bool SplitConsoleLine(const std::string& line, ConsoleWords& t, std::string& error) {
    auto space = [&](size_t at) { return std::isspace(static_cast<unsigned char>(line[at])) != 0; };
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && space(i)) ++i;
        if (i >= line.size()) break;
        size_t start = i;
        if (line[i] == '"') {
            ++i;
            // A backslash takes the next character with it, so an escaped quote does not close.
            while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
            // A backslash at the very end steps past the size, hence >= and not ==.
            if (i >= line.size()) {
                error = "unterminated string";
                return false;
            }
            ++i;
        } else {
            while (i < line.size() && !space(i)) ++i;
        }
        t.words.push_back(line.substr(start, i - start));
        t.starts.push_back(start);
    }
    return true;
}

bool IsQuotedWord(const std::string& w) { return w.size() >= 2 && w.front() == '"' && w.back() == '"'; }

std::optional<std::string> ConsoleWordText(const std::string& w) {
    if (!IsQuotedWord(w)) return w;
    auto j = nlohmann::json::parse(w, nullptr, false);
    if (j.is_discarded() || !j.is_string()) return std::nullopt;
    return j.get<std::string>();
}
