/*
 * Appends each debug log line, stamped with time and level, to a file of limited size. Opening
 * registers a sink that leads to the writer, which moves the file aside when the next line would
 * not fit. After a failure the file stays closed and later lines are dropped.
 */
#include "platform/engine/LogFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// "2026-12-24T22:30:01Z": UTC, so lines from two time zones sort together.
std::string Stamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    char text[32] = "";
    if (gmtime_r(&now, &utc)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}
}  // namespace

std::unique_ptr<LogFile> LogFile::Open(const std::string& path, std::string& error, std::uintmax_t cap) {
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) {
        error = "cannot make " + parent.string() + ": " + ec.message();
        return nullptr;
    }
    std::unique_ptr<LogFile> log(new LogFile());
    log->path_ = path;
    log->cap_ = cap;
    log->file_ = std::fopen(path.c_str(), "ab");
    if (!log->file_) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    long at = std::ftell(log->file_);
    // What an earlier run left in the file counts towards the cap.
    log->size_ = at > 0 ? std::uintmax_t(at) : 0;
    LogFile* self = log.get();
    // The sink holds a plain pointer to this object, so the destructor has to remove it.
    log->sink_ = Debug::AddSink([self](LogLevel level, const std::string& text) { self->Write(level, text); });
    return log;
}

LogFile::~LogFile() {
    // The sink goes before the file closes. The id is still 0 when Open gave up before
    // registering.
    if (sink_) Debug::RemoveSink(sink_);
    if (file_) std::fclose(file_);
}

void LogFile::Write(LogLevel level, const std::string& text) {
    // Held through Rotate and Fail as well, which take no lock themselves.
    std::lock_guard lock(mutex_);
    if (!file_) return;
    std::string line = Stamp() + " [" + LogLevelName(level) + "] " + text;
    // One line never holds more than the cap, so no file passes it.
    if (line.size() + 1 > cap_) line.resize(cap_ > 1 ? cap_ - 1 : 0);
    line += '\n';
    // With a cap of 100 and 90 bytes written, a 10-byte line still fits, while an 11-byte one
    // rotates first. An empty file is never rotated, as that would replace the older log with
    // nothing.
    if (size_ > 0 && size_ + line.size() > cap_ && !Rotate()) return;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
        Fail(std::strerror(errno));
        return;
    }
    size_ += line.size();
}

bool LogFile::Rotate() {
    std::fclose(file_);
    // Cleared at once so that Fail, if the rename goes wrong, doesn't close the same file twice.
    file_ = nullptr;
    std::error_code ec;
    fs::rename(path_, path_ + ".1", ec);  // replaces an older .1
    if (ec) {
        Fail("cannot move it to " + path_ + ".1: " + ec.message());
        return false;
    }
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) {
        Fail(std::strerror(errno));
        return false;
    }
    size_ = 0;
    return true;
}

// Said once on the terminal, not through the log that has just failed; the game plays on.
void LogFile::Fail(const std::string& why) {
    // Logging from here would come back through the sink into Write, whose mutex this thread
    // already holds.
    std::fprintf(stderr, "log file %s: %s; the log is no longer kept there\n", path_.c_str(), why.c_str());
    if (file_) std::fclose(file_);
    file_ = nullptr;
}
