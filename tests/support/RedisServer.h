#pragma once
// A Redis server for a test: the suite's own when VANTARO_TEST_REDIS names one, else a private
// redis-server on a free loopback port, without persistence, stopped with this object. Tests
// sharing the suite's server keep apart by key prefix (UniquePrefix).
#include <string>
#include <sys/types.h>

namespace testsupport {

class RedisServer {
public:
    RedisServer() = default;
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    // Empty on success, else why there is no server (redis-server missing counts as a failure).
    std::string Start();
    void Stop();

    const std::string& Host() const { return host_; }
    int Port() const { return port_; }
    std::string Address() const { return host_ + ":" + std::to_string(port_); }

    // A key prefix no other test process or earlier call uses.
    static std::string UniquePrefix();

private:
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace testsupport
