// Reading question databases. Sections:
//   the general reader's pieces   (simdjson on-demand; reports faults with their place)
//   gathering the records         (checks and repeated ids, shared by both readers)
//   the usual layout              (the one-pass reader of the id tool's files)
//   the general reader            (any layout, on simdjson)
//   entry points
#include "platform/questdb/QuestDatabase.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/engine/JsonDepth.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace od = simdjson::ondemand;

static_assert(QuestDatabase::kPadding == simdjson::SIMDJSON_PADDING);

namespace {

// ---- the general reader's pieces ------------------------------------------------------------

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
        [[maybe_unused]] auto parsed = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        return Where(text, e.byte > 0 ? e.byte - 1 : 0);
    } catch (const std::exception&) {
    }
    // That parser ends its input at a NUL byte: a whole value before one leaves the NUL as the
    // first fault.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) return Where(text, nul);
    return "unknown position";
}

// A leading UTF-8 byte-order mark, which some editors write, is not part of the JSON text.
std::string_view WithoutByteOrderMark(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

// Whether the whole text is JSON. The on-demand reader looks only at the values it reads, so
// an invalid member it skips would pass; the DOM parser checks every byte, at some GB/s.
// It refuses some valid texts (integers past 64 bits), which the slower parser then decides;
// that one takes a NUL byte for the end of the text, and a NUL is JSON nowhere.
bool IsJson(std::string_view text, simdjson::padded_string_view padded) {
    thread_local simdjson::dom::parser validator;
    if (validator.parse(reinterpret_cast<const uint8_t*>(padded.data()), padded.size(), false).error() ==
        simdjson::SUCCESS)
        return true;
    return text.find('\0') == std::string_view::npos && Json::accept(text.begin(), text.end());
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
        scratch = Json::parse(begin - 1, p + 1).get<std::string>();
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

// By length first: a load asks this for every key of every question.
Key KeyOf(std::string_view name) {
    switch (name.size()) {
        case 2: return name == "id" ? Key::Id : Key::Unknown;
        case 7:
            if (name == "percent") return Key::Percent;
            if (name.substr(0, 6) == "Answer" && name[6] >= '1' && name[6] <= '4')
                return static_cast<Key>(static_cast<int>(Key::Answer1) + (name[6] - '1'));
            return Key::Unknown;
        case 8: return name == "Question" ? Key::Question : Key::Unknown;
        case 10: return name == "difficulty" ? Key::Difficulty : Key::Unknown;
        case 13: return name == "correctAnswer" ? Key::CorrectAnswer : Key::Unknown;
        default: return Key::Unknown;
    }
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
        default: break;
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

std::string Label(size_t index, int id, bool idKnown) {
    std::string s = "question " + std::to_string(index + 1);
    if (idKnown) s += " (id " + std::to_string(id) + ")";
    return s;
}

// ---- gathering the records ----------------------------------------------------------------

// The questions of the list in order, with the reasons for each one left out. Both readers
// fill it the same way, so the checks after reading are one piece of code.
class Gathering {
public:
    Gathering(std::vector<Quest>& out, size_t textSize) : out_(out) {
        Restart();
        // About 300 bytes a question in the shipped files: one allocation instead of many.
        out_.reserve(textSize / 256 + 1);
    }

    // A new list, as a repeated "questions" key starts one.
    void Restart() {
        out_.clear();
        problems_.clear();
        positions_.clear();
        rising_ = true;
        std::fill(std::begin(covered_), std::end(covered_), false);
        index_ = 0;
    }

    // The record the next element of the list is read into, in place.
    Quest& Next() { return out_.emplace_back(); }
    // The next element, read in full.
    void Add(Quest&& q) {
        out_.push_back(std::move(q));
        Done(true);
    }

    // The element read into Next() is done: kept, or left out with `fault` or the record's
    // own reasons.
    void Done(bool idKnown, const std::string& fault = {}) {
        const Quest& q = out_.back();
        std::string why = fault.empty() ? QuestDatabase::CheckQuest(q) : fault;
        if (!why.empty()) {
            problems_.push_back({index_, q.id, idKnown, std::move(why)});
            out_.pop_back();
        } else {
            // Noted while the record is at hand: a large list does not fit the cache.
            rising_ = rising_ && (positions_.empty() || out_[out_.size() - 2].id < q.id);
            covered_[q.difficulty] = true;  // CheckQuest kept only rungs 1..15
            positions_.push_back(index_);
        }
        ++index_;
    }

    // Repeated ids, the problems in list order and the rungs covered.
    void Finish(QuestDatabaseResult& r) {
        // The id tool numbers questions upwards, so mostly no id can repeat.
        if (!rising_) LeaveOutRepeatedIds();
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const Problem& a, const Problem& b) { return a.index < b.index; });
        for (auto& p : problems_) r.problems.push_back(Label(p.index, p.id, p.idKnown) + " left out: " + p.why);

        // Nothing playable is no database: replacing a working one with it would empty every rung.
        if (out_.empty()) {
            r.error = "no playable question in the text";
            return;
        }
        for (int d = QuestDatabase::kFirstDifficulty; d <= QuestDatabase::kLastDifficulty; ++d)
            if (!covered_[d]) r.missingDifficulties.push_back(d);
        r.parsed = true;
    }

private:
    // A repeated id keeps its first question. Sorting (id, order) pairs finds the repeats
    // without a node per question.
    void LeaveOutRepeatedIds() {
        std::vector<std::pair<int, size_t>> byId(out_.size());
        for (size_t i = 0; i < out_.size(); ++i) byId[i] = {out_[i].id, i};
        std::sort(byId.begin(), byId.end());
        std::vector<bool> repeated(out_.size(), false);
        for (size_t i = 1; i < byId.size(); ++i)
            if (byId[i].first == byId[i - 1].first) repeated[byId[i].second] = true;
        size_t kept = 0;
        std::fill(std::begin(covered_), std::end(covered_), false);
        for (size_t i = 0; i < out_.size(); ++i) {
            if (repeated[i]) {
                problems_.push_back({positions_[i], out_[i].id, true,
                                     "id " + std::to_string(out_[i].id) + " is used by an earlier question"});
                continue;
            }
            covered_[out_[i].difficulty] = true;
            if (kept != i) out_[kept] = std::move(out_[i]);
            ++kept;
        }
        out_.resize(kept);
    }

    struct Problem {
        size_t index;  // position in the list
        int id;
        bool idKnown;
        std::string why;
    };
    std::vector<Quest>& out_;
    std::vector<Problem> problems_;
    std::vector<size_t> positions_;  // of each kept question in the list
    bool rising_ = true;             // ids go up in list order, so none repeats
    bool covered_[QuestDatabase::kLastDifficulty + 1] = {};
    size_t index_ = 0;
};

// ---- the usual layout --------------------------------------------------------------------
// Scanning runs of bytes: texts and indentation are most of a database file, so they are
// looked at sixteen bytes at a time where the processor has SSE2 and one at a time elsewhere.

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool EndsPlainRun(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

// The first quote, backslash or control character in [p, end), or `end`.
[[gnu::always_inline]] inline const char* PlainRunEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), slash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
    for (; end - p >= 16; p += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, slash)),
                                          _mm_cmpeq_epi8(_mm_min_epu8(w, control), w));
        if (const int mask = _mm_movemask_epi8(hits)) return p + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (p < end && !EndsPlainRun(*p)) ++p;
    return p;
}

