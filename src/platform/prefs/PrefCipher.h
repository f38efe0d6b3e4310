#pragma once
// The keys of the encrypted store and what is done with them: key names become keyed BLAKE2b
// digests, values are sealed with XChaCha20-Poly1305 under the key's digest as associated
// data, so a sealed value moved onto another key no longer opens. Both keys come from one
// Argon2id derivation from the password and salt.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class KdfStrength {
    Standard,  // the game: 32 MiB, 2 passes
    Minimum,   // tests: the smallest limits Argon2id allows
};

class PrefCipher {
public:
    static constexpr size_t kDigestBytes = 32;

    // nullptr when the derivation fails (out of memory).
    static std::unique_ptr<PrefCipher> Derive(std::string_view password, std::string_view salt, KdfStrength strength);
    ~PrefCipher();
    PrefCipher(const PrefCipher&) = delete;
    PrefCipher& operator=(const PrefCipher&) = delete;

    std::string KeyDigest(std::string_view keyName) const;
    // nonce ‖ ciphertext ‖ tag
    std::string Seal(std::string_view keyDigest, std::string_view plaintext) const;
    // nullopt when the value fails authentication under this key.
    std::optional<std::string> Open(std::string_view keyDigest, std::string_view sealed) const;

    // The derivation limits of a strength, for the benchmark and the tests.
    static uint64_t OpsLimit(KdfStrength strength);
    static size_t MemLimit(KdfStrength strength);

private:
    PrefCipher() = default;
    std::array<unsigned char, 32> digestKey_{};
    std::array<unsigned char, 32> sealKey_{};
};
