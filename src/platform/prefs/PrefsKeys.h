#pragma once
// The password and salt of the encrypted store. The settings may give them ("prefsPassword",
// 13 letters or digits; "prefsSalt", 10); when they do not, which is the default, a random
// pair is made at the first start and kept in the data folder ("keys.json", readable by its
// owner only), so no secret ships with the game and a new build still reads old progress.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Settings;

class PrefsKeys {
public:
    static constexpr size_t kPasswordLength = 13;
    static constexpr size_t kSaltLength = 10;

    std::string password;
    std::string salt;

    static constexpr const char* kFileName = "keys.json";

    // The configured pair when it is valid, else the kept one (made now if there is none).
    // Never fails: when nothing can be kept the pair holds for this session only (logged).
    static PrefsKeys Resolve(const Settings& settings, const std::string& dataDir);
    static PrefsKeys Random();
    static bool IsValid(std::string_view text, size_t length);
    bool IsValid() const { return IsValid(password, kPasswordLength) && IsValid(salt, kSaltLength); }

    // The settings' pair; nullopt when they give none or one of another form (logged).
    static std::optional<PrefsKeys> Configured(const Settings& settings);
    // The pair in <dataDir>/keys.json; damaged tells a file that is there but unreadable.
    static std::optional<PrefsKeys> ReadKept(const std::string& dataDir, bool& damaged);
    // Pairs in the key files kept aside in the folder (keys.json.damaged-…, keys.json.other-…).
    static std::vector<std::pair<std::string, PrefsKeys>> ReadAside(const std::string& dataDir);
    // Writes keys.json, keeping a different file that is there under a name of its own.
    static bool Keep(const std::string& dataDir, const PrefsKeys& keys);
    // A short public name of the pair ("keyId" in keys.json): tells which file opens a store.
    std::string Id() const;

    // Overwrites the texts before they are freed.
    void Wipe();
};
