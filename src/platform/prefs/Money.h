#pragma once
// The 64-bit money totals and the experience points, kept as decimal text in the encrypted
// store. A stored text that does not parse reads as the reader's default, with one warning.
// Writers flush with EncryptedPrefs::Save once all their totals are written.
#include <cstdint>
#include <string>

class Money {
public:
    // defaultText is what an absent entry holds: "0" for money, "25" for experience.
    static int64_t ReadTotal(const std::string& key, const std::string& defaultText);
    static void WriteTotal(const std::string& key, int64_t total);
    // Read, add, write back; the sum stops at the 64-bit limits (logged). Returns the new total.
    static int64_t AddToTotal(const std::string& key, int64_t amount, const std::string& defaultText);
};
