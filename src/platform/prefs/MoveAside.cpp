#include "platform/prefs/MoveAside.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// link() refuses an existing name, where rename() would replace it.
bool MoveNoReplace(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return true;
        int saved = errno;
        ::unlink(to.c_str());
        errno = saved;
        return false;
    }
    if (errno == EEXIST) return false;
    // Filesystems without hard links: check, then rename.
    if (Exists(to)) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}
}  // namespace

std::string MoveAside(const std::string& path, const std::string& tag, std::string& error,
                      const std::vector<std::string>& suffixes) {
    std::string base = path + "." + tag + "-" + UtcStamp();
    for (int n = 1; n < 1000; ++n) {
        std::string target = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = Exists(target);
        for (const auto& s : suffixes) taken = taken || Exists(target + s);
        if (taken) continue;
        if (!MoveNoReplace(path, target)) {
            if (Exists(target)) continue;  // another process took the name just now
            error = std::strerror(errno);
            return {};
        }
        // The log and shared-memory files belong with their database under its new name.
        for (const auto& s : suffixes)
            if (Exists(path + s) && !MoveNoReplace(path + s, target + s)) {
                error = "moved " + path + " but not its " + s + " file: " + std::strerror(errno);
                return target;
            }
        return target;
    }
    error = "no free name beside " + path;
    return {};
}
