#pragma once
// The encrypted preference store as the game calls it: the plain store's operations on
// entries that the file shows neither by name nor by value. Start-up initialises it from the
// settings; a later Init with the same password and salt does nothing.
#include <string>

class EncryptedPrefs {
public:
    // False (logged) for a pair that is not 13 and 10 letters or digits, or a failed derivation.
    static bool Init(const std::string& password, const std::string& salt);
    // For components that initialise the store when they are created: start-up has already
    // done it with this installation's pair, so this only confirms it (an error if not).
    static bool Init();
    static bool IsInitialised();

    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static bool Save();
};
