#pragma once
// Start-up and shut-down of the preference stores behind PlayerPrefs and EncryptedPrefs.
// A program opens them once, before the first component is created (some read their
// entries when they are created), and closes them on the way out.
#include <memory>
#include <string>

#include "platform/prefs/PrefCipher.h"

class EncryptedStore;
class PrefStore;
class PrefsKeys;
class Settings;

class Prefs {
public:
    // Opens <dataDir>/prefs.db (the folder is made if needed) and initialises the encrypted
    // store from the settings or the kept pair. False when the file could not be opened:
    // the session then keeps its entries in memory, so the game still runs (logged).
    static bool Open(const std::string& dataDir, const Settings& settings,
                     KdfStrength strength = KdfStrength::Standard);
    // Nothing on disk; a fresh random password and salt.
    static bool OpenInMemory(KdfStrength strength = KdfStrength::Minimum);
    // Over a store made by the caller (tests that look at or damage the raw entries).
    static bool Install(std::unique_ptr<PrefStore> store, const PrefsKeys& keys, KdfStrength strength);
    static void Close();
    static bool IsOpen();

    static constexpr const char* kFileName = "prefs.db";

    // The stores behind the facades. When nothing is open they open in memory, with one error
    // line: a component used before start-up must not crash the game.
    static PrefStore& Store();
    static EncryptedStore& Encrypted();
    static KdfStrength Strength();
};