// The first byte in [p, end) that is not a JSON blank, or `end`.
[[gnu::always_inline]] inline const char* BlankRunEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'),
                  tab = _mm_set1_epi8('\t');
    for (; end - p >= 16; p += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, space), _mm_cmpeq_epi8(w, lf)),
                                           _mm_or_si128(_mm_cmpeq_epi8(w, cr), _mm_cmpeq_epi8(w, tab)));
        if (const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu)
            return p + std::countr_zero(other);
    }
#endif
    while (p < end && IsBlank(*p)) ++p;
    return p;
}

// The editions' files are written by one tool: a list of flat records with the nine keys in
// field order, integers and strings. Such a text is read in one pass, without the general
// parser's index. Anything else (another key or order, a value of another type, a fault)
// makes the reader give up, and the general parser reads the text from the start: it alone
// reports faults, so the shortcut only ever accepts texts the general parser reads the same.
//
// Each step takes the position and returns the one after what it read, or null when the
// text is not in the usual layout. Kept in a local, the position stays in a register; a
// member would be reloaded after every byte written into a text.
// One record as found in the text: views of its texts, which point into the text or, for a
// text with escapes, into the reader's decoded copy of the record at hand.
struct RecordView {
    int id = 0, difficulty = 0, correctAnswer = 0;
    std::string_view texts[6];  // Question, Answer1..Answer4, percent
    bool escaped = false;
};

