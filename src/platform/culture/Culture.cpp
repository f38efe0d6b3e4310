/*
 * Turns a culture name into an ICU locale and lets ICU write money, plain numbers and percentages
 * by that locale's rules. The public methods share one path: SpecificLocale resolves the name, and
 * the formatting methods then build a formatter for the result, set its digits and return the text
 * as UTF-8. A malformed name, or a failure while building the formatter, gives an empty optional
 * instead of text in some fallback locale.
 */
#include "platform/culture/Culture.h"

#include <algorithm>
#include <memory>

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/localebuilder.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace {

// The locale a culture name stands for; a root locale means the invariant culture.
std::optional<icu::Locale> SpecificLocale(const std::string& cultureName) {
    if (cultureName.empty()) return icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(cultureName, status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    // A tag with a country is already specific. A tag without a language, such as "und", also
    // leaves here and later counts as invariant.
    if (*locale.getLanguage() == '\0' || *locale.getCountry() != '\0') return locale;

    // A bare language: take the country its speakers most likely live in, keeping any script.
    icu::Locale likely = locale;
    // Works on a copy because ICU fills in the script too: "tr" becomes tr-Latn-TR, and taking
    // just the region from it below keeps the result at "tr-TR".
    likely.addLikelySubtags(status);
    // A language with no known likely country is not an error; it stays bare.
    if (U_FAILURE(status) || *likely.getCountry() == '\0') return locale;
    icu::LocaleBuilder builder;
    icu::Locale specific = builder.setLocale(locale).setRegion(likely.getCountry()).build(status);
    if (U_FAILURE(status)) return locale;
    return specific;
}

bool IsInvariant(const icu::Locale& locale) { return *locale.getLanguage() == '\0'; }

std::unique_ptr<icu::NumberFormat> CurrencyFormat(const icu::Locale& locale, UErrorCode& status) {
    if (IsInvariant(locale)) {
        // Root locale data puts a space after the sign ("¤ 3,000,000"); the invariant culture
        // is the fixed, space-less form that other platforms print for it.
        auto symbols = std::make_unique<icu::DecimalFormatSymbols>(locale, status);
        if (U_FAILURE(status)) return nullptr;
        // The format adopts the symbols, hence release(). The part after the semicolon is the
        // negative form, with the minus ahead of the sign.
        auto format = std::make_unique<icu::DecimalFormat>(u"¤#,##0;-¤#,##0", symbols.release(), status);
        if (U_FAILURE(status)) return nullptr;
        return format;
    }
    return std::unique_ptr<icu::NumberFormat>(icu::NumberFormat::createCurrencyInstance(locale, status));
}

}  // namespace

std::optional<std::string> Culture::FormatCurrency(const std::string& cultureName, int64_t amount) {
    auto locale = SpecificLocale(cultureName);
    if (!locale) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    auto format = CurrencyFormat(*locale, status);
    if (U_FAILURE(status) || !format) return std::nullopt;
    // Whole units only, whatever the currency's usual minor digits.
    format->setMinimumFractionDigits(0);
    // The amount is an integer, so this drops a ".00" and rounds nothing.
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    format->format(amount, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<std::string> Culture::FormatNumber(const std::string& cultureName, int64_t value) {
    auto locale = SpecificLocale(cultureName);
    if (!locale) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(*locale, status));
    if (U_FAILURE(status) || !format) return std::nullopt;
    format->setGroupingUsed(true);
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    format->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<std::string> Culture::FormatPercent(const std::string& cultureName, double percent, int fractionDigits) {
    auto locale = SpecificLocale(cultureName);
    if (!locale) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(*locale, status));
    if (U_FAILURE(status) || !format) return std::nullopt;
    // Out-of-range requests are pulled in, not refused: 9 gives 6 decimals, -1 gives none. Using
    // the result as both minimum and maximum pads as well as cuts, so 12.5 with two digits reads
    // 12.50.
    const int digits = std::clamp(fractionDigits, 0, 6);
    format->setMinimumFractionDigits(digits);
    format->setMaximumFractionDigits(digits);
    icu::UnicodeString text;
    // ICU's percent format multiplies by 100 itself, so 80 must go in as 0.8.
    format->format(percent / 100.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<std::string> Culture::SpecificCultureName(const std::string& cultureName) {
    auto locale = SpecificLocale(cultureName);
    if (!locale) return std::nullopt;
    // Returned early because ICU would write the root locale as "und", while the invariant name
    // has to stay empty.
    if (IsInvariant(*locale)) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    std::string tag = locale->toLanguageTag<std::string>(status);
    if (U_FAILURE(status)) return std::nullopt;
    return tag;
}
