/*
 * Reads a UTC time text and turns it into Unix seconds, checking its shape and ranges first and
 * then counting days by arithmetic, with no time-zone calls.
 */
#include "server/ServicesClock.h"

#include <cstdio>

namespace services {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day comes last: 1970-01-01 becomes day 306 (from 0)
    // of year 1969, and 719468 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

}  // namespace

std::optional<int64_t> ParseIsoUtc(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    const int read = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &year, &month, &day, &hour, &minute, &used);
    // Sixteen characters is the full "2026-12-25T06:59"; a text such as "2026-1-5T06:59" ends
    // short of that and is refused.
    if (read < 5 || used != 16) return std::nullopt;
    std::string rest = text.substr(size_t(used));
    if (!rest.empty() && rest[0] == ':') {
        int secondsUsed = 0;
        if (std::sscanf(rest.c_str(), ":%2d%n", &second, &secondsUsed) != 1 || secondsUsed != 3) return std::nullopt;
        rest = rest.substr(3);
    }
    if (!rest.empty() && rest != "Z" && rest != "+00:00") return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
        minute < 0 || second < 0)
        return std::nullopt;
    return DaysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace services
