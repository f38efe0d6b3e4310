/*
 * Checks how whole amounts become currency text, from a language code, from a number and from a
 * stored string. A table pairs each code with its culture name and the exact text of the top
 * prize. The later tests cover negative amounts, the limits of 64-bit numbers and stored text that
 * does not parse, with WarningLog counting the warnings written on the way.
 */
#include "quiz/MoneyFormatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Debug.h"

namespace {

// Collects the warnings written while it lives.
class WarningLog {
public:
    WarningLog() {
        // The sink holds a pointer to this object, so it must be removed before the object goes
        // away; the destructor does that with the id kept here.
        id_ = Debug::AddSink([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Warning) lines.push_back(line);
        });
    }
    ~WarningLog() { Debug::RemoveSink(id_); }
    std::vector<std::string> lines;

private:
    int id_ = 0;
};

std::string DigitsOf(const std::string& text) {
    // Signs, separators and currency symbols are dropped, so a check on the result holds in any
    // language. Bytes of multi-byte UTF-8 characters never fall between '0' and '9'.
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

// The texts are those of the platform's locale data (ICU/CLDR); spaces are no-break spaces,
// French groups with the narrow one.
struct Case {
    const char* code;
    const char* culture;
    const char* text;
};

// The code is not always the country or language part of the culture name: PR stands for pt-PT,
// and GR for el-GR.
const Case kCases[] = {
    {"EN", "en-US", "$3,000,000"},
    {"BR", "pt-BR", "R$\u00A03.000.000"},
    {"CO", "es-CO", "$\u00A03.000.000"},
    {"DE", "de-DE", "3.000.000\u00A0€"},
    {"ES", "es-ES", "3.000.000\u00A0€"},
    {"FR", "fr-FR", "3\u202F000\u202F000\u00A0€"},
    {"GB", "en-GB", "£3,000,000"},
    {"GR", "el-GR", "3.000.000\u00A0€"},
    {"HU", "hu", "3\u00A0000\u00A0000\u00A0Ft"},
    {"IT", "it-IT", "3.000.000\u00A0€"},
    {"NL", "nl-NL", "€\u00A03.000.000"},
    {"PL", "pl", "3\u00A0000\u00A0000\u00A0zł"},
    {"PR", "pt-PT", "3\u00A0000\u00A0000\u00A0€"},
    {"RO", "ro", "3.000.000\u00A0RON"},
    {"RU", "ru-RU", "3\u00A0000\u00A0000\u00A0₽"},
    {"TR", "tr", "₺3.000.000"},
    {"VI", "vi", "3.000.000\u00A0₫"},
    // Unknown, lower-case or no code: the invariant culture's generic currency sign.
    {"XX", "", "¤3,000,000"},
    {"gb", "", "¤3,000,000"},
    {"", "", "¤3,000,000"},
};

}  // namespace

TEST(MoneyFormatter, EachLanguageFormatsTheTopPrizeInItsOwnCurrency) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(MoneyFormatter::CultureNameForLanguage(c.code), c.culture);
        EXPECT_EQ(MoneyFormatter::FormatForLanguage(c.code, 3000000), c.text);
    }
}

TEST(MoneyFormatter, NegativeAmountsFollowTheCulturesPattern) {
    EXPECT_EQ(MoneyFormatter::FormatForLanguage("EN", -3000000), "-$3,000,000");
    // Dutch keeps the symbol in front and puts the minus directly before the digits, unlike
    // English, where the minus leads.
    EXPECT_EQ(MoneyFormatter::FormatForLanguage("NL", -500), "€\u00A0-500");
    EXPECT_EQ(MoneyFormatter::FormatForLanguage("DE", -500), "-500\u00A0€");
    EXPECT_EQ(MoneyFormatter::FormatForLanguage("XX", -3000000), "-¤3,000,000");
}

TEST(MoneyFormatter, StoredTotalsFormatLikeGameAmounts) {
    WarningLog log;
    struct Total {
        const char* text;
        int amount;
    };
    // Blanks, tabs and line breaks around the number are ignored, a single sign is accepted, and
    // leading zeros do not matter.
    const Total totals[] = {
        {"0", 0}, {"-0", 0}, {"+42", 42}, {"  1500000\t", 1500000}, {"\n-25000 ", -25000}, {"007", 7},
    };
    for (const auto& t : totals) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(MoneyFormatter::GetMoneyStringFromString(t.text), MoneyFormatter::GetMoneyString(t.amount));
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(MoneyFormatter, TotalsBeyondThirtyTwoBitsAreFormattedInFull) {
    WarningLog log;
    EXPECT_EQ(DigitsOf(MoneyFormatter::GetMoneyStringFromString("5000000000")), "5000000000");
    EXPECT_EQ(DigitsOf(MoneyFormatter::GetMoneyStringFromString("9223372036854775807")), "9223372036854775807");
    // The lowest 64-bit value has no positive counterpart in that type, so formatting it by simply
    // negating it would overflow. DigitsOf drops the minus.
    EXPECT_EQ(DigitsOf(MoneyFormatter::GetMoneyStringFromString("-9223372036854775808")), "9223372036854775808");
    EXPECT_EQ(MoneyFormatter::FormatForLanguage("EN", 5000000000), "$5,000,000,000");
    EXPECT_TRUE(log.lines.empty());
}

TEST(MoneyFormatter, TextThatIsNotAWholeNumberFormatsAsZeroWithOneWarning) {
    const char* bad[] = {"",
                         " ",
                         "abc",
                         "1,000",
                         "1 000",
                         "12a",
                         "+",
                         "-",
                         "+-1",
                         "- 1",
                         "1.5",
                         "0x10",
                         "9223372036854775808",
                         "-9223372036854775809"};
    // The last two texts lie one beyond each end of the 64-bit range, so they must be rejected and
    // not wrapped or clamped.
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // A new log for each text keeps the count at one per input. It also covers the
        // GetMoneyString(0) call, which must add no warning.
        WarningLog log;
        EXPECT_EQ(MoneyFormatter::GetMoneyStringFromString(text), MoneyFormatter::GetMoneyString(0));
        ASSERT_EQ(log.lines.size(), 1u);
        // The warning has to quote the text exactly as given, so an empty string shows up as a
        // pair of quotes.
        EXPECT_NE(log.lines[0].find("\"" + std::string(text) + "\""), std::string::npos) << log.lines[0];
    }
}
