#pragma once
// Start-up and shut-down of the preference stores behind PlayerPrefs and EncryptedPrefs.
// A program opens them once, before the first component is created (some read their
// entries when they are created), and closes them on the way out.
#include <memory>
#include <string>

#include "platform/prefs/PrefCipher.h"
#include "platform/prefs/PrefStore.h"

class EncryptedStore;
class PrefsKeys;
class Settings;

// What start-up found, for the log and for the notice the player sees.
struct PrefsReport {
    bool inMemory = false;  // nothing of this session reaches the disk
    std::string inMemoryReason;
    std::string damagedAside;  // where a damaged store was moved; empty when none was
    size_t recovered = 0;      // rows read back from it
    bool lostSome = false;     // some of its rows could not be read
    bool keysLocked = false;   // the sealed rows open with no key at hand; kept untouched
    std::string lockedKeyId;   // the "keyId" of the key file that opens them
    std::string resetAside;    // where --reset-progress moved the old store
};

class Prefs {
public:
    // Opens <dataDir>/prefs.db (the folder is made if needed) and initialises the encrypted
    // store from the settings, the kept pair or the store's own copy of it. Never leaves
    // the game without a store: a damaged file is moved aside and what can be read of it
    // goes into a fresh one; a folder that cannot be written leaves the entries in memory.
    // False when this session's progress will not all be kept (see Report; logged).
    // resetProgress moves the old store aside and starts a new player.
    static bool Open(const std::string& dataDir, const Settings& settings, KdfStrength strength = KdfStrength::Standard,
                     bool resetProgress = false);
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

    static const PrefsReport& Report();
    // What keeps writes from the disk now (None while they reach it).
    static const PrefWriteFault& WriteFault();
    // Moves the logged commits into the main file (end of a game, the window put away).
    static bool Checkpoint();
};
