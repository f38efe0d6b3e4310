/*
 * Turns outside question texts into Quest lists and back, and reworks those lists: merging,
 * spreading over rungs, shuffling answers, filling in percents and checking. JSON goes through
 * ParseJson, which tests encoding and nesting before it builds a tree; block text goes to
 * ImportBlocks, which leaves the encoding check to its caller. A merge copies the old list first,
 * then sends each new question through one LevelSpreader and ShuffleInto. ReadDatabase and
 * ReadFeatures report bad content in their result, so callers must look at ok before using the
 * output.
 */
#include "tools/QuestionConverters.h"

#include <utility>

#include "platform/engine/Json.h"
#include "platform/engine/JsonDepth.h"
#include "platform/questdb/QuestDatabase.h"

namespace fs = std::filesystem;

// Field names as the feature list writes them.
template <class BasicJson>
void from_json(const BasicJson& j, Propin& p) {
    // A key that is absent or null leaves the field as it was. A value of the wrong type throws,
    // which ReadFeatures turns into its error.
    auto take = [&j](const char* key, auto& field) {
        if (auto it = j.find(key); it != j.end() && !it->is_null()) it->get_to(field);
    };
    take("question", p.question);
    take("answer1", p.answer1);
    take("answer2", p.answer2);
    take("answer3", p.answer3);
    take("answer4", p.answer4);
    take("difficulty", p.difficulty);
}
template <class BasicJson>
void from_json(const BasicJson& j, QuestionsNewGeo& g) {
    if (auto it = j.find("properties"); it != j.end()) it->get_to(g.properties);
}
template <class BasicJson>
void from_json(const BasicJson& j, GeoJsoner& g) {
    g.features.clear();
    if (auto it = j.find("features"); it != j.end()) it->get_to(g.features);
}

namespace QuestionTools {
namespace {

// Line and column (both from 1) of a byte offset.
std::string Where(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// The text's JSON tree, after the checks every outside text gets.
bool ParseJson(std::string_view text, const std::string& name, Json& out, std::string& error) {
    // Removed first, so the offsets in later messages count from the first real character.
    text = WithoutBom(text);
    if (!CheckUtf8(text, name, error)) return false;
    std::string depthError;
    // Tested before parsing, so text nested too deep is refused before a tree is built from it.
    if (!CheckJsonDepth(text, depthError)) {
        error = name + ": " + depthError;
        return false;
    }
    try {
        out = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // The library counts the byte after the fault; point at the fault itself.
        size_t at = e.byte > 0 ? e.byte - 1 : 0;
        std::string what = e.what();
        if (auto colon = what.rfind(": "); colon != std::string::npos) what = what.substr(colon + 2);
        error = name + ":" + Where(text, at) + ": " + what;
        return false;
    }
    // Valid JSON may also be a bare list or number, but the readers look up keys by name and need
    // an object.
    if (!out.is_object()) {
        error = name + ":1:1: not a JSON object";
        return false;
    }
    return true;
}

// The pieces are views into text, which must outlive them. A final newline yields one more, empty
// line: "a\n" gives "a" and "". A "\r" stays on its line until Field removes it.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void EraseAll(std::string& s, std::string_view what) {
    // An empty string is found at every position and erasing it removes nothing, so the loop would
    // never end.
    if (what.empty()) return;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

// A field of a block: every occurrence of its key, every double quote, then every "\r".
std::string Field(std::string_view line, std::string_view key) {
    std::string s(line);
    EraseAll(s, key);
    EraseAll(s, "\"");
    EraseAll(s, "\r");
    return s;
}

}  // namespace

std::string_view WithoutBom(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

// Reads one character per step, taking the length from its lead byte. Lead bytes C0 and C1 can
// only begin overlong forms, so two-byte characters start at C2. A stray continuation byte matches
// no range, keeps len at 0 and fails. The error names the place where the bad character starts.
bool CheckUtf8(std::string_view text, const std::string& name, std::string& error) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        // The length is tested against the end first, so the loop below never reads past a
        // character that is cut short.
        bool good = len != 0 && i + len <= n;
        for (size_t k = 1; good && k < len; ++k) {
            good = (s[i + k] & 0xC0) == 0x80;
            // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
            // sign.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        if (good)
            good = !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
                   !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!good) {
            error = name + ":" + Where(text, i) + ": invalid UTF-8";
            return false;
        }
        i += len;
    }
    return true;
}

Loaded ReadDatabase(std::string_view text, const std::string& name, QuestJson& out) {
    Loaded r;
    Json j;
    if (!ParseJson(text, name, j, r.error)) return r;
    auto list = j.find("questions");
    if (list == j.end() || !list->is_array()) {
        r.error = name + ": no \"questions\" list";
        return r;
    }
    // The output is cleared only once a list has been found. If a later question fails, out keeps
    // those read before it, so its content counts only when ok is true.
    out.questions.clear();
    out.questions.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& item = (*list)[i];
        Quest q;
        try {
            // Thrown to the handler just below, so this case gets the same numbered message as a
            // bad field. Questions are numbered from 1 there.
            if (!item.is_object()) throw std::runtime_error("not an object");
            from_json(item, q);
        } catch (const std::exception& e) {
            r.error = name + ": question " + std::to_string(i + 1) + ": " + e.what();
            return r;
        }
        out.questions.push_back(std::move(q));
    }
    r.ok = true;
    return r;
}

