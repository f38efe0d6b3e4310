/*
 * Makes, checks, reads and stores the password and salt pair behind the encrypted entries. Resolve
 * takes a valid pair from the settings first, then the kept file, then a random one that it hands
 * to Keep. Pairs read from disk pass through ReadFile, which accepts only the exact lengths and
 * alphabet that RandomText produces. Keep moves a file it would otherwise replace to a new name,
 * and ReadAside finds such files again by their common prefix.
 */
#include "platform/prefs/PrefsKeys.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/Debug.h"
#include "platform/engine/JsonDepth.h"
#include "platform/engine/Settings.h"
#include "platform/prefs/MoveAside.h"

namespace fs = std::filesystem;

namespace {

std::string RandomText(size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text(length, '\0');
    // randombytes_uniform picks evenly from the 62 characters. The minus 1 leaves out the
    // literal's closing zero byte, which IsValid would refuse.
    for (auto& c : text) c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    return text;
}

// On false, damaged tells the two cases apart: it stays false when the file could not be opened
// and is true when it was read but holds no valid pair.
bool ReadFile(const fs::path& file, PrefsKeys& keys, bool& damaged) {
    damaged = false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    // Text that fails the depth check never reaches the parser. The false argument turns off
    // exceptions, so bad JSON also yields a discarded value, which is no object and counts as
    // damaged.
    auto doc = CheckJsonDepth(text.str(), why) ? nlohmann::json::parse(text.str(), nullptr, false)
                                               : nlohmann::json(nlohmann::json::value_t::discarded);
    // The null default makes a missing name fail is_string instead of throwing.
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
    // The ordered type writes the fields in the order set here. ReadFile ignores keyId; it lets a
    // person match a file to the id in the log.
    nlohmann::ordered_json doc;
    doc["prefsPassword"] = keys.password;
    doc["prefsSalt"] = keys.salt;
    doc["keyId"] = keys.Id();
    std::string text = doc.dump(2) + "\n";
    fs::path tmp = file;
    tmp += ".tmp";
    ::unlink(tmp.c_str());
    // O_EXCL insists on a new file, hence the unlink of any leftover first. fchmod sets the exact
    // mode whatever the umask, a short write counts as a failure, and fsync comes before the
    // rename so the final name never points at data not yet written out.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok =
        ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    sodium_memzero(text.data(), text.size());
    // close stands on the left so that it runs even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself last through a power cut. The file is already in
    // place, so a failure here does not change the result.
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
    // Overwritten before clear, which only sets the length to zero and may leave the characters in
    // the buffer.
    if (!password.empty()) sodium_memzero(password.data(), password.size());
    if (!salt.empty()) sodium_memzero(salt.data(), salt.size());
    password.clear();
    salt.clear();
}

std::string PrefsKeys::Id() const {
    // Not a secret: a digest of the pair under a fixed context, enough to match files by.
    unsigned char digest[6];
    static constexpr unsigned char kContext[] = "vantaro key id";
    crypto_generichash_state h;
    crypto_generichash_init(&h, kContext, sizeof kContext - 1, sizeof digest);
    // No separator is needed between the two: a valid password has 13 characters, so the boundary
    // is fixed.
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(password.data()), password.size());
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
    crypto_generichash_final(&h, digest, sizeof digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : digest) {
        // High half first: 0x3f adds "3f", and the six bytes make 12 digits.
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

std::optional<PrefsKeys> PrefsKeys::Configured(const Settings& settings) {
    PrefsKeys keys{settings.Get("prefsPassword"), settings.Get("prefsSalt")};
    // Both empty means the settings give no pair, which is no error. One alone, or a wrong length,
    // is logged and also returns nullopt, so the caller goes on to the kept pair.
    if (keys.password.empty() && keys.salt.empty()) return std::nullopt;
    if (keys.IsValid()) return keys;
    keys.Wipe();
    Debug::LogError("settings: prefsPassword must be 13 letters or digits and prefsSalt 10; using the kept pair");
    return std::nullopt;
}

std::optional<PrefsKeys> PrefsKeys::ReadKept(const std::string& dataDir, bool& damaged) {
    PrefsKeys keys;
    if (ReadFile(fs::path(dataDir) / kFileName, keys, damaged)) return keys;
    return std::nullopt;
}

std::vector<std::pair<std::string, PrefsKeys>> PrefsKeys::ReadAside(const std::string& dataDir) {
    std::vector<std::pair<std::string, PrefsKeys>> found;
    std::error_code ec;
    const std::string prefix = std::string(kFileName) + ".";
    // A folder that cannot be read sets ec and ends the loop, leaving what was found so far.
    for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The prefix ends in a dot, so the current key file does not match it; the unfinished file
        // of WriteKept does and is skipped by its ending.
        if (name.rfind(prefix, 0) != 0 || name.ends_with(".tmp")) continue;
        PrefsKeys keys;
        bool damaged = false;
        if (ReadFile(it->path(), keys, damaged)) found.emplace_back(name, std::move(keys));
    }
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first > b.first; });  // newest first
    return found;
}

bool PrefsKeys::Keep(const std::string& dataDir, const PrefsKeys& keys) {
    fs::path file = fs::path(dataDir) / kFileName;
    bool damaged = false;
    PrefsKeys there;
    bool readable = ReadFile(file, there, damaged);
    if (readable && there.password == keys.password && there.salt == keys.salt) {
        there.Wipe();
        return true;
    }
    there.Wipe();
    std::error_code ec;
    // The exists test catches a file that is there but could not be opened, for which readable and
    // damaged are both false. It is moved under the "damaged" tag too.
    if (readable || damaged || fs::exists(file, ec)) {
        // Kept rather than overwritten: it may be the only way back to another store's entries.
        std::string error;
        std::string aside = MoveAside(file.string(), readable ? "other" : "damaged", error);
        // Stop here, because the rename in WriteKept would replace the file that could not be
        // moved.
        if (aside.empty()) {
            Debug::LogError("prefs: cannot move " + file.string() + " aside: " + error);
            return false;
        }
        Debug::LogError("prefs: " + file.string() + (readable ? " holds another store's pair" : " is damaged") +
                        "; kept it as " + fs::path(aside).filename().string());
    }
    fs::create_directories(dataDir, ec);
    if (!WriteKept(file, keys)) {
        Debug::LogError("prefs: cannot write " + file.string());
        return false;
    }
    return true;
}

PrefsKeys PrefsKeys::Resolve(const Settings& settings, const std::string& dataDir) {
    if (auto configured = Configured(settings)) return *configured;
    bool damaged = false;
    if (auto kept = ReadKept(dataDir, damaged)) return *kept;
    PrefsKeys keys = Random();
    // The pair is returned even when it could not be stored, so this session can still seal and
    // open entries.
    if (!Keep(dataDir, keys)) Debug::LogError("prefs: encrypted entries of " + dataDir + " last this session only");
    return keys;
}
