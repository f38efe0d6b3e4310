#include "platform/prefs/PrefsKeys.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/Debug.h"
#include "platform/engine/JsonDepth.h"
#include "platform/engine/Settings.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kFileName = "keys.json";

std::string RandomText(size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text(length, '\0');
    for (auto& c : text) c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    return text;
}

bool ReadKept(const fs::path& file, PrefsKeys& keys, bool& damaged) {
    damaged = false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    auto doc = CheckJsonDepth(text.str(), why) ? nlohmann::json::parse(text.str(), nullptr, false)
                                               : nlohmann::json(nlohmann::json::value_t::discarded);
    if (doc.is_object() && doc.value("prefsPassword", nlohmann::json()).is_string() &&
        doc.value("prefsSalt", nlohmann::json()).is_string()) {
        keys.password = doc["prefsPassword"].get<std::string>();
        keys.salt = doc["prefsSalt"].get<std::string>();
        if (PrefsKeys::IsValid(keys.password, PrefsKeys::kPasswordLength) &&
            PrefsKeys::IsValid(keys.salt, PrefsKeys::kSaltLength))
            return true;
        keys.Wipe();
    }
    damaged = true;
    return false;
}

// Written beside and renamed into place, so a crash leaves either no file or a whole one.
bool WriteKept(const fs::path& file, const PrefsKeys& keys) {
    nlohmann::ordered_json doc;
    doc["prefsPassword"] = keys.password;
    doc["prefsSalt"] = keys.salt;
    std::string text = doc.dump(2) + "\n";
    fs::path tmp = file;
    tmp += ".tmp";
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok =
        ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    sodium_memzero(text.data(), text.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
}  // namespace

bool PrefsKeys::IsValid(std::string_view text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

PrefsKeys PrefsKeys::Random() {
    if (sodium_init() < 0) Debug::LogError("prefs: the random source is not available");
    return {RandomText(kPasswordLength), RandomText(kSaltLength)};
}

void PrefsKeys::Wipe() {
    if (!password.empty()) sodium_memzero(password.data(), password.size());
    if (!salt.empty()) sodium_memzero(salt.data(), salt.size());
    password.clear();
    salt.clear();
}

PrefsKeys PrefsKeys::Resolve(const Settings& settings, const std::string& dataDir) {
    PrefsKeys keys{settings.Get("prefsPassword"), settings.Get("prefsSalt")};
    if (!keys.password.empty() || !keys.salt.empty()) {
        if (IsValid(keys.password, kPasswordLength) && IsValid(keys.salt, kSaltLength)) return keys;
        keys.Wipe();
        Debug::LogError("settings: prefsPassword must be 13 letters or digits and prefsSalt 10; using the kept pair");
    }

    fs::path file = fs::path(dataDir) / kFileName;
    bool damaged = false;
    if (ReadKept(file, keys, damaged)) return keys;
    if (damaged) {
        // Kept aside rather than overwritten: it is the only way back to the old entries.
        fs::path aside = file;
        aside += ".damaged";
        std::error_code ec;
        fs::rename(file, aside, ec);
        Debug::LogError("prefs: " + file.string() + " is damaged; moved it aside and made a new pair");
    }
    keys = Random();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!WriteKept(file, keys))
        Debug::LogError("prefs: cannot write " + file.string() + "; encrypted entries last this session only");
    return keys;
}
