/*
 * Derives two keys from a password and salt, then turns key names into digests and values into
 * sealed strings. Derive is the only way to get an instance, so the other methods can rely on both
 * keys being set. A caller passes KeyDigest's result to Seal and later to Open, and Open needs the
 * same digest again. The destructor wipes both keys.
 */
#include "platform/prefs/PrefCipher.h"

#include <sodium.h>

#include <algorithm>

namespace {
// 32 MiB and 2 passes take about 35 ms on a desktop; 64 MiB or a third pass would make the
// start-up wait felt on a phone. Memory stays at the level that makes guessing costly.
constexpr unsigned long long kStandardOps = 2;
constexpr size_t kStandardMem = size_t(32) << 20;

// sodium_init returns 1 when it has already run, so only a negative result is a failure. The
// static keeps the first answer for the life of the process.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}
}  // namespace

uint64_t PrefCipher::OpsLimit(KdfStrength strength) {
    return strength == KdfStrength::Standard ? kStandardOps : crypto_pwhash_argon2id_OPSLIMIT_MIN;
}

size_t PrefCipher::MemLimit(KdfStrength strength) {
    return strength == KdfStrength::Standard ? kStandardMem : crypto_pwhash_argon2id_MEMLIMIT_MIN;
}

std::unique_ptr<PrefCipher> PrefCipher::Derive(std::string_view password, std::string_view salt, KdfStrength strength) {
    if (!SodiumReady()) return nullptr;
    // Argon2id takes a 16-byte salt; the configured salt is a short text, so hash it down.
    static constexpr std::string_view kSaltContext = "vantaro prefs salt\n";
    unsigned char salt16[crypto_pwhash_SALTBYTES];
    crypto_generichash_state h;
    // The output length goes into the BLAKE2b state, so init and final must name the same 16
    // bytes. A change to the context or the length gives other keys, and entries already stored no
    // longer open.
    crypto_generichash_init(&h, nullptr, 0, sizeof salt16);
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(kSaltContext.data()), kSaltContext.size());
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
    crypto_generichash_final(&h, salt16, sizeof salt16);

    std::unique_ptr<PrefCipher> cipher(new PrefCipher());
    unsigned char out[64];
    if (crypto_pwhash(out, sizeof out, password.data(), password.size(), salt16, OpsLimit(strength), MemLimit(strength),
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return nullptr;
    // The first half makes digests, the second seals values. Swapping them would leave stored rows
    // neither findable nor readable.
    std::copy(out, out + 32, cipher->digestKey_.begin());
    std::copy(out + 32, out + 64, cipher->sealKey_.begin());
    sodium_memzero(out, sizeof out);
    return cipher;
}

PrefCipher::~PrefCipher() {
    sodium_memzero(digestKey_.data(), digestKey_.size());
    sodium_memzero(sealKey_.data(), sealKey_.size());
}

// Without a nonce, the same name gives the same 32 bytes under one key, which lets the digest
// serve as a lookup key.
std::string PrefCipher::KeyDigest(std::string_view keyName) const {
    std::string digest(kDigestBytes, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(keyName.data()), keyName.size(), digestKey_.data(),
                       digestKey_.size());
    return digest;
}

std::string PrefCipher::Seal(std::string_view keyDigest, std::string_view plaintext) const {
    constexpr size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // Room for the 24-byte nonce, the text and the 16-byte tag: 5 bytes of text make 45.
    std::string sealed(nonceBytes + plaintext.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // Random nonces: 24 bytes leave no practical chance of a repeat under one key.
    randombytes_buf(out, nonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + nonceBytes, &written, reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size(),
        reinterpret_cast<const unsigned char*>(keyDigest.data()), keyDigest.size(), nullptr, out, sealKey_.data());
    sealed.resize(nonceBytes + size_t(written));
    return sealed;
}

std::optional<std::string> PrefCipher::Open(std::string_view keyDigest, std::string_view sealed) const {
    constexpr size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    constexpr size_t overhead = nonceBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES;
    // Anything under 40 bytes would make the subtraction below wrap round to a huge size. Exactly
    // 40 is a sealed empty string and is accepted.
    if (sealed.size() < overhead) return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plaintext(sealed.size() - overhead, '\0');
    unsigned long long written = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plaintext.data()), &written,
                                                   nullptr, in + nonceBytes, sealed.size() - nonceBytes,
                                                   reinterpret_cast<const unsigned char*>(keyDigest.data()),
                                                   keyDigest.size(), in, sealKey_.data()) != 0)
        return std::nullopt;
    plaintext.resize(size_t(written));
    return plaintext;
}
