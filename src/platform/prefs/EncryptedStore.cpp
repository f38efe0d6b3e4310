/*
 * Seals typed values before they reach the preference store and opens them on the way back. Init
 * must succeed first, since it creates the cipher the other operations need. A key is turned into
 * a digest, which names the entry and also goes into sealing and opening its value. The plaintext
 * starts with a type byte, so an entry written as one type is not read as the other.
 */
#include "platform/prefs/EncryptedStore.h"

#include <sodium.h>

#include "platform/engine/Debug.h"
#include "platform/prefs/PrefsKeys.h"

namespace {
// Part of the stored format: with other values here, existing entries would read as their
// defaults.
constexpr char kIntTag = 'i';
constexpr char kStringTag = 's';

// The strength is hashed as well, so the same pair at another strength counts as new. The digest
// is only compared in memory, so the native byte order of the sizes does no harm.
std::array<unsigned char, 32> PairDigest(const std::string& password, const std::string& salt, KdfStrength strength) {
    // Length-prefixed, so ("ab", "c") and ("a", "bc") differ.
    std::array<unsigned char, 32> digest{};
    crypto_generichash_state h;
    crypto_generichash_init(&h, nullptr, 0, digest.size());
    uint64_t sizes[2] = {password.size(), salt.size()};
    unsigned char s = static_cast<unsigned char>(strength);
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(sizes), sizeof sizes);
    crypto_generichash_update(&h, &s, 1);
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(password.data()), password.size());
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
    crypto_generichash_final(&h, digest.data(), digest.size());
    return digest;
}

// The tag, then the value with its lowest byte first, whatever the machine's byte order: 258 gives
// 'i', 2, 1, 0, 0.
std::string IntPlaintext(int value) {
    uint32_t u = static_cast<uint32_t>(value);
    std::string p(5, kIntTag);
    for (size_t i = 0; i < 4; ++i) p[1 + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return p;
}
}  // namespace

bool EncryptedStore::Init(const std::string& password, const std::string& salt, KdfStrength strength) {
    if (!PrefsKeys::IsValid(password, PrefsKeys::kPasswordLength) ||
        !PrefsKeys::IsValid(salt, PrefsKeys::kSaltLength)) {
        // An empty pair is what settings without a configured one hold: never a key.
        Debug::LogError("EncryptedPrefs: Init needs a password of 13 and a salt of 10 letters or digits");
        return false;
    }
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) return false;
    auto digest = PairDigest(password, salt, strength);
    if (cipher_ && sodium_memcmp(digest.data(), pairDigest_.data(), digest.size()) == 0) return true;
    // Derived into a local first, so a failure leaves the present cipher and its digest in use.
    auto cipher = PrefCipher::Derive(password, salt, strength);
    if (!cipher) {
        Debug::LogError("EncryptedPrefs: key derivation failed");
        return false;
    }
    if (cipher_)
        Debug::LogWarning("EncryptedPrefs: initialised again with another password; earlier entries will not read");
    cipher_ = std::move(cipher);
    pairDigest_ = digest;
    return true;
}

bool EncryptedStore::Ready(const char* operation) const {
    if (cipher_) return true;
    Debug::LogError(std::string("EncryptedPrefs: ") + operation + " before Init");
    return false;
}

// Call only after Ready, as cipher_ is used unchecked. A result is never empty, which lets the
// getters look at its first byte. A missing entry gives nullopt silently, one that does not open
// gives it with a warning.
std::optional<std::string> EncryptedStore::Read(const std::string& key) const {
    std::string digest = cipher_->KeyDigest(key);
    const std::string* sealed = store_.FindSealed(digest);
    if (!sealed) return std::nullopt;
    auto plaintext = cipher_->Open(digest, *sealed);
    if (!plaintext || plaintext->empty()) {
        Debug::LogWarning("EncryptedPrefs: the stored value of \"" + key +
                          "\" failed authentication; reading it as absent");
        return std::nullopt;
    }
    return plaintext;
}

bool EncryptedStore::Write(const std::string& key, const std::string& plaintext) {
    std::string digest = cipher_->KeyDigest(key);
    std::string sealed = cipher_->Seal(digest, plaintext);
    // A refused write is held by the store and reported through its write fault.
    return store_.PutSealed(digest, std::move(sealed));
}

// Opens the value rather than just finding it, so a damaged entry counts as absent. The type is
// not looked at: a key holding a string is present, though GetInt returns its default.
bool EncryptedStore::HasKey(const std::string& key) const {
    if (!Ready("HasKey")) return false;
    return Read(key).has_value();
}

int EncryptedStore::GetInt(const std::string& key, int defaultValue) const {
    if (!Ready("GetInt")) return defaultValue;
    auto p = Read(key);
    if (!p || (*p)[0] != kIntTag || p->size() != 5) return defaultValue;
    uint32_t u = 0;
    // The cast to unsigned char stops bytes of 0x80 and above from being sign-extended over the
    // higher bits.
    for (size_t i = 0; i < 4; ++i) u |= uint32_t(static_cast<unsigned char>((*p)[1 + i])) << (8 * i);
    return static_cast<int>(u);
}

void EncryptedStore::SetInt(const std::string& key, int value) {
    if (Ready("SetInt")) Write(key, IntPlaintext(value));
}

std::string EncryptedStore::GetString(const std::string& key, const std::string& defaultValue) const {
    if (!Ready("GetString")) return defaultValue;
    auto p = Read(key);
    if (!p || (*p)[0] != kStringTag) return defaultValue;
    return p->substr(1);
}

// An empty value is still stored as its one tag byte, so it stays distinct from an absent entry.
void EncryptedStore::SetString(const std::string& key, const std::string& value) {
    if (!Ready("SetString")) return;
    std::string p;
    p.reserve(value.size() + 1);
    p += kStringTag;
    p += value;
    Write(key, p);
}

bool EncryptedStore::Save() { return store_.Save(); }

namespace {
// Compared with what stores already hold: after a change here, their key checks would no longer
// match.
constexpr std::string_view kKeyCheckText = "vantaro key check 1";
}

// Takes the store as a parameter, so it can test one other than store_. nullopt also covers a call
// before Init; false means that the check is there but does not open to the expected text.
std::optional<bool> EncryptedStore::KeyCheckOpens(const PrefStore& store) const {
    const std::string* sealed = store.FindMeta(kKeyCheckName);
    if (!sealed || !cipher_) return std::nullopt;
    auto text = cipher_->Open(cipher_->KeyDigest(kKeyCheckName), *sealed);
    return text && *text == kKeyCheckText;
}

bool EncryptedStore::WriteKeyCheck(PrefStore& store) const {
    if (!Ready("WriteKeyCheck")) return false;
    // The row lies under its plain name; the name's digest only goes into the sealing and must be
    // the same in KeyCheckOpens.
    return store.PutMeta(kKeyCheckName, cipher_->Seal(cipher_->KeyDigest(kKeyCheckName), kKeyCheckText));
}
