/*
 * Runs the headless program as a child with one pipe to its input and one from its output. A
 * command goes out as one line and the next full line read back is its answer, so calls must stay
 * in step with the console. When setup fails, pid_ stays at -1 and asking gives the "gone" answer.
 */
#include "support/ConsoleSession.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

extern char** environ;

ConsoleSession::ConsoleSession(const std::vector<std::string>& args) {
    // A console that dies mid-session must fail the test, not kill it with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // mkdtemp fills in the X's in place, so dir_ holds the real name afterwards.
    dir_ = (std::filesystem::temp_directory_path() / "vantaro-session-XXXXXX").string();
    if (!mkdtemp(dir_.data())) {
        dir_.clear();
        return;
    }
    dataDir_ = dir_ + "/data";
    std::vector<std::string> all = {VANTARO_HEADLESS_EXE, "--data", dataDir_};
    all.insert(all.end(), args.begin(), args.end());
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
        close(in[0]), close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // If the child kept this write end, closing ours would not end its input and the destructor
    // would wait forever.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // These pointers lead into the strings of `all`, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the child's ends must go, or reading would not see end of file when the child
    // dies.
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    // Keeps children spawned later from inheriting these ends and holding the pipes open.
    fcntl(toChild_, F_SETFD, FD_CLOEXEC);
    fcntl(fromChild_, F_SETFD, FD_CLOEXEC);
}

ConsoleSession::~ConsoleSession() {
    // End of input tells the console to leave, so it comes before the wait.
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
    if (pid_ > 0) {
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

void ConsoleSession::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string ConsoleSession::AskLine(const std::string& line) {
    if (pid_ <= 0) return "";
    std::string sent = line + "\n";
    // One write may take just part of a long line.
    for (size_t done = 0; done < sent.size();) {
        ssize_t n = write(toChild_, sent.data() + done, sent.size() - done);
        if (n <= 0) return "";
        done += size_t(n);
    }
    for (;;) {
        if (size_t end = buffer_.find('\n'); end != std::string::npos) {
            std::string answer = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return answer;
        }
        pollfd p{fromChild_, POLLIN, 0};
        // Two minutes for each wait, not for the whole answer.
        if (poll(&p, 1, 120000) <= 0) return "";
        char chunk[65536];
        ssize_t n = read(fromChild_, chunk, sizeof chunk);
        if (n <= 0) return "";
        buffer_.append(chunk, size_t(n));
    }
}

nlohmann::json ConsoleSession::Ask(const std::string& line) {
    // With exceptions off, bad JSON gives a discarded value, which is not an object.
    auto answer = nlohmann::json::parse(AskLine(line), nullptr, false);
    if (!answer.is_object() || !answer.contains("ok")) return {{"ok", false}, {"error", "no answer"}};
    return answer;
}

nlohmann::json ConsoleSession::Value(const std::string& line) {
    auto answer = Ask(line);
    EXPECT_TRUE(answer["ok"].get<bool>()) << line << ": " << answer.dump();
    return answer.value("value", nlohmann::json());
}
