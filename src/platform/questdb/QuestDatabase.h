#pragma once
// Reading a question database text into records, with the checks that keep a bad edition
// file from breaking a game: a question the round cannot play is left out, a repeated id
// keeps its first question, and rungs without questions are reported.
#include <string>
#include <string_view>
#include <vector>

#include "platform/questdb/Quest.h"

struct QuestDatabaseResult {
    bool parsed = false;                   // false: the text is not a database; `questions` is empty
    std::string error;                     // where and why parsing failed
    QuestJson questions;                   // the questions kept, in database order
    std::vector<std::string> problems;     // one line per question left out
    std::vector<int> missingDifficulties;  // rungs 1..15 without a kept question
};

class QuestDatabase {
public:
    static constexpr int kFirstDifficulty = 1;
    static constexpr int kLastDifficulty = 15;

    // Reads members by name: absent keys keep the defaults, unknown keys are ignored.
    static QuestDatabaseResult Parse(std::string_view text);
    // The same, read in place when the string has the parser's padding (kPadding bytes) as
    // spare capacity; otherwise the text is copied once.
    static QuestDatabaseResult Parse(const std::string& text);
    static QuestDatabaseResult Parse(const char* text) { return Parse(std::string_view(text)); }
    static constexpr size_t kPadding = 64;
    // Parse tries a one-pass reader for the editions' usual layout first and the general
    // reader when that gives up; each alone, for tests that hold them to the same results.
    // The one-pass reader returns false, leaving `r` as it was, for any other text.
    static bool ParseUsualLayout(std::string_view text, QuestDatabaseResult& r);
    static QuestDatabaseResult ParseAnyLayout(std::string_view text);
    // The reasons a question cannot be played, empty when it can.
    static std::string CheckQuest(const Quest& q);
};
