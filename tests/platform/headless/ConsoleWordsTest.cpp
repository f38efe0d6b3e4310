/*
 * Fixes how a console line is cut into words and how a word becomes text. The two steps are
 * separate: SplitConsoleLine finds the words and leaves quotes and escapes as written, and
 * ConsoleWordText decodes a single word. A bad escape such as \q therefore passes the split and
 * fails only when the text is asked for.
 */
#include "platform/headless/ConsoleWords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {
using Words = std::vector<std::string>;

struct SplitCase {
    const char* line;
    Words words;                                         // as split, quoted words keeping their quotes
    std::vector<std::optional<std::string>> texts = {};  // the words as text, when the case checks them
};

TEST(ConsoleWords, SplitsOnWhiteSpaceAndKeepsQuotedStringsWhole) {
    // Backslashes and quotes are special only in a word that opens with a quote. In the path case
    // the last two backslashes form one escaped backslash, so the quote after them does close the
    // string.
    const SplitCase cases[] = {
        {"call Probe Add 3", {"call", "Probe", "Add", "3"}},
        {"  tick\t0.5 \t", {"tick", "0.5"}},
        {"", {}},
        {" \t  ", {}},
        {R"(type F "héllo wörld")", {"type", "F", R"("héllo wörld")"}, {"type", "F", "héllo wörld"}},
        {R"(say "a \"b\" c" end)", {"say", R"("a \"b\" c")", "end"}, {"say", R"(a "b" c)", "end"}},
        {R"(say "\"" x)", {"say", R"("\"")", "x"}, {"say", "\"", "x"}},
        {R"(path "C:\\dir\\" next)", {"path", R"("C:\\dir\\")", "next"}, {"path", R"(C:\dir\)", "next"}},
        {R"(raw back\slash and\"quote)",
         {"raw", R"(back\slash)", R"(and\"quote)"},
         {"raw", R"(back\slash)", R"(and\"quote)"}},
        {R"(empty "" "")", {"empty", R"("")", R"("")"}, {"empty", "", ""}},
        {"tab \"a\tb\"", {"tab", "\"a\tb\""}},
        {R"(u "\u00e9t\u00e9")", {"u", R"("\u00e9t\u00e9")"}, {"u", "été"}},
        {R"(bad "\q")", {"bad", R"("\q")"}, {"bad", std::nullopt}},
    };
    for (const SplitCase& c : cases) {
        ConsoleWords t;
        std::string error;
        ASSERT_TRUE(SplitConsoleLine(c.line, t, error)) << c.line << ": " << error;
        EXPECT_EQ(t.words, c.words) << c.line;
        // Starts are byte offsets into the original line: in "  tick\t0.5" they are 2 and 7.
        // Cutting the line there gives back the word exactly, because the split changes nothing
        // inside it.
        ASSERT_EQ(t.starts.size(), t.words.size()) << c.line;
        for (size_t i = 0; i < t.words.size(); ++i)
            EXPECT_EQ(std::string(c.line).substr(t.starts[i], t.words[i].size()), t.words[i]) << c.line;
        if (c.texts.empty()) continue;
        ASSERT_EQ(c.texts.size(), t.words.size()) << c.line;
        for (size_t i = 0; i < t.words.size(); ++i) EXPECT_EQ(ConsoleWordText(t.words[i]), c.texts[i]) << c.line;
    }
}

TEST(ConsoleWords, AQuoteLeftOpenIsRefused) {
    // An escaped quote or a trailing backslash does not close the string.
    for (const char* line : {R"(x "open)", R"(x "a\")", R"(x "a\)", R"(x "a\"b\")", "\""}) {
        ConsoleWords t;
        std::string error;
        EXPECT_FALSE(SplitConsoleLine(line, t, error)) << line;
        EXPECT_EQ(error, "unterminated string") << line;
    }
}

}  // namespace