// A text without "features" is no error here: it gives an empty list and ok true.
Loaded ReadFeatures(std::string_view text, const std::string& name, GeoJsoner& out) {
    Loaded r;
    Json j;
    if (!ParseJson(text, name, j, r.error)) return r;
    try {
        from_json(j, out);
    } catch (const std::exception& e) {
        r.error = name + ": " + e.what();
        return r;
    }
    r.ok = true;
    return r;
}

namespace {
// A JSON string as the JSON library writes it with UTF-8 kept: quotes, backslashes and control
// characters escaped, everything else as it is.
void AppendString(std::string& out, const std::string& s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}
}  // namespace

// Written directly rather than through a JSON tree: a merge of tens of thousands of questions
// spends its time here. The layout is the JSON library's four-space form, byte for byte.
std::string WriteDatabase(const QuestJson& db) {
    std::string out;
    // Only an estimate to spare reallocations; longer questions still fit.
    out.reserve(64 + db.questions.size() * 320);
    // An empty list is written as [] on one line, which the loop below could not produce.
    if (db.questions.empty()) return "{\n    \"questions\": []\n}\n";
    out += "{\n    \"questions\": [\n";
    bool first = true;
    for (const Quest& q : db.questions) {
        // The comma is written in front of each question but the first, so none follows the last
        // one.
        out += first ? "        {\n" : ",\n        {\n";
        first = false;
        auto text = [&out](const char* key, const std::string& value, bool last = false) {
            out += "            \"";
            out += key;
            out += "\": ";
            AppendString(out, value);
            out += last ? "\n" : ",\n";
        };
        auto number = [&out](const char* key, int value) {
            out += "            \"";
            out += key;
            out += "\": ";
            out += std::to_string(value);
            out += ",\n";
        };
        number("id", q.id);
        text("Question", q.Question);
        text("Answer1", q.Answer1);
        text("Answer2", q.Answer2);
        text("Answer3", q.Answer3);
        text("Answer4", q.Answer4);
        number("difficulty", q.difficulty);
        number("correctAnswer", q.correctAnswer);
        // Must stay the last field, since last leaves out the comma that every other field writes.
        text("percent", q.percent, true);
        out += "        }";
    }
    out += "\n    ]\n}\n";
    return out;
}

// Expects the right answer first and finds it again by its text after the shuffle. If the order
// becomes B, A, C, D with A right, correctAnswer is 2. When a wrong answer has the same text, the
// last matching place is taken.
void ShuffleInto(Quest& q, const std::string& right, const std::string& wrong1, const std::string& wrong2,
                 const std::string& wrong3, Random& random) {
    std::array<std::string, 4> a{right, wrong1, wrong2, wrong3};
    for (int i = 3; i >= 1; --i) std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(random.Range(0, i))]);
    q.correctAnswer = 0;
    for (int k = 0; k < 4; ++k)
        if (a[static_cast<size_t>(k)] == right) q.correctAnswer = k + 1;
    q.Answer1 = std::move(a[0]);
    q.Answer2 = std::move(a[1]);
    q.Answer3 = std::move(a[2]);
    q.Answer4 = std::move(a[3]);
}

// Scans for block headers and reads the lines after each by position, not by key. Only a kept
// block takes an id and advances the level, which alternates 14, 15, 14 and so on.
BlockImport ImportBlocks(std::string_view text, int& startId, Random& random) {
    BlockImport r;
    const auto lines = SplitLines(WithoutBom(text));
    size_t skipUntil = 0;
    int level = 14;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i < skipUntil || lines[i].find("[question_") == std::string_view::npos) continue;
        // Six lines are read (the seventh never is); a block without them is cut short.
        if (i + 5 >= lines.size()) {
            r.warnings.push_back("line " + std::to_string(i + 1) + ": question block cut short at the end, skipped");
            break;
        }
        // Blocks with sound or a picture are counted but give no warning. skipUntil is not moved,
        // so the search resumes on the very next line.
        if (lines[i + 1].find("song_name") != std::string_view::npos ||
            lines[i + 2].find("image_name") != std::string_view::npos) {
            ++r.skipped;
            continue;
        }
        Quest q;
        q.id = startId++;
        q.Question = Field(lines[i + 1], "question_text=");
        q.difficulty = level;
        ShuffleInto(q, Field(lines[i + 2], "right_answer="), Field(lines[i + 3], "wrong_answer_0="),
                    Field(lines[i + 4], "wrong_answer_1="), Field(lines[i + 5], "wrong_answer_2="), random);
        r.questions.questions.push_back(std::move(q));
        // A block takes up seven lines. With a header at index 0, indexes 1 to 5 are read, 6 is
        // passed over and the search resumes at 7.
        skipUntil = i + 7;
        if (++level == 16) level = 14;
    }
    return r;
}

