#include "platform/engine/JsonDepth.h"

#include <algorithm>
#include <array>
#include <cstring>

bool CheckJsonDepth(std::string_view text, std::string& error) {
    // One pass that jumps from one bracket or quote to the next, and over a string's body
    // with memchr.
    static const auto kSpecial = [] {
        std::array<bool, 256> t{};
        for (unsigned char c : {'"', '[', '{', ']', '}'}) t[c] = true;
        return t;
    }();
    int depth = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* c = begin; c < end; ++c) {
        while (c < end && !kSpecial[static_cast<unsigned char>(*c)]) ++c;
        if (c == end) break;
        if (*c == '"') {
            // To the closing quote: one not preceded by an odd run of backslashes.
            for (;;) {
                c = static_cast<const char*>(std::memchr(c + 1, '"', size_t(end - c - 1)));
                if (!c) {
                    c = end;
                    break;
                }
                const char* back = c;
                while (back > begin && back[-1] == '\\') --back;
                if ((c - back) % 2 == 0) break;
            }
            if (c == end) break;  // the parser reports the open string
        } else if (*c == '[' || *c == '{') {
            if (++depth > kMaxJsonDepth) {
                error = "line " + std::to_string(1 + std::count(begin, c, '\n')) + ": nesting deeper than " +
                        std::to_string(kMaxJsonDepth);
                return false;
            }
        } else {
            --depth;
        }
    }
    return true;
}