class UsualLayout {
    // Builds each record found into the list.
    struct Keep {
        Gathering& list;
        bool operator()(const RecordView& r) const {
            list.Add(Build(r));
            return true;
        }
    };

public:
    explicit UsualLayout(std::string_view text) : begin_(text.data()), end_(text.data() + text.size()) {}

    // The whole text.
    bool Read(Gathering& list) {
        const char* p = Opening();
        if (!p) return false;
        if (const char* close = Eat(p, end_, ']')) p = close;  // an empty list
        else if (!(p = Records(p, nullptr, Keep{list})) || !(p = Eat(p, end_, ']'))) return false;
        return Closing(p);
    }

    // The records before `middle`, which starts one.
    bool ReadHead(const char* middle, Gathering& list) {
        const char* p = Opening();
        return p && Records(p, middle, Keep{list}) == middle;
    }

    // The records from `middle` on, built, and the end of the text.
    bool ReadTail(const char* middle, Gathering& list) {
        const char* p = Records(middle, nullptr, Keep{list});
        return p && (p = Eat(p, end_, ']')) && Closing(p);
    }

    // The records from `middle` on, found but not built (building allocates, which threads
    // would contend for), and the end of the text. False for a text with escapes, whose
    // decoded texts a view cannot keep.
    bool ScanTail(const char* middle, std::vector<RecordView>& found) {
        const char* p = Records(middle, nullptr, [&found](const RecordView& r) {
            found.push_back(r);
            return !r.escaped;
        });
        return p && (p = Eat(p, end_, ']')) && Closing(p);
    }

    // The record for the views.
    static Quest Build(const RecordView& r) {
        return Quest{
            r.id,         Copy(r.texts[0]), Copy(r.texts[1]), Copy(r.texts[2]), Copy(r.texts[3]), Copy(r.texts[4]),
            r.difficulty, r.correctAnswer,  Copy(r.texts[5])};
    }

private:
    static std::string Copy(std::string_view text) { return std::string(text.data(), text.size()); }

    // `{"questions": [`
    const char* Opening() {
        const char* p = Eat(begin_, end_, '{');
        p = p ? TakeKey(p, end_, "\"questions\"") : nullptr;
        p = p ? Eat(p, end_, ':') : nullptr;
        return p ? Eat(p, end_, '[') : nullptr;
    }
    // `}` and nothing but blanks after it.
    bool Closing(const char* p) { return (p = Eat(p, end_, '}')) && SkipBlanks(p, end_) == end_; }

    // Records separated by commas, each handed to `take`, up to the end of the list or up to
    // `stop` when another reader takes the rest: the position after the last record, or `stop`.
    template <class Take>
    const char* Records(const char* p, const char* stop, Take&& take) {
        RecordView record;
        for (;;) {
            if (!(p = ReadQuest(p, record)) || !take(record)) return nullptr;
            const char* comma = Eat(p, end_, ',');
            if (!comma) return stop ? nullptr : p;
            p = SkipBlanks(comma, end_);
            if (stop && p >= stop) return p == stop ? p : nullptr;
        }
    }

    [[gnu::always_inline]] static const char* SkipBlanks(const char* p, const char* end) {
        if (p<end&& static_cast<unsigned char>(*p)> ' ') return p;  // most often none
        return BlankRunEnd(p, end);
    }
    [[gnu::always_inline]] static const char* Eat(const char* p, const char* end, char c) {
        p = SkipBlanks(p, end);
        return p < end && *p == c ? p + 1 : nullptr;
    }

