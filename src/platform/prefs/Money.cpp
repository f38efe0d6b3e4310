/*
 * Reads and writes 64-bit totals as decimal text through EncryptedPrefs, falling back to the
 * caller's default when the text does not parse. Nothing here calls Save.
 */
#include "platform/prefs/Money.h"

#include "platform/engine/Debug.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Int64Text.h"

namespace {
// Last resort: a default that does not parse either gives 0.
int64_t ParseDefault(const std::string& key, const std::string& defaultText) {
    if (auto v = ParseInt64Text(defaultText)) return *v;
    Debug::LogError("Money: the default of \"" + key + "\" is not a whole number; reading 0");
    return 0;
}
}  // namespace

int64_t Money::ReadTotal(const std::string& key, const std::string& defaultText) {
    // The default text goes through the store as well, so absent and stored read alike.
    std::string text = EncryptedPrefs::GetString(key, defaultText);
    if (auto v = ParseInt64Text(text)) return *v;
    Debug::LogWarning("Money: the stored total of \"" + key + "\" is not a 64-bit whole number; reading " +
                      defaultText);
    return ParseDefault(key, defaultText);
}

void Money::WriteTotal(const std::string& key, int64_t total) { EncryptedPrefs::SetString(key, std::to_string(total)); }

// An unreadable total is overwritten: with "12x" stored, default "0" and amount 5, the entry
// becomes "5".
int64_t Money::AddToTotal(const std::string& key, int64_t amount, const std::string& defaultText) {
    int64_t total = ReadTotal(key, defaultText);
    int64_t sum;
    if (__builtin_add_overflow(total, amount, &sum)) {
        // A sum overflows only when both numbers have the same sign, so the sign of amount tells
        // which limit was passed.
        sum = amount > 0 ? INT64_MAX : INT64_MIN;
        Debug::LogWarning("Money: the total of \"" + key + "\" reached the 64-bit limit");
    }
    WriteTotal(key, sum);
    return sum;
}
