/*
 * Wraps one hiredis connection and turns its replies into values that own their data, or into an
 * error text. Pipeline sends commands and reconnects first when needed, Command is a pipeline of
 * one, and Read waits for pushed messages without reconnecting. A failed send or reply read frees
 * context_ and leaves it null, which the other methods test. There is no lock inside, so callers
 * must not use one connection from two threads at once.
 */
#include "RedisConnection.h"

#include <hiredis/hiredis.h>

#include <cerrno>
#include <charconv>
#include <poll.h>
#include <sys/time.h>

namespace services {

namespace {

// Copies the whole tree, nested arrays included, so the hiredis reply can be freed afterwards.
// Types without a case of their own become Nil.
RedisReply ToReply(const redisReply& r) {
    RedisReply out;
    switch (r.type) {
        case REDIS_REPLY_INTEGER:
            out.kind = RedisReply::Kind::Integer;
            out.integer = r.integer;
            break;
        case REDIS_REPLY_STRING:
            out.kind = RedisReply::Kind::String;
            out.text.assign(r.str, r.len);
            break;
        case REDIS_REPLY_STATUS:
            out.kind = RedisReply::Kind::Status;
            out.text.assign(r.str, r.len);
            break;
        case REDIS_REPLY_ARRAY:
            out.kind = RedisReply::Kind::Array;
            out.items.reserve(r.elements);
            for (size_t i = 0; i < r.elements; ++i) out.items.push_back(ToReply(*r.element[i]));
            break;
        default: out.kind = RedisReply::Kind::Nil; break;
    }
    return out;
}

timeval ToTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    // The remainder in microseconds: 1500 ms becomes 1 s and 500000 us.
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

}  // namespace

RedisConnection::RedisConnection(std::string host, int port, std::chrono::milliseconds timeout)
    : host_(std::move(host)), port_(port), timeout_(timeout) {}

RedisConnection::~RedisConnection() { Drop(); }

std::optional<std::pair<std::string, int>> RedisConnection::ParseAddress(const std::string& address) {
    // The last colon splits, so "::1:6379" gives host "::1" and port 6379.
    const auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    const char* first = address.data() + colon + 1;
    const char* last = address.data() + address.size();
    int port = 0;
    const auto [end, ec] = std::from_chars(first, last, port);
    // Requiring end == last refuses trailing text such as "6379x"; an absent or out-of-range
    // number fails too.
    if (ec != std::errc() || end != last || first == last || port < 1 || port > 65535) return std::nullopt;
    return std::make_pair(address.substr(0, colon), port);
}

void RedisConnection::Drop() {
    if (context_) redisFree(context_);
    // Null makes a second Drop harmless and tells Connected that the link is gone.
    context_ = nullptr;
}

bool RedisConnection::Connected() const { return context_ != nullptr && context_->err == 0; }

std::string RedisConnection::Connect() {
    Drop();
    const timeval tv = ToTimeval(timeout_);
    context_ = redisConnectWithTimeout(host_.c_str(), port_, tv);
    if (!context_) return "redis: out of memory connecting to " + host_ + ":" + std::to_string(port_);
    if (context_->err) {
        // The text is copied before Drop, because errstr lives inside the context being freed.
        std::string error = "redis: cannot connect to " + host_ + ":" + std::to_string(port_) + ": " + context_->errstr;
        Drop();
        return error;
    }
    // The same bound for every later read and write, so a stalled server cannot hold a hub thread.
    if (redisSetTimeout(context_, tv) != REDIS_OK) {
        std::string error = std::string("redis: cannot set the time-out: ") + context_->errstr;
        Drop();
        return error;
    }
    return {};
}

RedisResult RedisConnection::TakeReply() {
    void* raw = nullptr;
    // redisGetReply first writes out any commands still buffered, so the first call after
    // appending is what sends the pipeline.
    if (redisGetReply(context_, &raw) != REDIS_OK || raw == nullptr) {
        RedisResult failed{std::nullopt, std::string("redis: connection lost: ") + context_->errstr};
        Drop();
        return failed;
    }
    return Convert(raw);
}

// Takes ownership of the raw reply and frees it. An error reply from the server fails only this
// result; the connection stays usable.
RedisResult RedisConnection::Convert(void* raw) {
    auto* reply = static_cast<redisReply*>(raw);
    RedisResult result;
    if (reply->type == REDIS_REPLY_ERROR) result.error = "redis: " + std::string(reply->str, reply->len);
    else result.reply = ToReply(*reply);
    freeReplyObject(reply);
    return result;
}

RedisResult RedisConnection::Command(const std::vector<std::string>& args) {
    auto results = Pipeline({args});
    return std::move(results.front());
}

std::vector<RedisResult> RedisConnection::Pipeline(const std::vector<std::vector<std::string>>& commands) {
    std::vector<RedisResult> results;
    results.reserve(commands.size());
    // Fills up to one result per command and keeps replies already taken: if the link is lost at
    // the second of three, the first keeps its reply and the other two carry the error.
    auto failAll = [&](const std::string& error) {
        while (results.size() < commands.size()) results.push_back({std::nullopt, error});
        return results;
    };
    // Checked before anything is appended, so no half-built pipeline leaves replies that later
    // commands would mistake for theirs.
    for (const auto& args : commands)
        if (args.empty()) return failAll("redis: empty command");
    if (!Connected()) {
        if (auto error = Connect(); !error.empty()) return failAll(error);
    }
    for (const auto& args : commands) {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        argv.reserve(args.size());
        lengths.reserve(args.size());
        for (const auto& a : args) {
            // Pointers with explicit lengths let arguments hold zero bytes, as binary frames may.
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        if (redisAppendCommandArgv(context_, static_cast<int>(args.size()), argv.data(), lengths.data()) != REDIS_OK) {
            std::string error = std::string("redis: cannot send: ") + context_->errstr;
            Drop();
            return failAll(error);
        }
    }
    for (size_t i = 0; i < commands.size(); ++i) {
        results.push_back(TakeReply());
        // Only a lost connection clears context_; after a server error the remaining replies must
        // still be read to stay in step.
        if (!context_) return failAll(results.back().error);
    }
    return results;
}

RedisResult RedisConnection::Read(std::chrono::milliseconds wait) {
    if (!Connected()) return {std::nullopt, "redis: not connected"};
    // A reply may already sit in hiredis's buffer from an earlier read.
    void* raw = nullptr;
    if (redisGetReplyFromReader(context_, &raw) != REDIS_OK) {
        RedisResult failed{std::nullopt, std::string("redis: bad reply: ") + context_->errstr};
        Drop();
        return failed;
    }
    if (raw) return Convert(raw);
    // Waiting here, not in hiredis: its read time-out would leave the connection unusable.
    pollfd p{context_->fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(wait.count()));
    // No reply and no error means nothing came in time; an interrupted poll gives the same, so the
    // caller just tries again.
    if (ready == 0) return {};
    if (ready < 0) return errno == EINTR ? RedisResult{} : RedisResult{std::nullopt, "redis: poll failed"};
    // Data is ready but may be only part of a reply; the connection's time-out bounds the wait for
    // the rest.
    return TakeReply();
}

}  // namespace services
