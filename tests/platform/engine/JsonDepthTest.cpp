#include "platform/engine/JsonDepth.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string Nest(int n) { return std::string(size_t(n), '[') + std::string(size_t(n), ']'); }
}  // namespace

TEST(JsonDepth, TheBoundCountsBracketsOutsideStringsOnly) {
    struct Case {
        std::string text;
        bool ok;
        std::string error;
    };
    const Case cases[] = {
        {"{\"a\": " + Nest(63) + "}", true, ""},
        {"{\"a\": " + Nest(64) + "}", false, "line 1: nesting deeper than 64"},
        {"{\n\"a\":\n" + Nest(200'000) + "}", false, "line 3: nesting deeper than 64"},
        {std::string(200'000, '{'), false, "line 1: nesting deeper than 64"},  // not JSON, still bounded
        {Nest(40) + Nest(40) + Nest(64), true, ""},                            // siblings do not add up
        {"{\"a\": \"" + Nest(80) + "\"}", true, ""},
        {"{\"a\": \"say \\\"" + Nest(80) + "\\\"\"}", true, ""},  // escaped quotes stay inside
        {"{\"a\": \"\\\\\", \"b\": " + Nest(64) + "}", false,
         "line 1: nesting deeper than 64"},  // an escaped backslash ends nothing
        {"\"" + Nest(80), true, ""},         // an open string: the parser reports it
        {"", true, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CheckJsonDepth(c.text, error), c.ok) << c.text.substr(0, 80);
        EXPECT_EQ(error, c.error) << c.text.substr(0, 80);
    }
}
