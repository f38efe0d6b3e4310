#pragma once
// Money texts: every amount the player sees, in the currency and number format of the
// edition's language (pounds for "GB", euros for "DE", roubles for "RU"); and its shares in
// percent, written the language's way ("80 %" in French, "%80" in Turkish).
#include <cstdint>
#include <string>

class MoneyFormatter {
public:
    // A prize or price of a game.
    static std::string GetMoneyString(int money);
    // A stored total, kept as the decimal text of a 64-bit amount. Text that is not a whole
    // number (optional sign, digits, surrounding white space) formats as 0 and logs a warning.
    static std::string GetMoneyStringFromString(const std::string& money);

    // A share in percent (80 for 80 %) with that many decimals, in the current language.
    static std::string GetPercentString(double percent, int fractionDigits = 0);

    // The culture a language code formats with: "GB" gives "en-GB"; an unknown code, a
    // lower-case one or none gives "", the invariant culture.
    static std::string CultureNameForLanguage(const std::string& code);
    // An amount as the given language shows it, whatever the current language is.
    static std::string FormatForLanguage(const std::string& langCode, int64_t amount);
};
