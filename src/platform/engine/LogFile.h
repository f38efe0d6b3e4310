#pragma once
// The whole debug log kept in a file beside the player's data, so a fault can be reported
// with what led to it. The file is capped: a line that would take it past the cap first
// turns it into <path>.1 (replacing an older one), and a fresh file starts.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/Debug.h"

class LogFile {
public:
    static constexpr std::uintmax_t kDefaultCap = std::uintmax_t{1024} * 1024;

    // Opens (appends to) the file, making its folder when missing, and adds it as a sink of
    // the debug log. Null, with `error` saying why, when it cannot be opened.
    static std::unique_ptr<LogFile> Open(const std::string& path, std::string& error, std::uintmax_t cap = kDefaultCap);
    ~LogFile();  // removes the sink and closes the file
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& path() const { return path_; }

private:
    LogFile() = default;
    void Write(LogLevel level, const std::string& text);
    bool Rotate();
    void Fail(const std::string& why);

    std::string path_;
    std::uintmax_t cap_ = kDefaultCap;
    std::uintmax_t size_ = 0;
    std::FILE* file_ = nullptr;
    int sink_ = 0;
    std::mutex mutex_;  // the game may log from its start-up thread while the window opens
};
