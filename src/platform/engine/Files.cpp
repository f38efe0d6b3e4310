/*
 * Reads and replaces whole files, reporting failure as false plus a message. A write goes through
 * a temporary file in the target's folder in a fixed order: write, flush, close, rename.
 */
#include "platform/engine/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace Files {

bool WriteAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    const fs::path target(path);
    // Same folder, because a rename can't cross file systems; the process id keeps two programs
    // apart. For process 42, "a/b.json" goes through "a/.b.json.tmp-42".
    const fs::path temp = target.parent_path() /
                          ("." + target.filename().string() + ".tmp-" + std::to_string(static_cast<long>(::getpid())));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    auto fail = [&](const char* what) {
        // The message is built before the cleanup calls, which may change errno.
        error = std::string(what) + " " + path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    for (size_t done = 0; done < bytes.size();) {
        // One call may take only part of the bytes, so the loop goes on from `done`; an
        // interrupted call is simply repeated.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write");
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("cannot flush");
    // Doesn't use `fail`, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        error = "cannot close " + temp.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot rename over " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool Read(const std::string& path, std::string& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    // An empty file sets the fail bit on `text`, not on `file`, so it reads as an empty string and
    // succeeds.
    text << file.rdbuf();
    if (file.bad()) {
        error = "cannot read " + path;
        return false;
    }
    out = std::move(text).str();
    return true;
}

}  // namespace Files
