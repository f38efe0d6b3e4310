/*
 * Turns a UTC instant into fixed English date-and-time text and back, with whole seconds as the
 * finest unit. Both directions share the two name tables, so a name's position there is its
 * numeric value. Parsing moves one position through the text from helper to helper, and each
 * helper advances it only on success.
 */
#include "platform/push/SendAfter.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace {
using namespace std::chrono;

// Sunday comes first because the index is compared with weekday::c_encoding(), which counts from
// Sunday as 0.
constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};

// Reads exactly `width` digits at `pos`.
bool Digits(std::string_view s, size_t& pos, size_t width, int& out) {
    if (pos + width > s.size()) return false;
    out = 0;
    for (size_t i = 0; i < width; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    pos += width;
    return true;
}

bool Literal(std::string_view s, size_t& pos, std::string_view lit) {
    // At the end of the text substr gives an empty view, so this fails rather than throws; pos
    // never passes the size.
    if (s.substr(pos, lit.size()) != lit) return false;
    pos += lit.size();
    return true;
}

// The index of the name that starts at `pos`, or -1.
template <size_t N>
int Name(std::string_view s, size_t& pos, const std::array<std::string_view, N>& names) {
    // No name in either table begins another, so the first match is the only one.
    for (size_t i = 0; i < N; ++i)
        if (s.substr(pos, names[i].size()) == names[i]) {
            pos += names[i].size();
            return static_cast<int>(i);
        }
    return -1;
}
}  // namespace

std::string SendAfter::Format(UtcTime utc) {
    // floor rounds towards the earlier day, so instants before 1970 still get a time of day from
    // 00:00:00 up.
    auto day = floor<days>(utc);
    year_month_day date{day};
    hh_mm_ss clock{floor<seconds>(utc - day)};
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s, %02u %s %04d %02d:%02d:%02d", kDays[weekday{day}.c_encoding()].data(),
                  static_cast<unsigned>(date.day()), kMonths[static_cast<unsigned>(date.month()) - 1].data(),
                  static_cast<int>(date.year()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
    return buffer;
}

std::optional<UtcTime> SendAfter::Parse(const std::string& text) {
    std::string_view s = text;
    size_t pos = 0;
    int d = 0, y = 0, h = 0, mi = 0, se = 0;
    int dayName = Name(s, pos, kDays);
    if (dayName < 0 || !Literal(s, pos, ", ") || !Digits(s, pos, 2, d) || !Literal(s, pos, " ")) return std::nullopt;
    int monthIndex = Name(s, pos, kMonths);
    if (monthIndex < 0 || !Literal(s, pos, " ") || !Digits(s, pos, 4, y) || !Literal(s, pos, " ") ||
        !Digits(s, pos, 2, h) || !Literal(s, pos, ":") || !Digits(s, pos, 2, mi) || !Literal(s, pos, ":") ||
        !Digits(s, pos, 2, se) || pos != s.size())
        return std::nullopt;
    year_month_day date{year{y}, month{static_cast<unsigned>(monthIndex + 1)}, day{static_cast<unsigned>(d)}};
    // ok() refuses dates such as 31 April, which sys_days would otherwise turn into 1 May.
    if (!date.ok() || h > 23 || mi > 59 || se > 59) return std::nullopt;
    sys_days sd{date};
    // 24 December 2026 gives 4, Thursday; the same date with "Friday" (5) is refused.
    if (static_cast<int>(weekday{sd}.c_encoding()) != dayName) return std::nullopt;
    return UtcTime{sd} + hours(h) + minutes(mi) + seconds(se);
}
