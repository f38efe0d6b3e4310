#pragma once
// The password and salt of the encrypted store. The settings may give them ("prefsPassword",
// 13 letters or digits; "prefsSalt", 10); when they do not, which is the default, a random
// pair is made at the first start and kept in the data folder ("keys.json", readable by its
// owner only), so no secret ships with the game and a new build still reads old progress.
#include <string>
#include <string_view>

class Settings;

class PrefsKeys {
public:
    static constexpr size_t kPasswordLength = 13;
    static constexpr size_t kSaltLength = 10;

    std::string password;
    std::string salt;

    // The configured pair when it is valid, else the kept one (made now if there is none).
    // Never fails: when nothing can be kept the pair holds for this session only (logged).
    static PrefsKeys Resolve(const Settings& settings, const std::string& dataDir);
    static PrefsKeys Random();
    static bool IsValid(std::string_view text, size_t length);

    // Overwrites the texts before they are freed.
    void Wipe();
};
