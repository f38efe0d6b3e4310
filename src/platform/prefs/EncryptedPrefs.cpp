/*
 * Gives the game static calls that forward to the one encrypted store held by Prefs. Start-up runs
 * the two-argument Init first; before that the store logs an error, reads give the default and
 * writes are dropped.
 */
#include "platform/prefs/EncryptedPrefs.h"

#include "platform/engine/Debug.h"
#include "platform/prefs/EncryptedStore.h"
#include "platform/prefs/Prefs.h"

bool EncryptedPrefs::Init(const std::string& password, const std::string& salt) {
    return Prefs::Encrypted().Init(password, salt, Prefs::Strength());
}

// Derives nothing: without a password at hand it can only report whether the other Init has
// succeeded.
bool EncryptedPrefs::Init() {
    if (IsInitialised()) return true;
    Debug::LogError("EncryptedPrefs: not initialised at start-up");
    return false;
}

// IsOpen is asked first, so the encrypted store is not reached for while the preferences are
// closed.
bool EncryptedPrefs::IsInitialised() { return Prefs::IsOpen() && Prefs::Encrypted().initialised(); }

bool EncryptedPrefs::HasKey(const std::string& key) { return Prefs::Encrypted().HasKey(key); }
int EncryptedPrefs::GetInt(const std::string& key, int defaultValue) {
    return Prefs::Encrypted().GetInt(key, defaultValue);
}
void EncryptedPrefs::SetInt(const std::string& key, int value) { Prefs::Encrypted().SetInt(key, value); }
std::string EncryptedPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Prefs::Encrypted().GetString(key, defaultValue);
}
void EncryptedPrefs::SetString(const std::string& key, const std::string& value) {
    Prefs::Encrypted().SetString(key, value);
}
bool EncryptedPrefs::Save() { return Prefs::Encrypted().Save(); }
