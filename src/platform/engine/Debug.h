#pragma once
// The debug log: every line the game writes goes to the sinks registered here.
#include <functional>
#include <string>
#include <string_view>

enum class LogLevel { Info, Warning, Error };

class Debug {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);

    // Sinks are called in order of registration; the id removes one again.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // Echo to stderr the lines at `from` or above (on for the window build, off for the
    // console and tests).
    static void SetEcho(bool on, LogLevel from = LogLevel::Info);
};

const char* LogLevelName(LogLevel level);