    // A record with the nine keys in the id tool's order. Any other record is the general
    // parser's: one with keys missing or moved is valid, but rare enough not to handle here.
    // The texts are found first and the record built at once, each text copied into place.
    const char* ReadQuest(const char* p, RecordView& r) {
        const char* const end = end_;
        r.escaped = false;
        p = Eat(p, end, '{');
        p = Field(p, end, "\"id\": ", r.id, ',');
        p = Field(p, end, "\"Question\": ", Text{r.texts[0], decoded_[0], r.escaped}, ',');
        p = Field(p, end, "\"Answer1\": ", Text{r.texts[1], decoded_[1], r.escaped}, ',');
        p = Field(p, end, "\"Answer2\": ", Text{r.texts[2], decoded_[2], r.escaped}, ',');
        p = Field(p, end, "\"Answer3\": ", Text{r.texts[3], decoded_[3], r.escaped}, ',');
        p = Field(p, end, "\"Answer4\": ", Text{r.texts[4], decoded_[4], r.escaped}, ',');
        p = Field(p, end, "\"difficulty\": ", r.difficulty, ',');
        p = Field(p, end, "\"correctAnswer\": ", r.correctAnswer, ',');
        return Field(p, end, "\"percent\": ", Text{r.texts[5], decoded_[5], r.escaped}, '}');
    }

    // Where a text's value goes: a view of the document, or of `decoded` when it has escapes.
    struct Text {
        std::string_view& view;
        std::string& decoded;
        bool& escaped;
    };

    // `"key": value` and the separator after it. Null in, null out, so a record reads as one
    // straight line. `keyColon` is the key as the id tool writes it, quoted, with ": " after.
    template <size_t N, class Value>
    [[gnu::always_inline]] static const char* Field(const char* p, const char* end, const char (&keyColon)[N],
                                                    Value&& value, char after) {
        if (!p) return nullptr;
        if (const char* taken = Take<N - 1>(p, end, keyColon)) {
            p = taken;
        } else if (!(p = Take<N - 3>(p, end, keyColon)) || !(p = Eat(p, end, ':'))) {
            return nullptr;
        }
        if constexpr (std::is_same_v<std::remove_cvref_t<Value>, int>) p = ReadInt(p, end, value);
        else p = ReadText(p, end, value);
        return p ? Eat(p, end, after) : nullptr;
    }
    // The first `n` bytes of `text` when they stand next, after blanks.
    template <size_t n>
    [[gnu::always_inline]] static const char* Take(const char* p, const char* end, const char* text) {
        p = SkipBlanks(p, end);
        return static_cast<size_t>(end - p) >= n && SameBytes<n>(p, text) ? p + n : nullptr;
    }
    template <size_t N>
    [[gnu::always_inline]] static const char* TakeKey(const char* p, const char* end, const char (&quoted)[N]) {
        return Take<N - 1>(p, end, quoted);
    }

    // Compared a word at a time, overlapping at the end: the library's compare is a call for
    // every key of every record.
    template <size_t n>
    [[gnu::always_inline]] static bool SameBytes(const char* a, const char* b) {
        static_assert(n >= 4);
        using Word = std::conditional_t<(n >= 8), uint64_t, uint32_t>;
        constexpr size_t w = sizeof(Word);
        Word diff = 0;
        for (size_t at = 0; at < n; at += w) {
            const size_t from = at + w <= n ? at : n - w;  // the last word overlaps the one before
            Word x, y;
            std::memcpy(&x, a + from, w);
            std::memcpy(&y, b + from, w);
            diff |= x ^ y;
        }
        return diff == 0;
    }

    // A JSON integer that fits 32 bits: no fraction, exponent or leading zero.
    [[gnu::always_inline]] static const char* ReadInt(const char* p, const char* end, int& out) {
        p = SkipBlanks(p, end);
        if (end - p < 13) return ReadIntNearEnd(p, end, out);
        // Thirteen bytes are there: a sign, eleven digits (one more than fits) and the byte
        // after them.
        const bool negative = *p == '-';
        p += negative;
        const char* digits = p;
        int64_t n = 0;
        for (unsigned d; (d = static_cast<unsigned>(*p - '0')) < 10u && p - digits < 11; ++p) n = n * 10 + d;
        const size_t count = static_cast<size_t>(p - digits);
        if (count == 0 || (count > 1 && *digits == '0')) return nullptr;
        if (static_cast<unsigned>(*p - '0') < 10u || *p == '.' || *p == 'e' || *p == 'E') return nullptr;
        if (negative) n = -n;
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return nullptr;
        out = static_cast<int>(n);
        return p;
    }

