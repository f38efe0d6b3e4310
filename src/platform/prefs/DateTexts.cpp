/*
 * Formats an instant as a fixed-width date, month first for the day key and day first for the
 * local text.
 */
#include "platform/prefs/DateTexts.h"

#include <cstdio>

namespace {
std::chrono::year_month_day DateOf(UtcTime t) {
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(t)};
}
}  // namespace

std::string DateTexts::DayString(UtcTime utcNow) {
    // 06:59 UTC on 1 March 2024 becomes 23:59 the day before and gives "02/29/2024"; one minute
    // later gives "03/01/2024".
    auto d = DateOf(utcNow - std::chrono::hours(7));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", unsigned(d.month()), unsigned(d.day()), int(d.year()));
    return buf;
}

std::string DateTexts::LocalDateText(UtcTime localNow) {
    auto d = DateOf(localNow);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", unsigned(d.day()), unsigned(d.month()), int(d.year()));
    return buf;
}
