/*
 * Checks two date texts made from an instant: one month first and seven hours behind UTC, the
 * other day first with no shift of its own. Both tables turn ISO strings into instants through At,
 * and the last test feeds the same functions from a manually set Clock, where the zone offset
 * reaches the text only through the instant the caller passes.
 */
#include "platform/prefs/DateTexts.h"

#include <gtest/gtest.h>

namespace {

UtcTime At(const char* iso) {
    auto t = ParseIsoUtc(iso);
    EXPECT_TRUE(t.has_value()) << iso;
    // A literal that does not parse is recorded as a failure above, and the fallback lets the test
    // run on without an exception.
    return t.value_or(UtcTime{});
}

struct DateCase {
    const char* instant;
    const char* text;
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.instant; }

class DayStringTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DayStringTest, IsTheDateSevenHoursBeforeUtc) {
    EXPECT_EQ(DateTexts::DayString(At(GetParam().instant)), GetParam().text) << GetParam().instant;
}

// Seven hours before 06:59:59.999999 is still the previous day, 03/04, while 07:00:00 gives
// midnight of 03/05. Other rows step back over a year end and onto a leap day.
INSTANTIATE_TEST_SUITE_P(Instants, DayStringTest,
                         ::testing::Values(DateCase{"2026-03-05T06:59:59.999999Z", "03/04/2026"},
                                           DateCase{"2026-03-05T07:00:00Z", "03/05/2026"},
                                           DateCase{"2026-03-05T23:59:59Z", "03/05/2026"},
                                           DateCase{"2027-01-01T06:00:00Z", "12/31/2026"},
                                           DateCase{"2028-03-01T06:30:00Z", "02/29/2028"},
                                           DateCase{"2026-10-10T12:00:00Z", "10/10/2026"}));

class LocalDateTextTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(LocalDateTextTest, IsTheLocalDateDayFirst) {
    EXPECT_EQ(DateTexts::LocalDateText(At(GetParam().instant)), GetParam().text) << GetParam().instant;
}

INSTANTIATE_TEST_SUITE_P(Instants, LocalDateTextTest,
                         ::testing::Values(DateCase{"2026-03-05T00:00:00Z", "05/03/2026"},
                                           DateCase{"2026-03-05T23:59:59.999999Z", "05/03/2026"},
                                           DateCase{"2026-12-31T12:00:00Z", "31/12/2026"},
                                           DateCase{"2028-02-29T08:00:00Z", "29/02/2028"}));

TEST(LocalDateText, FollowsTheClocksZoneOffset) {
    Clock clock;
    clock.SetManual(At("2026-03-05T22:30:00Z"));
    // 22:30 plus 120 minutes is 00:30 on the 6th; DayString takes the UTC instant and stays on the
    // 5th.
    clock.setZoneOffsetMinutes(120);
    EXPECT_EQ(DateTexts::LocalDateText(clock.LocalNow()), "06/03/2026");
    EXPECT_EQ(DateTexts::DayString(clock.UtcNow()), "03/05/2026");
}

}  // namespace
