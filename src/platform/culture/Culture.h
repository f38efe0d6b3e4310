#pragma once
// Currency formatting by culture name, from the platform's locale data (ICU).
//
// A culture name is a language tag such as "en-GB". A bare language ("tr") stands for the
// language's main country ("tr-TR"); the empty name is the invariant culture. Nothing is cached:
// every call builds its formatter anew, and the device's own locale settings play no part.
#include <cstdint>
#include <optional>
#include <string>

class Culture {
public:
    // The whole amount in the culture's currency with no decimals: the culture's symbol, its
    // placement and spacing, its grouping and its negative form ("en-US": "$3,000,000",
    // "de-DE": "3.000.000 €" with a no-break space). The invariant culture writes the generic
    // currency sign in front with comma groups of three: "¤3,000,000", "-¤3,000,000".
    // No value when the name is not a well-formed language tag or the locale data fails.
    static std::optional<std::string> FormatCurrency(const std::string& cultureName, int64_t amount);

    // A share given in percent (80 for 80 %) as the culture writes it, with exactly
    // `fractionDigits` decimals: "en-US" "80%", "fr-FR" "80 %" with a no-break space,
    // "tr" "%80". No value when the name is not a well-formed language tag or the locale
    // data fails.
    static std::optional<std::string> FormatPercent(const std::string& cultureName, double percent,
                                                    int fractionDigits = 0);

    // A whole number with the culture's digit grouping ("en-US" "1,234,567", "de-DE"
    // "1.234.567"). No value when the name is not a well-formed language tag.
    static std::optional<std::string> FormatNumber(const std::string& cultureName, int64_t value);

    // The specific culture a name stands for: "tr" gives "tr-TR", "en-GB" stays, "" stays "".
    static std::optional<std::string> SpecificCultureName(const std::string& cultureName);
};
