/*
 * Forwards each call to the plain table of the store that Prefs::Store returns, which opens one in
 * memory if start-up has not run. Both setters drop PutPlain's result, since the entry changes in
 * memory in any case.
 */
#include "platform/prefs/PlayerPrefs.h"

#include "platform/prefs/PrefStore.h"
#include "platform/prefs/Prefs.h"

bool PlayerPrefs::HasKey(const std::string& key) { return Prefs::Store().FindPlain(key) != nullptr; }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    const PlainValue* v = Prefs::Store().FindPlain(key);
    // get_if gives null for an entry of the other type, so a missing key and a stored string both
    // end at the default.
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? *i : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Prefs::Store().PutPlain(key, PlainValue(int32_t(value)));
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    const PlainValue* v = Prefs::Store().FindPlain(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : defaultValue;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Prefs::Store().PutPlain(key, PlainValue(value));
}

bool PlayerPrefs::Save() { return Prefs::Store().Save(); }
