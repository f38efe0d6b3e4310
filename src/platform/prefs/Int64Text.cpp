/*
 * Trims white space, takes one optional sign and adds up the digits, refusing a value before it
 * can overflow.
 */
#include "platform/prefs/Int64Text.h"

namespace {
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

std::optional<int64_t> ParseInt64Text(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsWhite(text[begin])) ++begin;
    while (end > begin && IsWhite(text[end - 1])) --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) negative = text[begin++] == '-';
    // Catches empty text, blanks only and a lone sign.
    if (begin == end) return std::nullopt;

    // Accumulate the magnitude unsigned: -9223372036854775808 has no positive twin.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t magnitude = 0;
    for (size_t i = begin; i < end; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        uint64_t digit = uint64_t(c - '0');
        // Tests before multiplying. After 922337203685477580 a last digit 7 passes, while 8 passes
        // only with a minus sign, where the limit is one higher.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return int64_t(magnitude);
    // The lowest value is returned directly, as its magnitude does not fit int64_t for negating.
    return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
}
