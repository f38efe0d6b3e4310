/*
 * Hands each log line to stderr, when echo is on and the level is high enough, and then to the
 * registered sinks in order. The three log calls differ only in level and meet in one writer. The
 * sink list, the id counter and the echo settings are shared by the whole process.
 */
#include "platform/engine/Debug.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {
struct SinkEntry {
    int id;
    Debug::Sink sink;
};
std::vector<SinkEntry>& Sinks() {
    // Built on first use, so a sink can be added even while other files' globals are being
    // initialised.
    static std::vector<SinkEntry> sinks;
    return sinks;
}
// Ids start at 1, which leaves 0 free to mean "no sink", as LogFile uses it.
int nextId = 1;
bool echo = false;
LogLevel echoFrom = LogLevel::Info;

void Write(LogLevel level, std::string_view text) {
    std::string line(text);
    if (echo && level >= echoFrom) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), line.c_str());
    // A sink may add or remove sinks; walk a copy.
    auto sinks = Sinks();
    for (auto& s : sinks) s.sink(level, line);
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }

int Debug::AddSink(Sink sink) {
    Sinks().push_back({nextId, std::move(sink)});
    return nextId++;
}

void Debug::RemoveSink(int id) {
    auto& s = Sinks();
    std::erase_if(s, [id](const SinkEntry& e) { return e.id == id; });
}

void Debug::SetEcho(bool on, LogLevel from) {
    echo = on;
    echoFrom = from;
}
