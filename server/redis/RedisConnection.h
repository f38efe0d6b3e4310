#pragma once
// One blocking connection to a Redis server through hiredis. Commands go out only as argument
// vectors, so a value can never be read as part of a command. Not safe to share between threads:
// each thread keeps its own connection, or its owner serialises the calls.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct redisContext;

namespace services {

struct RedisReply {
    enum class Kind { Nil, Integer, String, Status, Array };
    Kind kind = Kind::Nil;
    int64_t integer = 0;
    std::string text;               // String and Status
    std::vector<RedisReply> items;  // Array

    bool IsNil() const { return kind == Kind::Nil; }
};

// A reply, or the reason there is none: a lost connection, or the server's own error reply.
struct RedisResult {
    std::optional<RedisReply> reply;
    std::string error;
    bool ok() const { return reply.has_value(); }
};

class RedisConnection {
public:
    RedisConnection(std::string host, int port, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // "HOST:PORT" split, or no value when it is not one.
    static std::optional<std::pair<std::string, int>> ParseAddress(const std::string& address);

    // Connects now; an empty text on success. Commands connect on their own when needed.
    std::string Connect();
    bool Connected() const;

    // Sends one command and waits for its reply. A connection found lost is reopened on the next
    // command, never retried under this one: the command may have run before the loss.
    RedisResult Command(const std::vector<std::string>& args);
    // Several commands in one round trip; one result per command, in order.
    std::vector<RedisResult> Pipeline(const std::vector<std::vector<std::string>>& commands);
    // The next reply the server pushes unasked (a subscribed connection's messages), waiting up to
    // `wait`; no reply and an empty error when none came, the connection kept.
    RedisResult Read(std::chrono::milliseconds wait);

private:
    void Drop();
    RedisResult TakeReply();
    RedisResult Convert(void* raw);

    std::string host_;
    int port_;
    std::chrono::milliseconds timeout_;
    redisContext* context_ = nullptr;
};

}  // namespace services
