/*
 * Finds or starts a Redis server and reports success only after it has answered a PING. A server
 * named by the environment is used as it is and leaves pid_ at -1, so Stop does not touch it. A
 * private one is forked on a port picked beforehand, watched until it answers or exits, and
 * started again on another port if it fails.
 */
#include "support/RedisServer.h"

#include "server/redis/RedisConnection.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

// A port the kernel just handed out; another process could take it before redis-server binds,
// so Start tries a few.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0 from the zeroed struct, which asks the kernel to choose one; getsockname
    // then tells which.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    // Must be closed before the return, or redis-server could not bind the port.
    close(fd);
    return port;
}

bool Answers(const std::string& host, int port) {
    services::RedisConnection c(host, port, std::chrono::milliseconds(200));
    auto r = c.Command({"PING"});
    return r.ok() && r.reply->text == "PONG";
}

}  // namespace

RedisServer::~RedisServer() { Stop(); }

std::string RedisServer::UniquePrefix() {
    // The process id keeps processes apart and the counter keeps calls apart: "t4242.0:", then
    // "t4242.1:".
    static std::atomic<int> counter{0};
    return "t" + std::to_string(getpid()) + "." + std::to_string(counter++) + ":";
}

std::string RedisServer::Start() {
    // A variable that is set but empty counts as not set.
    if (const char* shared = std::getenv("VANTARO_TEST_REDIS"); shared && *shared) {
        auto address = services::RedisConnection::ParseAddress(shared);
        if (!address) return std::string("VANTARO_TEST_REDIS is not HOST:PORT: ") + shared;
        host_ = address->first;
        port_ = address->second;
        if (!Answers(host_, port_)) return "the suite's redis-server at " + Address() + " does not answer";
        return {};
    }
    std::string lastError = "no free port";
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreePort();
        if (port_ == 0) continue;
        const std::string port = std::to_string(port_);
        const pid_t pid = fork();
        if (pid < 0) return "fork failed";
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            // execlp returns only when it fails, and 127 then tells the parent that the program
            // could not be run.
            execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
                   "--appendonly", "no", "--daemonize", "no", static_cast<char*>(nullptr));
            // _exit leaves out the exit handlers and stream flushing that belong to the parent's
            // copy of the program.
            _exit(127);
        }
        pid_ = pid;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // Asked before the PING, so that another server on the same port is less likely to be
            // taken for a child that has already exited.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // The child is reaped, so its id may be given to another process and must not be
                // signalled later.
                pid_ = -1;
                if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "redis-server is not installed";
                lastError = "redis-server exited at start on port " + port;
                break;
            }
            if (Answers(host_, port_)) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Still positive means the five seconds ran out, not that the child exited.
        if (pid_ > 0) {
            Stop();
            lastError = "redis-server did not answer on port " + port;
        }
    }
    return lastError;
}

void RedisServer::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // A result of 0 means the child is still running; after five seconds it is killed, and the
    // blocking wait reaps it.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

}  // namespace testsupport
