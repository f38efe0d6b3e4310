#include "quiz/QuestDatabase.h"

#include <simdjson.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace od = simdjson::ondemand;

static_assert(QuestDatabase::kPadding == simdjson::SIMDJSON_PADDING);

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
std::string LocateFault(std::string_view text, const char* location, simdjson::padded_string_view padded) {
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

// The text of a JSON string that starts at `begin` (just after its opening quote). Most hold
// no escape: they are taken straight from the document. One with an escape is decoded by the
// full parser into `scratch`. The document has been indexed already, so the string is closed.
bool StringText(const char* begin, const char* docEnd, std::string& scratch, std::string_view& text) {
    // A plain loop: the texts are short, and a library search costs more to start than this.
    const char* p = begin;
    while (p < docEnd && *p != '"' && *p != '\\') ++p;
    if (p == docEnd) return false;
    if (*p == '"') {
        text = std::string_view(begin, static_cast<size_t>(p - begin));
        return true;
    }
    for (;;) {  // past an escape: the closing quote is the first one not escaped itself
        while (p < docEnd && *p != '"' && *p != '\\') ++p;
        if (p == docEnd) return false;
        if (*p == '"') break;
        p += 2;
    }
    try {
        scratch = nlohmann::json::parse(begin - 1, p + 1).get<std::string>();
    } catch (const std::exception&) {
        return false;
    }
    text = scratch;
    return true;
}

// Most texts hold no escape: they are copied straight from the document, once. The token
// reaches to the next comma or brace, so trailing blanks come off first.
bool ReadText(od::value v, std::string& out, const char* key, FieldFault& fault) {
    std::string_view token = v.raw_json_token();
    size_t n = token.size();
    while (n > 2 && (token[n - 1] == ' ' || token[n - 1] == '\n' || token[n - 1] == '\r' || token[n - 1] == '\t')) --n;
    if (n >= 2 && token[0] == '"' && token[n - 1] == '"' && !std::memchr(token.data() + 1, '\\', n - 2)) {
        out.assign(token.data() + 1, n - 2);
        return true;
    }
    std::string_view text;
    if (auto e = v.get_string().get(text); e) {
        fault = {e, std::string("\"") + key + "\" is not a string"};
        return false;
    }
    out.assign(text);
    return true;
}

enum class Key { Unknown, Id, Question, Answer1, Answer2, Answer3, Answer4, Difficulty, CorrectAnswer, Percent };

constexpr std::pair<std::string_view, Key> kKeys[] = {
    {"id", Key::Id},           {"Question", Key::Question},     {"Answer1", Key::Answer1},
    {"Answer2", Key::Answer2}, {"Answer3", Key::Answer3},       {"Answer4", Key::Answer4},
    {"difficulty", Key::Difficulty}, {"correctAnswer", Key::CorrectAnswer}, {"percent", Key::Percent},
};

Key KeyOf(std::string_view text) {
    for (auto& [name, key] : kKeys)
        if (text == name) return key;
    return Key::Unknown;
}

// Keys are matched where they stand in the document, unescaped: the bytes of the name, then
// the closing quote. The document is padded, so reading a name's length past a shorter key
// stays inside it. A key that matches none is decoded, in case it spells a name with escapes.
template <size_t N>
bool Is(const char* raw, const char (&name)[N]) {
    return std::memcmp(raw, name, N - 1) == 0 && raw[N - 1] == '"';
}

Key KeyAt(const char* raw, const char* docEnd, std::string& scratch) {
    switch (raw[0]) {
        case 'i':
            if (Is(raw, "id")) return Key::Id;
            break;
        case 'Q':
            if (Is(raw, "Question")) return Key::Question;
            break;
        case 'A':
            if (Is(raw, "Answer1")) return Key::Answer1;
            if (Is(raw, "Answer2")) return Key::Answer2;
            if (Is(raw, "Answer3")) return Key::Answer3;
            if (Is(raw, "Answer4")) return Key::Answer4;
            break;
        case 'd':
            if (Is(raw, "difficulty")) return Key::Difficulty;
            break;
        case 'c':
            if (Is(raw, "correctAnswer")) return Key::CorrectAnswer;
            break;
        case 'p':
            if (Is(raw, "percent")) return Key::Percent;
            break;
        default:
            break;
    }
    std::string_view text;
    return StringText(raw, docEnd, scratch, text) ? KeyOf(text) : Key::Unknown;
}

// Fills the record from the keys it knows; the first fault ends the question.
bool ReadQuest(od::object obj, Quest& q, FieldFault& fault, bool& idRead, const char* end) {
    std::string scratch;
    for (auto field : obj) {
        if (auto e = field.error(); e) {
            fault = {e, "bad key"};
            return false;
        }
        od::value v = field.value().value_unsafe();
        bool ok = true;
        switch (KeyAt(field.key().value_unsafe().raw(), end, scratch)) {
            case Key::Id: idRead = ok = ReadInt(v, q.id, "id", fault); break;
            case Key::Question: ok = ReadText(v, q.Question, "Question", fault); break;
            case Key::Answer1: ok = ReadText(v, q.Answer1, "Answer1", fault); break;
            case Key::Answer2: ok = ReadText(v, q.Answer2, "Answer2", fault); break;
            case Key::Answer3: ok = ReadText(v, q.Answer3, "Answer3", fault); break;
            case Key::Answer4: ok = ReadText(v, q.Answer4, "Answer4", fault); break;
            case Key::Difficulty: ok = ReadInt(v, q.difficulty, "difficulty", fault); break;
            case Key::CorrectAnswer: ok = ReadInt(v, q.correctAnswer, "correctAnswer", fault); break;
            case Key::Percent: ok = ReadText(v, q.percent, "percent", fault); break;
            case Key::Unknown: break;
        }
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

QuestDatabaseResult QuestDatabase::Parse(const std::string& text) {
    // The parser reads a little past the end: a string with room to spare is read in place.
    if (text.capacity() - text.size() >= kPadding)
        return ParseBytes(text, simdjson::padded_string_view(text.data(), text.size(), text.capacity()));
    return Parse(std::string_view(text));
}

QuestDatabaseResult QuestDatabase::Parse(std::string_view text) {
    simdjson::padded_string padded(text);
    return ParseBytes(text, padded);
}

QuestDatabaseResult QuestDatabase::ParseBytes(std::string_view text, simdjson::padded_string_view padded) {
    QuestDatabaseResult r;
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
    std::vector<std::pair<size_t, std::string>> problems;  // by position in the list
    std::vector<size_t> positions;                          // of each kept question in the list
    bool rising = true;  // ids go up in list order, so none repeats
    int lastId = 0;
    for (auto member : root) {
        std::string_view key;
        std::string scratch;
        if (auto e = member.error(); e) return fail(e, "bad key");
        if (!StringText(member.key().value_unsafe().raw(), padded.data() + padded.size(), scratch, key))
            return fail(simdjson::STRING_ERROR, "bad key");
        if (key != "questions") continue;
        od::array list;
        if (auto e = member.value().get_array().get(list); e) return fail(e, "\"questions\" is not an array");
        out.clear();
        problems.clear();
        positions.clear();
        rising = true;
        // About 300 bytes a question in the shipped files: one allocation instead of many.
        out.reserve(text.size() / 256 + 1);
        size_t index = 0;
        for (auto element : list) {
            od::object obj;
            auto e = element.get_object().get(obj);
            Quest& q = out.emplace_back();  // read in place; dropped again if it is left out
            FieldFault fault;
            bool idKnown = false;
            if (e == simdjson::SUCCESS) {
                if (!ReadQuest(obj, q, fault, idKnown, padded.data() + padded.size()) && !IsValueError(fault.code))
                    return fail(fault.code, "broken question");
            } else if (IsValueError(e)) {
                fault = {e, "not an object"};
            } else {
                return fail(e, "broken question list");
            }

            if (!fault.what.empty()) {
                problems.emplace_back(index, Label(index, q, idKnown) + " left out: " + fault.what);
                out.pop_back();
            } else if (auto why = CheckQuest(q); !why.empty()) {
                problems.emplace_back(index, Label(index, q, idKnown) + " left out: " + why);
                out.pop_back();
            } else {
                rising = rising && (positions.empty() || lastId < q.id);
                lastId = q.id;
                positions.push_back(index);
            }
            ++index;
        }
    }
    // Once the root object is read the document has no location left, unless more follows.
    if (const char* at = nullptr; doc.current_location().get(at) == simdjson::SUCCESS)
        return fail(simdjson::TRAILING_CONTENT, "text after the database");

    // A repeated id keeps its first question. Sorting (id, order) pairs finds the repeats
    // without a node per question; the id tool numbers questions upwards, so mostly there is
    // nothing to sort.
    std::vector<bool> repeated(out.size(), false);
    if (!rising) {
        std::vector<std::pair<int, size_t>> byId(out.size());
        for (size_t i = 0; i < out.size(); ++i) byId[i] = {out[i].id, i};
        std::sort(byId.begin(), byId.end());
        for (size_t i = 1; i < byId.size(); ++i)
            if (byId[i].first == byId[i - 1].first) repeated[byId[i].second] = true;
    }
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (repeated[i]) {
            problems.emplace_back(positions[i], Label(positions[i], out[i], true) + " left out: id " +
                                                    std::to_string(out[i].id) + " is used by an earlier question");
            continue;
        }
        if (kept != i) out[kept] = std::move(out[i]);
        ++kept;
    }
    out.resize(kept);
    std::stable_sort(problems.begin(), problems.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& p : problems) r.problems.push_back(std::move(p.second));

    // Nothing playable is no database: replacing a working one with it would empty every rung.
    if (out.empty()) {
        r.error = "no playable question in the text";
        return r;
    }

    bool covered[kLastDifficulty + 1] = {};
    for (auto& q : out) covered[q.difficulty] = true;  // CheckQuest kept only rungs 1..15
    for (int d = kFirstDifficulty; d <= kLastDifficulty; ++d)
        if (!covered[d]) r.missingDifficulties.push_back(d);
    r.parsed = true;
    return r;
}
