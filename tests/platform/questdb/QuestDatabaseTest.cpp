/*
 * Checks that the two readers of the quest database agree: the quick one, which takes only text
 * laid out as the tool writes it, and the general one, whose result is the reference. Written
 * turns Quest values into text, Replace makes one change in it, and ExpectSameAsGeneral flattens
 * the results with Describe and compares them. A text the quick reader refuses is no failure in
 * itself, because Parse must then still give the general result. Some tests also fix the exact
 * wording of errors and problems, so changing a message means changing them here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Registry.h"
#include "platform/questdb/QuestDatabase.h"

namespace {

Quest Q(int id, int difficulty, std::string question = "") {
    Quest q;
    q.id = id;
    // The number lets Replace find one record by its text, and the question mark after it keeps
    // "question 1?" from matching question 10.
    q.Question = question.empty() ? "Which one is question " + std::to_string(id) + "?" : std::move(question);
    q.Answer1 = "first";
    q.Answer2 = "second answer, a longer one";
    q.Answer3 = "third";
    q.Answer4 = "fourth";
    q.difficulty = difficulty;
    // Stays within 1 to 4 for ids from zero up: id 7 gives 1 + 3 = 4.
    q.correctAnswer = 1 + id % 4;
    // Runs from 10 to 89. Question 1 gets "11", the value that some cases below search for.
    q.percent = std::to_string(10 + id % 80);
    return q;
}

// A database as the id tool writes it, with `indent` as in Json::dump.
std::string Written(const std::vector<Quest>& qs, int indent = 2) { return Json(QuestJson{qs}).dump(indent); }

// Puts the whole result into one string, so a single comparison covers the error, the problems,
// the missing difficulties and each question, in order.
std::string Describe(const QuestDatabaseResult& r) {
    std::string s = "parsed " + std::to_string(r.parsed) + "\nerror " + r.error + "\n";
    for (auto& p : r.problems) s += "problem " + p + "\n";
    for (int d : r.missingDifficulties) s += "missing " + std::to_string(d) + "\n";
    for (auto& q : r.questions.questions) s += Json(q).dump() + "\n";
    return s;
}

// Whatever the text, the reader of the usual layout, when it takes the text, and the reading
// as a whole give what the general reader gives.
void ExpectSameAsGeneral(const std::string& text) {
    SCOPED_TRACE(text.size() < 400 ? text : text.substr(0, 400) + "...");
    const std::string general = Describe(QuestDatabase::ParseAnyLayout(text));
    EXPECT_EQ(Describe(QuestDatabase::Parse(text)), general);
    QuestDatabaseResult usual;
    // Refusing is allowed here. Tests that care which reader took the text check
    // TakenByUsualReader as well.
    if (QuestDatabase::ParseUsualLayout(text, usual)) {
        EXPECT_EQ(Describe(usual), general);
    }
}

bool TakenByUsualReader(const std::string& text) {
    QuestDatabaseResult r;
    return QuestDatabase::ParseUsualLayout(text, r);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is changed. If from is not found the test fails and the text comes
    // back as it was, so a case cannot pass unnoticed on unchanged text.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One question for each difficulty from 1 to 15, with the id equal to the difficulty.
const std::vector<Quest> kLadder = [] {
    std::vector<Quest> qs;
    for (int d = 1; d <= 15; ++d) qs.push_back(Q(d, d));
    return qs;
}();

TEST(QuestDatabase, TheToolsLayoutIsReadInOnePassWithTheGeneralReadersResult) {
    std::vector<Quest> qs = kLadder;
    qs[2].Question = "Quelle ville est « la Ville rose » ? Ελλάδα, Việt Nam, Россия, 😀";
    qs[3].Question = "Escapes: \"quoted\" back\\slash /slash\ttab\nline \x01 end";
    qs[4].Answer2 = "";  // left out: an empty answer
    qs[5].difficulty = 16;
    qs[6].id = 3;  // left out: the id of an earlier question
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int. With the largest on the next line, it shows that both ends of the range are still taken
    // by the usual reader.
    qs[7].id = -2147483647 - 1;
    qs[8].id = 2147483647;
    // An indent of -1 makes dump write everything on one line without spaces, so the usual layout
    // does not depend on white space.
    for (int indent : {2, 4, -1}) {
        SCOPED_TRACE(indent);
        const std::string text = Written(qs, indent);
        EXPECT_TRUE(TakenByUsualReader(text));
        ExpectSameAsGeneral(text);
    }
    // Escapes the tool does not write, the same texts decoded.
    std::string escaped =
        Replace(Written(kLadder), "Which one is question 1?", R"(\u00e9\u00C9 \ud83d\ude00 \/ \b\f\r \u0000)");
    EXPECT_TRUE(TakenByUsualReader(escaped));
    ExpectSameAsGeneral(escaped);
    ExpectSameAsGeneral(R"({"questions": []})");  // no database either way
    // The NUL is appended as a string of its own because std::string built from a plain literal
    // would stop at it.
    EXPECT_EQ(QuestDatabase::Parse(escaped).questions.questions[0].Question,
              std::string("éÉ 😀 / \b\f\r ") + std::string(1, '\0'));
}

TEST(QuestDatabase, TextsOutsideTheUsualLayoutGoToTheGeneralReader) {
    const std::string text = Written(kLadder);
    // The comma at the end matters: without it the search text would also be the beginning of the
    // ids 10 to 15.
    const std::string first = R"("id": 1,)";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a missing key", Replace(text, first, "")},
        {"keys in another order",
         Replace(Replace(text, first, ""), R"("percent": "11")", R"("percent": "11", "id": 1)")},
        {"an unknown key", Replace(text, first, R"("id": 1, "note": [1, {"a": "}"}],)")},
        {"another root key", Replace(text, "{", R"({"version": 2,)")},
        {"a number with a fraction", Replace(text, first, R"("id": 1.0,)")},
        {"a number with an exponent", Replace(text, first, R"("id": 1e2,)")},
        {"a leading zero", Replace(text, first, R"("id": 01,)")},
        {"a number past 32 bits", Replace(text, first, R"("id": 2147483648,)")},
        {"a negative number past 32 bits", Replace(text, first, R"("id": -2147483649,)")},
        {"a long number", Replace(text, first, R"("id": 123456789012345,)")},
        {"a text for a number", Replace(text, first, R"("id": "1",)")},
        {"a number for a text", Replace(text, R"("percent": "11")", R"("percent": 11)")},
        {"a raw control character", Replace(text, "question 1?", "question\t1?")},
        {"a lone low surrogate", Replace(text, "question 1?", R"(\udc00)")},
        {"a lone high surrogate", Replace(text, "question 1?", R"(\ud800 x)")},
        {"a bad escape", Replace(text, "question 1?", R"(\x)")},
        {"a short unicode escape", Replace(text, "question 1?", R"(\u12)")},
        {"an overlong form", Replace(text, "question 1?", "\xC0\x80")},
        {"a surrogate in UTF-8", Replace(text, "question 1?", "\xED\xA0\x80")},
        {"past U+10FFFF", Replace(text, "question 1?", "\xF4\x90\x80\x80")},
        {"a stray continuation byte", Replace(text, "question 1?", "\x80")},
        {"a cut character", Replace(text, "question 1?", "\xE2\x82")},
        {"a repeated list", Replace(text, "\n}", R"(, "questions": []})")},
        {"text after the database", text + " x"},
        {"a missing comma", Replace(text, R"("Answer2")", R"("Answer2" "x",)")},
        {"an empty record", Replace(text, "[", "[{},")},
        {"not an object", R"({"questions": [1, 2]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some of these texts are valid JSON and some are not. The usual reader refuses both kinds
        // without judging them, and the general reader decides between a result and an error.
        EXPECT_FALSE(TakenByUsualReader(c.text));
        ExpectSameAsGeneral(c.text);
    }
}

// Every cut and every one-byte change of a small database: whatever the usual reader takes,
// it reads as the general reader does, and faults are reported by the general reader alone.
TEST(QuestDatabase, CutAndChangedTextsReadTheSameByBothReaders) {
    // The Greek and accented letters take several bytes each, so some cuts and changes fall inside
    // a character.
    const std::string text = Written({Q(7, 1, "Où est la Ελλάδα?"), Q(8, 2)});
    // Covers each proper prefix, starting with the empty text.
    for (size_t n = 0; n < text.size(); ++n) ExpectSameAsGeneral(text.substr(0, n));
    for (size_t i = 0; i < text.size(); ++i)
        for (char c : {'"', '\\', ',', '}', '0', ' ', 'x', '\n', '\x80'}) {
            if (text[i] == c) continue;
            std::string changed = text;
            changed[i] = c;
            ExpectSameAsGeneral(changed);
        }
}

// A large database is read in two halves at once: the halves join up in order, and a fault
// or an escape in the second half reads as it would in one pass.
TEST(QuestDatabase, ALargeDatabaseReadsWholeAndInOrder) {
    std::vector<Quest> qs;
    qs.reserve(3000);
    // Ids run from 1000 to 3999, so record i has the id 1000 + i, while problems count questions
    // from 1. Index 2500 is therefore reported as question 2501.
    for (int i = 0; i < 3000; ++i) qs.push_back(Q(1000 + i, i % 15 + 1));
    qs[2500].id = qs[10].id;  // repeated far from the first
    qs[2600].Answer3 = qs[2600].Answer1;
    const std::string text = Written(qs);
    ASSERT_GT(text.size(), 600'000u);
    EXPECT_TRUE(TakenByUsualReader(text));
    ExpectSameAsGeneral(text);
    QuestDatabaseResult r = QuestDatabase::Parse(text);
    // 3000 records less the two left out. The last one still has the id 3999, so nothing was lost
    // or moved at the end.
    ASSERT_EQ(r.questions.questions.size(), 2998u);
    EXPECT_EQ(r.questions.questions[2997].id, 3999);
    EXPECT_EQ(r.problems,
              (std::vector<std::string>{"question 2501 (id 1010) left out: id 1010 is used by an earlier question",
                                        "question 2601 (id 3600) left out: two answers are the same"}));

    // Question 3700 is record 2701 of 3000, well inside the second half.
    const std::string late = "Which one is question 3700?";
    struct Case {
        const char* what;
        std::string text;
        bool taken;
    };
    // The two line break cases differ in their literals. In the raw literal \n stays a backslash
    // and an n, a valid escape, so the text is taken; in the ordinary one it is a real line break,
    // which JSON forbids inside a string. That one goes into question 2500, record 1501, near the
    // middle of the text.
    const Case cases[] = {
        {"an escape", Replace(text, late, R"(Which \"one\" is it?)"), true},
        {"a key out of order", Replace(text, R"("id": 3700,)", ""), false},
        {"an escaped line break before a brace", Replace(text, late, R"(Which one\n},\n{ is it?)"), true},
        {"a raw line break that looks like a boundary", Replace(text, "Which one is question 2500?", "},\n{"), false},
        {"a fault", Replace(text, late + "\",", late + "\""), false},
        {"a byte that is not UTF-8", Replace(text, late, "Which \xFF?"), false},
        {"no line breaks at all", Written(qs, -1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TakenByUsualReader(c.text), c.taken);
        ExpectSameAsGeneral(c.text);
    }
}

}  // namespace

// A text that is not JSON anywhere, even in a member neither reader reads, is refused whole
// with its place; one nested past the bound is refused before any parser sees it.
TEST(QuestDatabase, TextsThatAreNotJsonAnywhereAreRefusedWhole) {
    const std::string text = Written(kLadder);
    const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // "\n}" matches only the brace that closes the root, as the records' braces are indented. The
    // slice of deep holds 63 opening and 63 closing brackets, which pass the bound of 64 only
    // together with the root, list and record around them.
    const Case cases[] = {
        {"an invalid extra member beside the list", Replace(text, "\n}", ",\n  \"notes\": [1, 2,, 3]\n}"),
         "not JSON at line 169, column 18"},
        {"an invalid member before the list", Replace(text, "{", R"({"draft": tru,)"), "not JSON at line 1, column 14"},
        {"an invalid unknown key in a record", Replace(text, R"("id": 1,)", R"("id": 1, "note": {"a" 1},)"),
         "not JSON at line 4, column 29"},
        {"a database 200,000 levels deep", Replace(text, "{", "{\"notes\": " + deep + ","),
         "not read, line 1: nesting deeper than 64"},
        {"a NUL byte after the database", text + std::string(1, '\0') + "] junk", "not JSON at line 169, column 2"},
        {"a record 65 levels deep",
         Replace(text, R"("id": 1,)", R"("id": 1, "note": )" + deep.substr(199'937, 126) + ","),
         "not read, line 4: nesting deeper than 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(TakenByUsualReader(c.text));
        const QuestDatabaseResult r = QuestDatabase::Parse(c.text);
        EXPECT_FALSE(r.parsed);
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.questions.questions.empty());
        ExpectSameAsGeneral(c.text);
    }
}

// A byte-order mark before the text is skipped by both readers, read in place or copied.
TEST(QuestDatabase, ALeadingByteOrderMarkIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string usual = Written(kLadder);
    const std::string general = Replace(usual, "{", R"({"version": 2,)");
    for (const std::string* text : {&usual, &general}) {
        const std::string marked = bom + *text;
        // The loop goes by address, so this expects the marked text to be taken only when it is
        // the one in the tool's layout.
        EXPECT_EQ(TakenByUsualReader(marked), text == &usual);
        const std::string expected = Describe(QuestDatabase::ParseAnyLayout(*text));
        EXPECT_EQ(Describe(QuestDatabase::ParseAnyLayout(marked)), expected);
        EXPECT_EQ(Describe(QuestDatabase::Parse(marked)), expected);
        std::string padded = marked;
        // Guarantees at least kPadding bytes of capacity behind the text, so a string with that
        // room is tried as well as one that may lack it. The string_view below carries no capacity
        // at all.
        padded.reserve(marked.size() + QuestDatabase::kPadding);
        EXPECT_EQ(Describe(QuestDatabase::Parse(padded)), expected);
        EXPECT_EQ(QuestDatabase::Parse(std::string_view(marked)).questions.questions.size(), kLadder.size());
    }
    // Only one mark: a second is text, not JSON.
    EXPECT_FALSE(QuestDatabase::Parse(bom + bom + usual).parsed);
    ExpectSameAsGeneral(bom + bom + usual);
}