    // The same, for a number within thirteen bytes of the end, which a record never is.
    [[gnu::noinline]] static const char* ReadIntNearEnd(const char* p, const char* end, int& out) {
        char copy[24] = {};  // zeros after the number end it
        std::memcpy(copy, p, static_cast<size_t>(end - p));
        const char* after = ReadInt(copy, copy + sizeof copy, out);
        return after ? p + (after - copy) : nullptr;
    }

    // A string, with the escapes JSON has decoded into UTF-8.
    [[gnu::always_inline]] static const char* ReadText(const char* p, const char* end, const Text& out) {
        if (!(p = Eat(p, end, '"'))) return nullptr;
        const char* stop = PlainRunEnd(p, end);
        if (stop < end && *stop == '"') {  // most texts hold no escape
            out.view = std::string_view(p, static_cast<size_t>(stop - p));
            return stop + 1;
        }
        p = ReadEscapedText(p, end, out.decoded);
        out.view = out.decoded;
        out.escaped = true;
        return p;
    }

    [[gnu::noinline]] static const char* ReadEscapedText(const char* p, const char* end, std::string& out) {
        out.clear();
        for (;;) {
            const char* stop = PlainRunEnd(p, end);
            if (stop == end) return nullptr;
            out.append(p, static_cast<size_t>(stop - p));
            p = stop + 1;
            if (*stop == '"') return p;
            if (*stop != '\\' || p == end) return nullptr;  // a control character must be escaped
            const char c = *p++;
            switch (c) {
                case '"':
                case '\\':
                case '/': out += c; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                    if (!(p = ReadCodePoint(p, end, out))) return nullptr;
                    break;
                default: return nullptr;
            }
        }
    }

    // The four hex digits after "\u" (and a second escape for a surrogate pair) as UTF-8.
    static const char* ReadCodePoint(const char* p, const char* end, std::string& out) {
        uint32_t cp = 0;
        if (!(p = Hex4(p, end, cp))) return nullptr;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return nullptr;  // a lone low half
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return nullptr;
            if (!(p = Hex4(p + 2, end, low)) || low < 0xDC00 || low > 0xDFFF) return nullptr;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return p;
    }

    static const char* Hex4(const char* p, const char* end, uint32_t& value) {
        if (end - p < 4) return nullptr;
        for (int i = 0; i < 4; ++i) {
            const char c = *p++;
            uint32_t d = 0;
            if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
            else return nullptr;
            value = value << 4 | d;
        }
        return p;
    }

    const char* begin_;
    const char* end_;
    std::string decoded_[6];  // the texts of the record at hand that hold escapes
};

// A record boundary near the middle of a large text: "}", ",", blanks with a line break, "{".
// A text the shortcut accepts has no raw line break inside a string, so this stands between
// two records; the first half's reader checks that its last record ends there.
const char* MiddleBoundary(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = begin + text.size() / 2; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) {
        const char* before = p;
        while (before > begin && IsBlank(before[-1])) --before;
        if (before - begin < 2 || before[-1] != ',') continue;
        --before;
        while (before > begin && IsBlank(before[-1])) --before;
        if (before == begin || before[-1] != '}') continue;
        const char* after = BlankRunEnd(p, end);
        if (after != end && *after == '{') return after;
    }
    return nullptr;
}

// From this size on, a second thread finds the records of the text's second half while the
// first half is read; the records are all built on the calling thread.
constexpr size_t kSplitSize = size_t(512) * 1024;

}  // namespace

