/*
 * Builds the display name a hub keeps: it walks the bytes one UTF-8 sequence at a time, copies
 * good ones whole and drops broken ones and control characters.
 */
#include "server/hub/Names.h"

#include <cstdint>

namespace services::hub {

namespace {

// The length of the UTF-8 sequence starting at `i` and its code point; 0 for a broken one.
size_t Decode(const std::string& s, size_t i, uint32_t& cp) {
    const auto lead = uint8_t(s[i]);
    size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // The shift leaves the lead byte's payload bits: for n = 3 the mask is 0x0F, so 0xE2 gives 2.
    cp = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto c = uint8_t(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    // Least code point per length, so overlong forms such as C0 80 are refused.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

}  // namespace

std::string CleanName(const std::string& name, const std::string& playerId) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < name.size() && characters < kMaxNameCharacters;) {
        uint32_t cp = 0;
        const size_t n = Decode(name, i, cp);
        if (n == 0) {
            // Skips one byte only, so a good sequence right after a stray byte survives.
            ++i;
            continue;
        }
        if (!IsControl(cp)) {
            out.append(name, i, n);
            ++characters;
        }
        i += n;
    }
    if (out.empty() && !playerId.empty()) out = "Player" + playerId.substr(0, 6);
    return out;
}

}  // namespace services::hub
