/*
 * Turns amounts and percentages into text by mapping the current language code to a culture name
 * and passing both on to Culture. The language is looked up on each call that needs it, so a
 * switch shows in the next text. When Culture gives no text, the error is logged and a plainer
 * form is returned instead.
 */
#include "quiz/MoneyFormatter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "menu/Localisation.h"
#include "platform/culture/Culture.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/prefs/Int64Text.h"

VANTARO_CLASS(MoneyFormatter) {
    t.StaticOp("GetMoneyString", &MoneyFormatter::GetMoneyString);
    t.StaticOp("GetMoneyStringFromString", &MoneyFormatter::GetMoneyStringFromString);
    t.StaticOp("GetPercentString", &MoneyFormatter::GetPercentString);
}

namespace {

// The codes are matched exactly and do not always resemble the culture: "EN" gives en-US, "PR"
// gives pt-PT. A new row needs the 17 raised as well, or the initialiser no longer compiles.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kCultures{{
    {"GB", "en-GB"},
    {"TR", "tr"},
    {"EN", "en-US"},
    {"DE", "de-DE"},
    {"ES", "es-ES"},
    {"CO", "es-CO"},
    {"FR", "fr-FR"},
    {"GR", "el-GR"},
    {"IT", "it-IT"},
    {"PR", "pt-PT"},
    {"BR", "pt-BR"},
    {"NL", "nl-NL"},
    {"PL", "pl"},
    {"RO", "ro"},
    {"HU", "hu"},
    {"RU", "ru-RU"},
    {"VI", "vi"},
}};

// Without a Localisation instance the code is empty, matches no row and so ends up as the
// invariant culture.
std::string CurrentLanguage() { return Localisation::_instance ? Localisation::_instance->curLang : std::string(); }

}  // namespace

std::string MoneyFormatter::CultureNameForLanguage(const std::string& code) {
    for (const auto& [lang, culture] : kCultures)
        if (lang == code) return std::string(culture);
    return {};
}

std::string MoneyFormatter::FormatForLanguage(const std::string& langCode, int64_t amount) {
    std::string culture = CultureNameForLanguage(langCode);
    if (auto text = Culture::FormatCurrency(culture, amount)) return *text;
    // Only broken locale data gets here; the amount must still be readable.
    Debug::LogError("MoneyFormatter: no currency format for culture \"" + culture + "\"");
    // Second try, with the invariant culture; if that fails too, 1500 comes out as bare "1500".
    if (auto text = Culture::FormatCurrency("", amount)) return *text;
    return std::to_string(amount);
}

std::string MoneyFormatter::GetMoneyString(int money) { return FormatForLanguage(CurrentLanguage(), money); }

std::string MoneyFormatter::GetMoneyStringFromString(const std::string& money) {
    auto amount = ParseInt64Text(money);
    if (!amount) Debug::LogWarning("GetMoneyStringFromString: not a whole 64-bit amount: \"" + money + "\"");
    return FormatForLanguage(CurrentLanguage(), amount.value_or(0));
}

std::string MoneyFormatter::GetPercentString(double percent, int fractionDigits) {
    std::string culture = CultureNameForLanguage(CurrentLanguage());
    if (auto text = Culture::FormatPercent(culture, percent, fractionDigits)) return *text;
    Debug::LogError("MoneyFormatter: no percent format for culture \"" + culture + "\"");
    char buf[48];
    // The clamp limits decimals in this fallback only; 12.5 with one decimal gives "12.5%".
    std::snprintf(buf, sizeof buf, "%.*f%%", std::clamp(fractionDigits, 0, 6), percent);
    return buf;
}