bool QuestDatabase::ParseUsualLayout(std::string_view text, QuestDatabaseResult& r) {
    text = WithoutByteOrderMark(text);
    QuestDatabaseResult read;
    Gathering list(read.questions.questions, text.size());
    const char* middle = text.size() >= kSplitSize ? MiddleBoundary(text) : nullptr;
    // Each part checks its UTF-8: the general parser refuses a text that is not UTF-8 anywhere.
    if (!middle) {
        if (!simdjson::validate_utf8(text) || !UsualLayout(text).Read(list)) return false;
    } else {
        const size_t headSize = static_cast<size_t>(middle - text.data());
        const size_t tailSize = text.size() - headSize;
        std::vector<RecordView> found;
        bool tailValid = false, tailFound = false;
        std::jthread scanner([&] {  // joins on the way out, whatever happens here
            try {
                found.reserve(tailSize / 256 + 1);
                tailValid = simdjson::validate_utf8(middle, tailSize);
                tailFound = tailValid && UsualLayout(text).ScanTail(middle, found);
            } catch (...) {
                tailFound = false;  // out of memory: the tail is read here instead
            }
        });
        const bool headRead =
            simdjson::validate_utf8(text.data(), headSize) && UsualLayout(text).ReadHead(middle, list);
        scanner.join();
        if (!headRead || !tailValid) return false;
        if (tailFound) {
            for (const RecordView& record : found) list.Add(UsualLayout::Build(record));
        } else if (!UsualLayout(text).ReadTail(middle, list)) {  // a text with escapes, say
            return false;
        }
    }
    list.Finish(read);
    r = std::move(read);
    return true;
}

// ---- the general reader -------------------------------------------------------------------

namespace {

// Over a text with the parser's padding.
QuestDatabaseResult ParseBytes(std::string_view text, simdjson::padded_string_view padded) {
    QuestDatabaseResult r;
    // Bounded before any parser sees it; then refused whole unless all of it is JSON.
    if (std::string why; !CheckJsonDepth(text, why)) {
        r.error = "not read, " + why;
        return r;
    }
    if (!IsJson(text, padded)) {
        r.error = "not JSON at " + LocateFault(text, nullptr, padded);
        return r;
    }
    // Kept between loads: its buffers grow to the largest database read and are reused,
    // so a load does not map and fault in fresh index memory each time.
    thread_local od::parser parser;
    od::document doc;
    bool iterating = false;  // a document that failed to start has no location to ask
    auto fail = [&](simdjson::error_code e, const std::string& what) {
        const char* at = nullptr;
        if (!iterating || doc.current_location().get(at) != simdjson::SUCCESS) at = nullptr;
        r = QuestDatabaseResult{};
        r.error = what + " at " + LocateFault(text, at, padded) + ": " + simdjson::error_message(e);
        return std::move(r);
    };

    if (auto e = parser.iterate(padded).get(doc); e) return fail(e, "not JSON");
    iterating = true;
    od::object root;
    if (auto e = doc.get_object().get(root); e) return fail(e, "not a JSON object");

    Gathering list(r.questions.questions, text.size());
    for (auto member : root) {
        std::string_view key;
        std::string scratch;
        if (auto e = member.error(); e) return fail(e, "bad key");
        if (!StringText(member.key().value_unsafe().raw(), padded.data() + padded.size(), scratch, key))
            return fail(simdjson::STRING_ERROR, "bad key");
        if (key != "questions") continue;
        od::array elements;
        if (auto e = member.value().get_array().get(elements); e) return fail(e, "\"questions\" is not an array");
        list.Restart();
        for (auto element : elements) {
            od::object obj;
            auto e = element.get_object().get(obj);
            Quest& q = list.Next();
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
            list.Done(idKnown, fault.what);
        }
    }
    // Once the root object is read the document has no location left, unless more follows.
    if (const char* at = nullptr; doc.current_location().get(at) == simdjson::SUCCESS)
        return fail(simdjson::TRAILING_CONTENT, "text after the database");
    list.Finish(r);
    return r;
}

}  // namespace

// ---- entry points -------------------------------------------------------------------------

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
    if (QuestDatabaseResult r; ParseUsualLayout(text, r)) return r;
    // The parser reads a little past the end: a string with room to spare is read in place.
    if (text.capacity() - text.size() >= kPadding) {
        const std::string_view body = WithoutByteOrderMark(text);
        const size_t mark = text.size() - body.size();
        return ParseBytes(body, simdjson::padded_string_view(body.data(), body.size(), text.capacity() - mark));
    }
    return ParseAnyLayout(text);
}

QuestDatabaseResult QuestDatabase::Parse(std::string_view text) {
    if (QuestDatabaseResult r; ParseUsualLayout(text, r)) return r;
    return ParseAnyLayout(text);
}

QuestDatabaseResult QuestDatabase::ParseAnyLayout(std::string_view text) {
    text = WithoutByteOrderMark(text);
    simdjson::padded_string padded(text);
    return ParseBytes(text, padded);
}
