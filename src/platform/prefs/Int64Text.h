#pragma once
// Decimal text of a 64-bit signed integer, as the money totals and the experience are stored:
// white space around it, an optional sign, ASCII digits; no group separators, no fraction.
#include <cstdint>
#include <optional>
#include <string_view>

// nullopt when the text is anything else or lies outside the 64-bit range.
std::optional<int64_t> ParseInt64Text(std::string_view text);
