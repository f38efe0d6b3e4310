/*
 * Covers the parsing of decimal text into 64-bit integers and the running totals that Money keeps
 * as such text in the encrypted preferences. The table fixes which texts count as numbers; the
 * fixture tests then follow totals from a default text through additions, a close and reopen, and
 * the upper limit. A stored text that does not parse is handled like a missing one, apart from the
 * warning.
 */
#include "platform/prefs/Money.h"

#include <gtest/gtest.h>

#include "platform/engine/Settings.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Int64Text.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsTestSupport.h"

namespace {

struct ParseCase {
    const char* text;
    std::optional<int64_t> value;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseInt64TextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseInt64TextTest, ReadsDecimalTextOfA64BitInteger) {
    EXPECT_EQ(ParseInt64Text(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Both ends of the 64-bit range parse, and one step past either is rejected, not wrapped or
// clamped. Outer whitespace, leading zeros and a single sign are accepted; inner spaces, a second
// sign, separators, fractions, exponents and hex are not.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseInt64TextTest,
    ::testing::Values(ParseCase{"0", 0}, ParseCase{"25", 25}, ParseCase{"00042", 42}, ParseCase{"+5", 5},
                      ParseCase{"-7", -7}, ParseCase{" \t42\r\n", 42}, ParseCase{"2147483648", 2147483648LL},
                      ParseCase{"9223372036854775807", INT64_MAX}, ParseCase{"-9223372036854775808", INT64_MIN},
                      ParseCase{"9223372036854775808", std::nullopt}, ParseCase{"-9223372036854775809", std::nullopt},
                      ParseCase{"99999999999999999999", std::nullopt}, ParseCase{"", std::nullopt},
                      ParseCase{"  ", std::nullopt}, ParseCase{"+", std::nullopt}, ParseCase{"-", std::nullopt},
                      ParseCase{"+-1", std::nullopt}, ParseCase{"- 1", std::nullopt}, ParseCase{"1,000", std::nullopt},
                      ParseCase{"1 000", std::nullopt}, ParseCase{"1.0", std::nullopt}, ParseCase{"0x10", std::nullopt},
                      ParseCase{"1e3", std::nullopt}, ParseCase{"\xd9\xa1", std::nullopt}));

class MoneyTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Prefs::Close(); }
    // Separate from SetUp so that a test can close and open the same folder again; the key pair
    // kept there lets the sealed totals open the second time.
    void Open() { ASSERT_TRUE(Prefs::Open(dir.path(), Settings(), KdfStrength::Minimum)); }
    ScratchDir dir;
};

TEST_F(MoneyTest, AnAbsentTotalReadsAsItsDefaultText) {
    EXPECT_EQ(Money::ReadTotal("newHighscore", "0"), 0);
    EXPECT_EQ(Money::ReadTotal("xp", "25"), 25);
    // The default text is the starting point for an absent total: 25 + 10 = 35, which is then
    // stored.
    EXPECT_EQ(Money::AddToTotal("xp", 10, "25"), 35);
    EXPECT_EQ(EncryptedPrefs::GetString("xp"), "35");
}

TEST_F(MoneyTest, TotalsBeyondThe32BitRangeRoundTripThroughTheFile) {
    EXPECT_EQ(Money::AddToTotal("newHighscore", 2'000'000'000, "0"), 2'000'000'000);
    EXPECT_EQ(Money::AddToTotal("newHighscore", 2'000'000'000, "0"), 4'000'000'000);
    Money::AddToTotal("newPlayerMoney", 2'147'483'648, "0");
    // 2,147,483,648 - 5,000,000,000 = -2,852,516,352, which is below the 32-bit minimum, so the
    // negative side is covered too.
    Money::AddToTotal("newPlayerMoney", -5'000'000'000, "0");
    ASSERT_TRUE(EncryptedPrefs::Save());
    Prefs::Close();

    Open();
    EXPECT_EQ(Money::ReadTotal("newHighscore", "0"), 4'000'000'000);
    EXPECT_EQ(EncryptedPrefs::GetString("newHighscore"), "4000000000");
    EXPECT_EQ(Money::ReadTotal("newPlayerMoney", "0"), -2'852'516'352);
}

TEST_F(MoneyTest, AStoredTextThatDoesNotParseReadsAsTheDefaultWithOneWarning) {
    EncryptedPrefs::SetString("xp", "12,5");
    LogCapture log;
    EXPECT_EQ(Money::ReadTotal("xp", "25"), 25);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
    // Adding starts again from the default.
    EXPECT_EQ(Money::AddToTotal("xp", 5, "25"), 30);
    EXPECT_EQ(Money::ReadTotal("xp", "25"), 30);
}

TEST_F(MoneyTest, ASumPastThe64BitLimitStopsThereWithAWarning) {
    // One below the maximum, so adding 10 would pass it by 9. The count below is taken after the
    // read as well, so the single warning belongs to the addition.
    Money::WriteTotal("newHighscore", INT64_MAX - 1);
    LogCapture log;
    EXPECT_EQ(Money::AddToTotal("newHighscore", 10, "0"), INT64_MAX);
    EXPECT_EQ(Money::ReadTotal("newHighscore", "0"), INT64_MAX);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

}  // namespace
