#include "quiz/MoneyFormatter.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/culture/Culture.h"
#include "platform/engine/Debug.h"

#if __has_include("menu/Localisation.h")
#include "menu/Localisation.h"
#define VANTARO_HAS_LOCALISATION 1
#endif

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kCultures{{
    {"GB", "en-GB"}, {"TR", "tr"},    {"EN", "en-US"}, {"DE", "de-DE"}, {"ES", "es-ES"}, {"CO", "es-CO"},
    {"FR", "fr-FR"}, {"GR", "el-GR"}, {"IT", "it-IT"}, {"PR", "pt-PT"}, {"BR", "pt-BR"}, {"NL", "nl-NL"},
    {"PL", "pl"},    {"RO", "ro"},    {"HU", "hu"},    {"RU", "ru-RU"}, {"VI", "vi"},
}};

std::string CurrentLanguage() {
#ifdef VANTARO_HAS_LOCALISATION
    if (Localisation::_instance) return Localisation::_instance->curLang;
#endif
    return {};
}

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A whole 64-bit number: optional sign, at least one digit, white space around it, nothing else.
std::optional<int64_t> ParseWholeNumber(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    // from_chars takes a minus but not a plus; a plus must still be followed by a digit.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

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
    if (auto text = Culture::FormatCurrency("", amount)) return *text;
    return std::to_string(amount);
}

std::string MoneyFormatter::GetMoneyString(int money) { return FormatForLanguage(CurrentLanguage(), money); }

std::string MoneyFormatter::GetMoneyStringFromString(const std::string& money) {
    auto amount = ParseWholeNumber(money);
    if (!amount) Debug::LogWarning("GetMoneyStringFromString: not a whole 64-bit amount: \"" + money + "\"");
    return FormatForLanguage(CurrentLanguage(), amount.value_or(0));
}
