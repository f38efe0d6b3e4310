#pragma once
// The encrypting layer over a preference store: the same operations as the plain store, on
// entries whose key names and values the file does not show. A value that fails
// authentication (damaged, moved onto another key, or sealed under another password) reads
// as absent, with one warning per read.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/prefs/PrefCipher.h"
#include "platform/prefs/PrefStore.h"

class EncryptedStore {
public:
    explicit EncryptedStore(PrefStore& store) : store_(store) {}

    // Derives the keys from a password of 13 and a salt of 10 letters or digits. Again with
    // the same password, salt and strength it does nothing, so a second caller costs no
    // second derivation. False (logged) for a pair of another form or a failed derivation;
    // the store then stays as it was.
    bool Init(const std::string& password, const std::string& salt, KdfStrength strength);
    bool initialised() const { return cipher_ != nullptr; }

    bool HasKey(const std::string& key) const;
    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    bool Save();

    // The key check: a known value sealed under a fixed name in the store's meta table, so a
    // store tells whether its sealed rows open with the keys at hand. nullopt when the store
    // has none (new, or older than the check).
    std::optional<bool> KeyCheckOpens(const PrefStore& store) const;
    bool WriteKeyCheck(PrefStore& store) const;
    static constexpr const char* kKeyCheckName = "keyCheck";

private:
    // The opened plaintext: a type byte and the value.
    std::optional<std::string> Read(const std::string& key) const;
    bool Write(const std::string& key, const std::string& plaintext);
    bool Ready(const char* operation) const;

    PrefStore& store_;
    std::unique_ptr<PrefCipher> cipher_;
    std::array<unsigned char, 32> pairDigest_{};  // tells a repeated Init from a new pair
};