LevelSpreader::LevelSpreader(std::vector<std::vector<Row>> rows, int everyTimeDifficulty, int everyTimeLevel)
    : rows_(std::move(rows)), everyTimeDifficulty_(everyTimeDifficulty), everyTimeLevel_(everyTimeLevel) {
    // Counts from rows_, because rows has been moved from by now. Each entry of rows_ gets its own
    // counters, one per level.
    for (const auto& row : rows_) counters_.emplace_back(row.size(), 0);
}

// Each inner list serves one difficulty, as pairs of level and quota. A full round takes 65
// questions of difficulty 1, 40 of difficulty 2 and 15 of difficulty 3.
LevelSpreader LevelSpreader::Coarse() {
    return LevelSpreader({{{1, 15}, {2, 14}, {3, 13}, {4, 12}, {5, 11}},
                          {{6, 10}, {7, 9}, {8, 8}, {9, 7}, {10, 6}},
                          {{11, 5}, {12, 4}, {13, 3}, {14, 2}, {15, 1}}});
}

// Difficulties 1 to 5 share levels 1 to 14 by quota; difficulty 6 goes straight to level 15
// without one.
LevelSpreader LevelSpreader::Geo() {
    return LevelSpreader({{{1, 15}, {2, 14}, {3, 13}},
                          {{4, 12}, {5, 11}, {6, 10}},
                          {{7, 9}, {8, 8}, {9, 7}},
                          {{10, 6}, {11, 5}, {12, 4}},
                          {{13, 3}, {14, 2}}},
                         6, 15);
}

// Fills the levels of a difficulty in order, each up to its quota. With Coarse, difficulty 3 gives
// level 11 five times, 12 four times, 13 three times, 14 twice and 15 once; the sixteenth call
// starts again at 11. An unknown difficulty gives 0. The counters carry over between calls, so one
// spreader must serve the whole batch.
int LevelSpreader::Place(int difficulty) {
    int level = 0;
    // Difficulty 0 switches this rule off; without the first test, a question of difficulty 0
    // would match it.
    if (everyTimeDifficulty_ != 0 && difficulty == everyTimeDifficulty_) {
        level = everyTimeLevel_;
    } else if (difficulty >= 1 && static_cast<size_t>(difficulty) <= rows_.size()) {
        const auto& row = rows_[static_cast<size_t>(difficulty - 1)];
        auto& counters = counters_[static_cast<size_t>(difficulty - 1)];
        bool full = true;
        for (size_t k = 0; k < row.size(); ++k) full = full && counters[k] == row[k].quota;
        // Cleared on the call after the round is complete, so the loop below finds room again.
        if (full) std::fill(counters.begin(), counters.end(), 0);
        for (size_t k = 0; k < row.size(); ++k) {
            if (counters[k] < row[k].quota) {
                ++counters[k];
                level = row[k].level;
                break;
            }
        }
    }
    // Level 0 is not counted; it would index before the start of placed_.
    if (level >= 1 && level <= 15) ++placed_[static_cast<size_t>(level - 1)];
    return level;
}

namespace {
// The old database renumbered by position and without its percent; newId follows it.
Merge CopyOld(const QuestJson* old, int& newId) {
    Merge m;
    // Without an old database newId stays as the caller set it. With one it is overwritten, even
    // by 0 for an empty list: three old questions with ids 5, 6, 7 become 0, 1, 2, renumbered is 3
    // and the next id is 3.
    if (!old) return m;
    for (size_t i = 0; i < old->questions.size(); ++i) {
        const Quest& from = old->questions[i];
        Quest q;
        q.id = static_cast<int>(i);
        if (from.id != q.id) ++m.renumbered;
        q.Question = from.Question;
        q.difficulty = from.difficulty;
        q.Answer1 = from.Answer1;
        q.Answer2 = from.Answer2;
        q.Answer3 = from.Answer3;
        q.Answer4 = from.Answer4;
        q.correctAnswer = from.correctAnswer;
        m.questions.questions.push_back(std::move(q));
    }
    newId = static_cast<int>(old->questions.size());
    return m;
}
}  // namespace

