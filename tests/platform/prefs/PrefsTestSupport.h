/*
 * Ties each resource to an object's lifetime: the constructor makes the folder or adds the log
 * sink and the destructor removes it, so cleanup also runs when a fatal assertion ends a test
 * early.
 */
#pragma once
// Helpers for the preference tests: a scratch data folder and a capture of the debug log.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantaro-prefs-XXXXXX").string();
        // mkdtemp fills in the six X characters in the buffer itself, so pattern then holds the
        // real folder name. On failure path_ is empty and the destructor removes nothing.
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

private:
    std::string path_;
};

class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    // The sink keeps this, so the object must not be copied. lines is declared before id_ and
    // therefore exists before the sink is added.
    LogCapture() : id_(Debug::AddSink([this](LogLevel l, const std::string& t) { lines.push_back({l, t}); })) {}
    ~LogCapture() { Debug::RemoveSink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    size_t Count(LogLevel level) const {
        return size_t(std::count_if(lines.begin(), lines.end(), [level](const Line& l) { return l.level == level; }));
    }
    bool Mentions(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const Line& l) { return l.text.find(text) != std::string::npos; });
    }
    void Clear() { lines.clear(); }

    std::vector<Line> lines;

private:
    int id_;
};

inline std::string ReadBytes(const std::string& path) {
    // A file that cannot be opened reads as an empty string, like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
