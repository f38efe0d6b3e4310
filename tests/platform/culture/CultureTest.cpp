/*
 * Checks how culture names turn into specific cultures and into currency and percent texts. A bare
 * language is first resolved to its main country and then formatted as that culture, while a
 * malformed name yields no value rather than a default.
 */
#include "platform/culture/Culture.h"

#include <gtest/gtest.h>

TEST(Culture, BareLanguagesStandForTheirMainCountry) {
    struct Case {
        const char* name;
        const char* specific;
    };
    // A name that already has a country comes back unchanged, and so does the empty one.
    const Case cases[] = {{"tr", "tr-TR"}, {"pl", "pl-PL"},    {"ro", "ro-RO"},    {"hu", "hu-HU"},
                          {"vi", "vi-VN"}, {"en-GB", "en-GB"}, {"es-CO", "es-CO"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Culture::SpecificCultureName(c.name), c.specific);
    }
    // The bare name formats exactly like its specific culture.
    EXPECT_EQ(Culture::FormatCurrency("tr", 1500), Culture::FormatCurrency("tr-TR", 1500));
}

TEST(Culture, CurrencyComesFromTheCultureNotTheDevice) {
    EXPECT_EQ(Culture::FormatCurrency("en-GB", 1000), "£1,000");
    EXPECT_EQ(Culture::FormatCurrency("en-US", 1000), "$1,000");
    // The gap before the sign is a no-break space, so an ordinary space would not match.
    EXPECT_EQ(Culture::FormatCurrency("ru-RU", 0), "0\u00A0₽");
    // Zero decimals even where the currency has minor units.
    EXPECT_EQ(Culture::FormatCurrency("", 0), "¤0");
}

TEST(Culture, MalformedNamesGiveNoFormat) {
    // The parts must be joined by a hyphen and none may be empty, so "en_US" and "de-" are both
    // refused.
    for (const char* name : {"!!", "en_US", "de-", "-"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Culture::FormatCurrency(name, 1).has_value());
        EXPECT_FALSE(Culture::SpecificCultureName(name).has_value());
    }
}

TEST(Culture, PercentIsWrittenTheCulturesWay) {
    struct Case {
        const char* name;
        double percent;
        int digits;
        const char* text;
    };
    // The number is already a percentage, not a fraction: 80 gives 80%. Digits fix the decimals,
    // so 85.714 with 2 gives 85.71 and 0 gives 0,00 in French.
    const Case cases[] = {
        {"en-US", 80, 0, "80%"},
        {"fr-FR", 80, 0, "80\u00A0%"},
        {"tr", 80, 0, "%80"},
        {"de-DE", 80, 0, "80\u00A0%"},
        {"vi", 5, 0, "5%"},
        {"en-US", 85.714, 2, "85.71%"},
        {"fr-FR", 0, 2, "0,00\u00A0%"},
        {"", 100, 0, "100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Culture::FormatPercent(c.name, c.percent, c.digits), c.text);
    }
    EXPECT_FALSE(Culture::FormatPercent("en_US", 1).has_value());
}
