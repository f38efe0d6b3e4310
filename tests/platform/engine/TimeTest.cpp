// The wall clock's text form: ISO-8601 instants read from the console, stored preferences and
// scene files, and written back the same way.
#include "platform/engine/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
using namespace std::chrono;

UtcTime At(year_month_day date, int h, int m, int s, int micros = 0) {
    return sys_days{date} + hours{h} + minutes{m} + seconds{s} + microseconds{micros};
}

struct Reading {
    const char* text;
    UtcTime instant;
};

TEST(IsoTime, ReadsUtcOffsetsAndFractionsAsTheSameInstant) {
    const UtcTime seven = At(2026y / 12 / 23, 7, 0, 0);
    const Reading readings[] = {
        {"2026-12-23T07:00:00Z", seven},
        {"2026-12-23T09:00:00+02:00", seven},
        {"2026-12-23T00:00:00-07:00", seven},
        {"2026-12-23T12:30:00+05:30", seven},
        {"2026-12-23T07:00:00+00:00", seven},
        // an offset moves the instant across the day and the year
        {"2027-01-01T01:00:00+02:00", At(2026y / 12 / 31, 23, 0, 0)},
        {"2026-12-31T22:00:00-03:00", At(2027y / 1 / 1, 1, 0, 0)},
        // fractions: to the microsecond, further digits dropped, a comma as in ISO-8601
        {"2026-12-23T07:00:00.5Z", seven + microseconds{500000}},
        {"2026-12-23T07:00:00.000001Z", seven + microseconds{1}},
        {"2026-12-23T07:00:00.1234569Z", seven + microseconds{123456}},
        {"2026-12-23T07:00:00,25Z", seven + microseconds{250000}},
        {"2026-12-23T09:00:00.750+02:00", seven + microseconds{750000}},
        // calendar and clock bounds
        {"2028-02-29T00:00:00Z", At(2028y / 2 / 29, 0, 0, 0)},
        {"2000-02-29T12:00:00Z", At(2000y / 2 / 29, 12, 0, 0)},
        {"2026-04-30T23:59:59Z", At(2026y / 4 / 30, 23, 59, 59)},
        {"2026-01-31T00:00:00Z", At(2026y / 1 / 31, 0, 0, 0)},
        {"1969-12-31T23:59:59.999999Z", At(1969y / 12 / 31, 23, 59, 59, 999999)},
    };
    for (const Reading& r : readings) {
        auto t = ParseIsoUtc(r.text);
        ASSERT_TRUE(t.has_value()) << r.text;
        EXPECT_EQ(FormatIsoUtc(*t), FormatIsoUtc(r.instant)) << r.text;
    }
}

TEST(IsoTime, RefusesTextsThatAreNoInstant) {
    // clang-format off
    const char* refused[] = {
        "", "now", "2026-12-23", "2026-12-23T07:00", "2026-12-23 07:00:00Z", "2026-12-23t07:00:00z",
        // dates that do not exist
        "2026-02-29T00:00:00Z", "2100-02-29T00:00:00Z", "2026-02-30T00:00:00Z", "2026-04-31T00:00:00Z",
        "2026-13-01T00:00:00Z", "2026-00-10T00:00:00Z", "2026-01-00T00:00:00Z", "2026-01-32T00:00:00Z",
        // times that do not exist
        "2026-12-23T24:00:00Z", "2026-12-23T25:00:00Z", "2026-12-23T12:60:00Z", "2026-12-23T12:00:60Z",
        "2026-12-23T-1:00:00Z", "2026-12-23T07:-5:00Z",
        // fields of the wrong width, signs and blanks where digits belong
        "2026-1-05T07:00:00Z", "2026-12-23T7:00:00Z", " 2026-12-23T07:00:00Z", "2026-12-23T 7:00:00Z",
        "+2026-12-23T07:00:00Z", "-001-12-23T07:00:00Z", "2026-+1-23T07:00:00Z",
        // a zone is required, and nothing may follow it
        "2026-12-23T07:00:00", "2026-12-23T07:00:00ZZ", "2026-12-23T07:00:00Z ", "2026-12-23T07:00:00 Z",
        // a fraction needs digits
        "2026-12-23T07:00:00.Z", "2026-12-23T07:00:00.",
        // offsets: "+hh:mm" only, within a day
        "2026-12-23T07:00:00+0200", "2026-12-23T07:00:00+02", "2026-12-23T07:00:00+2:00",
        "2026-12-23T07:00:00+02:00:00", "2026-12-23T07:00:00+02:60", "2026-12-23T07:00:00+24:00",
        "2026-12-23T07:00:00+-1:30", "2026-12-23T07:00:00+ 1:30", "2026-12-23T07:00:00*02:00",
    };
    // clang-format on
    for (const char* text : refused) EXPECT_FALSE(ParseIsoUtc(text).has_value()) << '"' << text << '"';
}

TEST(IsoTime, WrittenInstantsReadBackUnchanged) {
    const UtcTime instants[] = {
        At(2026y / 12 / 23, 7, 0, 0),       At(2028y / 2 / 29, 23, 59, 59, 999999),  At(1970y / 1 / 1, 0, 0, 0),
        At(1969y / 12 / 31, 23, 59, 59, 1), At(2099y / 12 / 31, 12, 34, 56, 789012),
    };
    for (UtcTime t : instants) {
        std::string text = FormatIsoUtc(t);
        EXPECT_EQ(text.size(), 27u) << text;
        EXPECT_EQ(ParseIsoUtc(text), t) << text;
    }
    EXPECT_EQ(FormatIsoUtc(At(2026y / 3 / 5, 6, 7, 8, 90)), "2026-03-05T06:07:08.000090Z");
}

// A scripted value a draw cannot take is passed over with an error, whatever it is, and the
// draw comes from the generator instead: no value outside int's range is ever converted.
TEST(RandomScript, ValuesOutsideTheDrawAreSkippedAndNeverConverted) {
    const double values[] = {std::nan(""), 3'000'000'000.0, -3'000'000'000.0, INFINITY, -INFINITY, 2.5, 10, -1, 1e300};
    for (double v : values) {
        Random random(7);
        random.Script(v);
        const int drawn = random.Range(0, 10);
        EXPECT_GE(drawn, 0) << v;
        EXPECT_LT(drawn, 10) << v;
        EXPECT_EQ(random.scriptedLeft(), 0u) << v;
    }
    Random random(7);
    random.Script(9);
    random.Script(-2147483648.0);
    EXPECT_EQ(random.Range(0, 10), 9);
    EXPECT_EQ(random.Range(std::numeric_limits<int>::min(), 0), std::numeric_limits<int>::min());
}

}  // namespace
