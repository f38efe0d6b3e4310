#include "quiz/QuestDatabase.h"

#include <simdjson.h>

#include <cstdint>
#include <limits>
#include <set>
#include <unordered_set>

namespace od = simdjson::ondemand;

namespace {

// "line L, column C" of a byte offset into the text.
std::string Where(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// The on-demand parser stops at the first structural fault but does not always know where;
// the slower full parser, run only on failure, names the byte.
std::string LocateFault(std::string_view text, const char* location, const simdjson::padded_string& padded) {
    if (location && location >= padded.data() && location <= padded.data() + padded.size())
        return Where(text, static_cast<size_t>(location - padded.data()));
    try {
        [[maybe_unused]] auto parsed = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        return Where(text, e.byte > 0 ? e.byte - 1 : 0);
    } catch (const std::exception&) {
    }
    return "unknown position";
}

// Errors of one value that leave the document readable: the question is left out.
bool IsValueError(simdjson::error_code e) {
    return e == simdjson::INCORRECT_TYPE || e == simdjson::NUMBER_OUT_OF_RANGE;
}

struct FieldFault {
    simdjson::error_code code = simdjson::SUCCESS;
    std::string what;  // wrong type or out of range, with the key
};

bool ReadInt(od::value v, int& out, const char* key, FieldFault& fault) {
    int64_t n = 0;
    auto e = v.get_int64().get(n);
    if (e == simdjson::SUCCESS && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
        out = static_cast<int>(n);
        return true;
    }
    if (e == simdjson::SUCCESS || e == simdjson::NUMBER_OUT_OF_RANGE) {
        fault = {simdjson::NUMBER_OUT_OF_RANGE, std::string("\"") + key + "\" is not a 32-bit integer"};
        return false;
    }
    fault = {e, std::string("\"") + key + "\" is not an integer"};
    return false;
}

bool ReadText(od::value v, std::string& out, const char* key, FieldFault& fault) {
    std::string_view s;
    auto e = v.get_string().get(s);
    if (e == simdjson::SUCCESS) {
        out.assign(s);
        return true;
    }
    fault = {e, std::string("\"") + key + "\" is not a string"};
    return false;
}

// Fills the record from the keys it knows; the first fault ends the question.
bool ReadQuest(od::object obj, Quest& q, FieldFault& fault, bool& idRead) {
    for (auto field : obj) {
        std::string_view key;
        if (auto e = field.unescaped_key().get(key); e) {
            fault = {e, "bad key"};
            return false;
        }
        od::value v = field.value();
        bool ok = true;
        if (key == "id") idRead = ok = ReadInt(v, q.id, "id", fault);
        else if (key == "Question") ok = ReadText(v, q.Question, "Question", fault);
        else if (key == "Answer1") ok = ReadText(v, q.Answer1, "Answer1", fault);
        else if (key == "Answer2") ok = ReadText(v, q.Answer2, "Answer2", fault);
        else if (key == "Answer3") ok = ReadText(v, q.Answer3, "Answer3", fault);
        else if (key == "Answer4") ok = ReadText(v, q.Answer4, "Answer4", fault);
        else if (key == "difficulty") ok = ReadInt(v, q.difficulty, "difficulty", fault);
        else if (key == "correctAnswer") ok = ReadInt(v, q.correctAnswer, "correctAnswer", fault);
        else if (key == "percent") ok = ReadText(v, q.percent, "percent", fault);
        if (!ok) return false;
    }
    return true;
}

std::string Label(size_t index, const Quest& q, bool idKnown) {
    std::string s = "question " + std::to_string(index + 1);
    if (idKnown) s += " (id " + std::to_string(q.id) + ")";
    return s;
}

}  // namespace

std::string QuestDatabase::CheckQuest(const Quest& q) {
    std::string why;
    auto add = [&why](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
    if (q.correctAnswer < 1 || q.correctAnswer > 4)
        add("correctAnswer " + std::to_string(q.correctAnswer) + " is outside 1-4");
    if (q.difficulty < kFirstDifficulty || q.difficulty > kLastDifficulty)
        add("difficulty " + std::to_string(q.difficulty) + " is outside 1-15");
    const std::string* answers[] = {&q.Answer1, &q.Answer2, &q.Answer3, &q.Answer4};
    bool empty = false, repeated = false;
    for (int i = 0; i < 4; ++i) {
        empty = empty || answers[i]->empty();
        for (int k = i + 1; k < 4; ++k) repeated = repeated || *answers[i] == *answers[k];
    }
    if (empty) add("an answer is empty");
    else if (repeated) add("two answers are the same");
    return why;
}

QuestDatabaseResult QuestDatabase::Parse(std::string_view text) {
    QuestDatabaseResult r;
    // The parser reads a little past the end; the padded copy costs one memcpy.
    simdjson::padded_string padded(text);
    od::parser parser;
    od::document doc;
    bool iterating = false;  // a document that failed to start has no location to ask
    auto fail = [&](simdjson::error_code e, const std::string& what) {
        const char* at = nullptr;
        if (!iterating || doc.current_location().get(at) != simdjson::SUCCESS) at = nullptr;
        r.parsed = false;
        r.questions.questions.clear();
        r.error = what + " at " + LocateFault(text, at, padded) + ": " + simdjson::error_message(e);
        return r;
    };

    if (auto e = parser.iterate(padded).get(doc); e) return fail(e, "not JSON");
    iterating = true;
    od::object root;
    if (auto e = doc.get_object().get(root); e) return fail(e, "not a JSON object");

    std::vector<Quest>& out = r.questions.questions;
    std::unordered_set<int> ids;
    for (auto member : root) {
        std::string_view key;
        if (auto e = member.unescaped_key().get(key); e) return fail(e, "bad key");
        if (key != "questions") continue;
        od::array list;
        if (auto e = member.value().get_array().get(list); e) return fail(e, "\"questions\" is not an array");
        out.clear();
        ids.clear();
        size_t index = 0;
        for (auto element : list) {
            od::object obj;
            auto e = element.get_object().get(obj);
            Quest q;
            FieldFault fault;
            bool idKnown = false;
            if (e == simdjson::SUCCESS) {
                if (!ReadQuest(obj, q, fault, idKnown) && !IsValueError(fault.code))
                    return fail(fault.code, "broken question");
            } else if (IsValueError(e)) {
                fault = {e, "not an object"};
            } else {
                return fail(e, "broken question list");
            }

            if (!fault.what.empty()) {
                r.problems.push_back(Label(index, q, idKnown) + " left out: " + fault.what);
            } else if (auto why = CheckQuest(q); !why.empty()) {
                r.problems.push_back(Label(index, q, idKnown) + " left out: " + why);
            } else if (!ids.insert(q.id).second) {
                r.problems.push_back(Label(index, q, idKnown) + " left out: id " + std::to_string(q.id) +
                                     " is used by an earlier question");
            } else {
                out.push_back(std::move(q));
            }
            ++index;
        }
    }
    // Once the root object is read the document has no location left, unless more follows.
    if (const char* at = nullptr; doc.current_location().get(at) == simdjson::SUCCESS)
        return fail(simdjson::TRAILING_CONTENT, "text after the database");
    // Nothing playable is no database: replacing a working one with it would empty every rung.
    if (out.empty()) {
        r.error = "no playable question in the text";
        return r;
    }

    std::set<int> covered;
    for (auto& q : out) covered.insert(q.difficulty);
    for (int d = kFirstDifficulty; d <= kLastDifficulty; ++d)
        if (!covered.count(d)) r.missingDifficulties.push_back(d);
    r.parsed = true;
    return r;
}
