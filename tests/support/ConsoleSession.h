#pragma once
// vantaro-headless as a child process, asked one line at a time: for tests that decide their
// next command from the answers so far.
#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class ConsoleSession {
public:
    // `args` after the program's path; a fresh data folder is made and removed with the session.
    explicit ConsoleSession(const std::vector<std::string>& args);
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Ends the console at once with SIGKILL, as a crash or a pulled plug would.
    void Kill();
    // The data folder the console plays in.
    const std::string& DataDir() const { return dataDir_; }
    // The answer line as the console wrote it; "" when the console is gone or hangs.
    std::string AskLine(const std::string& line);
    // The answer to one command; {"ok":false,"error":"no answer"} when the console is gone or hangs.
    nlohmann::json Ask(const std::string& line);
    // The value of a command that must succeed; null (and a test failure) otherwise.
    nlohmann::json Value(const std::string& line);
    // Whether the command succeeded.
    bool Ok(const std::string& line) { return Ask(line).value("ok", false); }

private:
    std::string dir_, dataDir_;
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string buffer_;
};