Merge MergeBatch(const QuestJson* old, const QuestJson& batch, int& newId, Random& random) {
    Merge m = CopyOld(old, newId);
    LevelSpreader spread = LevelSpreader::Coarse();
    for (const Quest& in : batch.questions) {
        Quest q;
        q.id = newId++;
        q.Question = in.Question;
        q.difficulty = spread.Place(in.difficulty);
        // The batch must hold the right answer in Answer1; its own correctAnswer is not read.
        ShuffleInto(q, in.Answer1, in.Answer2, in.Answer3, in.Answer4, random);
        m.questions.questions.push_back(std::move(q));
    }
    m.placed = spread.placed();
    return m;
}

// Works like MergeBatch with the feature list's own spreader. Here too answer1 has to be the right
// answer.
Merge MergeFeatures(const QuestJson* old, const GeoJsoner& batch, int& newId, Random& random) {
    Merge m = CopyOld(old, newId);
    LevelSpreader spread = LevelSpreader::Geo();
    for (const QuestionsNewGeo& feature : batch.features) {
        const Propin& in = feature.properties;
        Quest q;
        q.id = newId++;
        q.Question = in.question;
        q.difficulty = spread.Place(in.difficulty);
        ShuffleInto(q, in.answer1, in.answer2, in.answer3, in.answer4, random);
        m.questions.questions.push_back(std::move(q));
    }
    m.placed = spread.placed();
    return m;
}

// startId is a copy here, unlike in ImportBlocks, so the caller's counter does not move.
void Renumber(QuestJson& db, int startId) {
    for (Quest& q : db.questions) q.id = startId++;
}

// The second number lies just outside the band, as CheckDatabase reads it: rung 9 allows 30 to 48.
// Neighbouring bands may overlap, as with rungs 7 and 8. Any other difficulty gets the empty band
// {0, 0}.
std::pair<int, int> PercentBand(int difficulty) {
    if (difficulty >= 1 && difficulty <= 5) return {80, 92};
    switch (difficulty) {
        case 6:
        case 7: return {60, 79};
        case 8: return {50, 64};
        case 9: return {30, 49};
        case 10: return {20, 29};
        case 11: return {15, 24};
        case 12: return {10, 19};
        case 13: return {5, 9};
        case 14: return {3, 6};
        case 15: return {1, 4};
        default: return {0, 0};
    }
}

void AddPercents(QuestJson& db, Random& random) {
    for (Quest& q : db.questions) {
        auto [low, high] = PercentBand(q.difficulty);
        // Replaces a percent that is already there. The empty band of an unknown difficulty leaves
        // the old text alone.
        if (high > low) q.percent = std::to_string(random.Range(low, high));
    }
}

int DropAudioQuestions(QuestJson& db) {
    const size_t before = db.questions.size();
    // The capitalised word counts only at the very start, the lower-case one anywhere in the
    // question. The remaining questions keep their order.
    std::erase_if(db.questions, [](const Quest& q) {
        return q.Question.rfind("Duyduğunuz", 0) == 0 || q.Question.find("duyduğunuz") != std::string::npos;
    });
    return static_cast<int>(before - db.questions.size());
}

// Collects findings and changes nothing. Only bad encoding or a failed parse ends it early, with
// parsed left unset; the rest becomes entries in dropped and percents.
Check CheckDatabase(std::string_view text, const std::string& name) {
    Check c;
    text = WithoutBom(text);
    if (!CheckUtf8(text, name, c.error)) return c;
    QuestDatabaseResult r = QuestDatabase::Parse(text);
    if (!r.parsed) {
        c.error = name + ": " + r.error;
        return c;
    }
    c.parsed = true;
    c.dropped = r.problems;
    if (!r.missingDifficulties.empty()) {
        std::string rungs;
        for (int rung : r.missingDifficulties) rungs += (rungs.empty() ? "" : ", ") + std::to_string(rung);
        c.dropped.push_back("rungs without a question: " + rungs);
    }
    // The percent shown for the audience must sit in its rung's band; the game plays it anyway.
    for (const Quest& q : r.questions.questions) {
        auto [low, high] = PercentBand(q.difficulty);
        // At most three digits are let through, so stoi can neither throw nor overflow. Anything
        // else becomes -1, which lies below every band and is reported.
        bool digits = !q.percent.empty() && q.percent.size() <= 3 &&
                      q.percent.find_first_not_of("0123456789") == std::string::npos;
        int value = digits ? std::stoi(q.percent) : -1;
        if (value < low || value >= high)
            c.percents.push_back("question " + std::to_string(q.id) + ": percent \"" + q.percent + "\" is outside " +
                                 std::to_string(low) + "-" + std::to_string(high - 1) + " for rung " +
                                 std::to_string(q.difficulty));
    }
    // Questions with a percent outside their band are included in this count.
    c.kept = static_cast<int>(r.questions.questions.size());
    return c;
}

}  // namespace QuestionTools
