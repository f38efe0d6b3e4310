#pragma once
// The maker's question converters as plain functions: the scene components and the
// vantaro-tools sub-commands both call these, so a scene run and a command-line run of the
// same input with the same seed write the same bytes.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Time.h"
#include "platform/questdb/Quest.h"

// The feature-list input of the geography import.
struct Propin {
    std::string question;
    std::string answer1;  // the right answer
    std::string answer2;
    std::string answer3;
    std::string answer4;
    int difficulty = 0;  // 1..6
};
struct QuestionsNewGeo {
    Propin properties;
};
struct GeoJsoner {
    std::vector<QuestionsNewGeo> features;
};

// Declared with the tools for a question list of another layout; no converter reads it.
struct NewQuest {
    std::string Question, A, B, C, D, Correct;
};
struct NewQuestJSON {
    std::vector<NewQuest> question;
};

namespace QuestionTools {

// A text read from a file or a resource, or why it could not be: "file:line:column: reason".
struct Loaded {
    bool ok = false;
    std::string error;
};

// Checks that `text` is UTF-8; on failure `error` names the byte's line and column.
bool CheckUtf8(std::string_view text, const std::string& name, std::string& error);
// Drops a leading byte-order mark.
std::string_view WithoutBom(std::string_view text);

// Reads a database as it stands, keeping every question (the converters repair databases the
// game would partly refuse). Nesting, UTF-8, syntax and field types are checked.
Loaded ReadDatabase(std::string_view text, const std::string& name, QuestJson& out);
Loaded ReadFeatures(std::string_view text, const std::string& name, GeoJsoner& out);

// The database in the layout the tools write: keys in record order, four-space indent, UTF-8
// as it is, a final line break.
std::string WriteDatabase(const QuestJson& db);

// Puts `right` first and the wrong answers after it, then moves every answer off its place
// (j drawn from 0 to i - 1), so the right answer never stays first. correctAnswer is the last
// entry equal to the right text.
void ShuffleInto(Quest& q, const std::string& right, const std::string& wrong1, const std::string& wrong2,
                 const std::string& wrong3, Random& random);

// ---- the block text import ----
struct BlockImport {
    QuestJson questions;
    std::vector<std::string> warnings;  // blocks cut short at the end of the text
    int skipped = 0;                    // audio and picture blocks
};
BlockImport ImportBlocks(std::string_view text, int& startId, Random& random);

// ---- merging a coarse-difficulty batch into a database ----
// Counters per coarse difficulty, kept across calls of one converter as the component keeps
// them.
class LevelSpreader {
public:
    struct Row {
        int level;
        int quota;
    };
    explicit LevelSpreader(std::vector<std::vector<Row>> rows, int everyTimeDifficulty = 0, int everyTimeLevel = 0);
    static LevelSpreader Coarse();  // difficulties 1..3 over levels 1..15
    static LevelSpreader Geo();     // difficulties 1..6
    // The level a question of this difficulty goes to (0 for none), counted.
    int Place(int difficulty);
    const std::array<int, 15>& placed() const { return placed_; }

private:
    std::vector<std::vector<Row>> rows_;
    std::vector<std::vector<int>> counters_;
    int everyTimeDifficulty_;
    int everyTimeLevel_;
    std::array<int, 15> placed_{};
};

struct Merge {
    QuestJson questions;
    std::array<int, 15> placed{};  // noQuest1..noQuest15 of this run
    int renumbered = 0;            // questions of the old database whose id changed
};
// Copies `old` (may be null) renumbered by position and without percent, then the batch with
// ids from newId on (newId is first set to the old count when there is an old database).
Merge MergeBatch(const QuestJson* old, const QuestJson& batch, int& newId, Random& random);
Merge MergeFeatures(const QuestJson* old, const GeoJsoner& batch, int& newId, Random& random);

// ---- repairs ----
void Renumber(QuestJson& db, int startId);
// The percent band of a rung as [low, high); {0, 0} outside 1..15.
std::pair<int, int> PercentBand(int difficulty);
void AddPercents(QuestJson& db, Random& random);
// Drops the questions about a played sound; answers how many went.
int DropAudioQuestions(QuestJson& db);

// ---- the game's own load-time check, run on a text ----
struct Check {
    bool parsed = false;
    std::string error;                  // the text is not a database
    std::vector<std::string> dropped;   // questions the game leaves out, each with its id; empty rungs
    std::vector<std::string> percents;  // percents outside their rung's band (the game shows them anyway)
    int kept = 0;
};
Check CheckDatabase(std::string_view text, const std::string& name);

}  // namespace QuestionTools
