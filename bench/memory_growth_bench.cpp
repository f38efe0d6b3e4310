// Memory growth per game: 500 classic games in a row in one console session (vantaro-headless,
// as a test or a tool drives it: nobody reads its log or its sounds), each lost on its first
// question and left from the end window for the menu. The resident memory after each game,
// from /proc, after a warm-up; the figure is the slope of a straight line through it.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Drives a child process through text commands and measures how its memory grows. main makes a
// temporary directory, starts a Console on it and has PlayOneGame send the commands of one game;
// after the warm-up, ResidentKb samples the child, not this process. Console::Do sends one line
// and waits for one line of JSON, so commands and answers stay in step. A failed command sets a
// flag that ends the loop after that game, and then no figure is printed.
extern char** environ;

namespace {

constexpr int kGames = 500;
// Games 1 to 50 are played but not sampled, so the line is fitted through games 51 to 500, 450
// points.
constexpr int kWarmUp = 50;

class Console {
public:
    explicit Console(const std::string& dataDir) {
        std::vector<std::string> args = {VANTARO_HEADLESS_EXE, "--data", dataDir, "--fast-kdf", "--seed",
                                         "20261223",           "--lang", "EN",    "--scene",    "Game"};
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The child must not keep the parent's ends: holding the write end of its own stdin, it
        // would never see end of input there.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy of out[1] closed, read can return 0 once the child has exited,
        // instead of waiting on a pipe the parent itself holds open.
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Console() {
        // Closing the child's stdin comes first, as its sign to stop; waitpid then blocks until it
        // exits and reaps it.
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
    }
    pid_t pid() const { return pid_; }

    // The answer's value; sets `failed` when the command did not succeed.
    nlohmann::json Do(const std::string& command) {
        // Parsing without exceptions turns an empty or malformed line into a discarded value,
        // which is not an object and so counts as a failure.
        auto answer = nlohmann::json::parse(Ask(command), nullptr, false);
        if (!answer.is_object() || answer.value("ok", false) != true) {
            std::fprintf(stderr, "memory_growth_bench: %s: %s\n", command.c_str(),
                         answer.is_object() ? answer.dump().c_str() : "no answer");
            failed = true;
            return {};
        }
        return answer.value("value", nlohmann::json());
    }
    bool failed = false;

private:
    std::string Ask(const std::string& line) {
        if (pid_ <= 0) return "";
        std::string sent = line + "\n";
        for (size_t done = 0; done < sent.size();) {
            ssize_t n = write(to_, sent.data() + done, sent.size() - done);
            if (n <= 0) return "";
            done += size_t(n);
        }
        for (;;) {
            // One read may bring part of a line or more than a line, so bytes after the newline
            // stay in buffer_ for the next call.
            if (size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string answer = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return answer;
            }
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, 120000) <= 0) return "";
            char chunk[65536];
            ssize_t n = read(from_, chunk, sizeof chunk);
            if (n <= 0) return "";
            buffer_.append(chunk, size_t(n));
        }
    }
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string buffer_;
};

double ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
    return -1;
}

void PlayOneGame(Console& c) {
    c.Do("click Canvas/Menu/Play");
    c.Do("tick 0.5");
    c.Do("click Canvas/Menu/Modes/Classic");
    c.Do("tick 0.5");
    if (c.Do("active Canvas/Game/Tutorial") == true) {
        c.Do("click Canvas/Game/Tutorial/Close");
        c.Do("tick 0.5");
    }
    nlohmann::json right = c.Do("get GameLogic.correctAnswer");
    int n = right.is_number_integer() ? right.get<int>() : 1;
    // Answers count from 1 but letters from 0, so n % 4 names the one after the right answer: 1
    // (A) gives B, and 4 (D) wraps to A.
    c.Do("click Canvas/Game/Quest/Answer" + std::string(1, char('A' + n % 4)));
    c.Do("tick 2.7");
    c.Do("click Canvas/Game/EndControls/EndGame");
    c.Do("tick 1");
    c.Do("click Canvas/EndWindow/Menu");
    c.Do("tick 1");
}

}  // namespace

int main() {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    // Writing to a child that has exited then fails with an error, which Ask turns into an empty
    // answer, instead of killing the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    std::string dir = (std::filesystem::temp_directory_path() / "vantaro-growth-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    std::vector<double> xs, ys;
    bool ok = true;
    {
        Console c(dir + "/data");
        c.Do("tick 0.5");
        for (int game = 1; game <= kGames && !c.failed; ++game) {
            PlayOneGame(c);
            if (game > kWarmUp) {
                xs.push_back(game);
                ys.push_back(ResidentKb(c.pid()));
            }
        }
        ok = !c.failed && c.pid() > 0;
        if (ok) c.Do("quit");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!ok || xs.size() < 2) return 1;
    // Least squares: the slope of resident memory over the games.
    double mx = 0, my = 0;
    for (size_t i = 0; i < xs.size(); ++i) mx += xs[i], my += ys[i];
    mx /= double(xs.size());
    my /= double(ys.size());
    double sxy = 0, sxx = 0;
    // Slope is sxy / sxx. Games 51, 52, 53 at 1000, 1002, 1004 KB have means 52 and 1002, so sxy =
    // 4, sxx = 2 and growth is 2 KB per game.
    for (size_t i = 0; i < xs.size(); ++i) sxy += (xs[i] - mx) * (ys[i] - my), sxx += (xs[i] - mx) * (xs[i] - mx);
    std::printf("resident after game %d: %.0f KB, after game %d: %.0f KB\n", int(xs.front()), ys.front(),
                int(xs.back()), ys.back());
    std::printf("figure memory growth per game: %.2f KB (goal <= 1 KB)\n", sxy / sxx);
    return 0;
}
