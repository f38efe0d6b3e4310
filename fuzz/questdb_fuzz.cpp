// The question database readers on any bytes: the one-pass reader, when it takes a text,
// reads exactly what the general reader reads; every entry point reads the same; and the
// general reader takes only what a strict JSON parser takes.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/engine/Json.h"
#include "platform/engine/JsonDepth.h"
#include "platform/questdb/QuestDatabase.h"

namespace {

bool Same(const Quest& a, const Quest& b) {
    return a.id == b.id && a.Question == b.Question && a.Answer1 == b.Answer1 && a.Answer2 == b.Answer2 &&
           a.Answer3 == b.Answer3 && a.Answer4 == b.Answer4 && a.difficulty == b.difficulty &&
           a.correctAnswer == b.correctAnswer && a.percent == b.percent;
}

bool Same(const QuestDatabaseResult& a, const QuestDatabaseResult& b) {
    if (a.parsed != b.parsed || a.error != b.error || a.problems != b.problems ||
        a.missingDifficulties != b.missingDifficulties || a.questions.questions.size() != b.questions.questions.size())
        return false;
    for (size_t i = 0; i < a.questions.questions.size(); ++i)
        if (!Same(a.questions.questions[i], b.questions.questions[i])) return false;
    return true;
}

// JSON as the standard has it, with one leading byte-order mark allowed. nlohmann's parser
// skips a mark itself and ends the text at a NUL byte, so a second mark and any NUL are
// refused here; nesting past the bound is not JSON the game takes.
bool StrictJson(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
    if (text.starts_with(kMark) || text.find('\0') != std::string_view::npos) return false;
    std::string why;
    return CheckJsonDepth(text, why) && Json::accept(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const QuestDatabaseResult general = QuestDatabase::ParseAnyLayout(text);

    QuestDatabaseResult usual;
    usual.error = "untouched";
    if (QuestDatabase::ParseUsualLayout(text, usual)) {  // taken, though perhaps with nothing playable
        FUZZ_CHECK(Same(usual, general));
    } else {
        FUZZ_CHECK(!usual.parsed && usual.error == "untouched" && usual.questions.questions.empty());
    }
    FUZZ_CHECK(Same(QuestDatabase::Parse(text), general));
    std::string padded(text);  // read in place: the string has the parser's padding to spare
    padded.reserve(size + QuestDatabase::kPadding);
    FUZZ_CHECK(Same(QuestDatabase::Parse(padded), general));

    const bool json = StrictJson(text);
    if (general.parsed) FUZZ_CHECK(json);
    if (json) FUZZ_CHECK(!general.error.starts_with("not JSON at") && !general.error.starts_with("not read"));
    if (!general.parsed) FUZZ_CHECK(general.questions.questions.empty() && !general.error.empty());
    return 0;
}
