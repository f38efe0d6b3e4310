#pragma once
// One TCP connection to the hub, run by a worker thread of its own. The worker never calls
// game code: it queues what happened (opened, a frame, closed) and the main thread takes the
// queue once a frame, the way web answers come in. Heartbeats go out from the worker every
// two seconds once asked for (the hub takes nothing but control frames before sign-in), so a
// busy main thread never lets the connection fall silent.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gameservices/HubWire.h"

class HubConnection {
public:
    struct Inbound {
        enum class Type { Opened, Frame, Closed };
        Type type = Type::Closed;
        uint64_t link = 0;  // which Open this belongs to
        hubwire::Frame frame;
        std::string error;  // Closed: why
    };

    HubConnection();
    ~HubConnection();
    HubConnection(const HubConnection&) = delete;
    HubConnection& operator=(const HubConnection&) = delete;

    // Drops any open connection and connects anew; Opened or Closed follows with the
    // returned link number. A connection not made within `timeout` closes.
    uint64_t Open(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);
    // Queues the frame's bytes on the current link; false when none is open or being made.
    bool Write(std::string frameBytes);
    // From now on the current link beats every two seconds.
    void StartHeartbeats();
    // Closes the current link; its Closed still arrives.
    void Close();

    // What happened since the last call, oldest first.
    std::vector<Inbound> Take();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "host:port" split; false for a port outside 1 to 65535 or no host.
bool SplitHostPort(const std::string& address, std::string& host, uint16_t& port);
// True for an address that can only be this machine (127.x, ::1, localhost).
bool IsLoopbackHost(const std::string& host);
