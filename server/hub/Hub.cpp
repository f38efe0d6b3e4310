/*
 * Listens on one address, wraps each accepted socket in a Connection and keeps it in a map until
 * it is forgotten or the hub closes. Listen binds and starts the accept loop, and Accept re-arms
 * itself after each socket until the acceptor or the hub is closed. The map and the closed flag
 * share one mutex, because accepting, closing and forgetting may happen on different threads.
 * ShareThrough has to come before Listen.
 */
#include "server/hub/Hub.h"

#include <sodium.h>

#include <charconv>

#include "server/hub/Connection.h"

namespace services::hub {

namespace {

// Four random bytes become eight hex digits, and the buffer's ninth place holds the terminator.
// The tag prefixes this hub's tickets, whose counter starts at 1 in every hub.
std::string RandomTag() {
    uint8_t bytes[4];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

}  // namespace

bool SplitAddress(const std::string& address, std::string& host, uint16_t& port) {
    // The last colon splits host from port, so the colons of an IPv6 host stay in it: "[::1]:8080"
    // gives "::1" and 8080.
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon + 1 == address.size()) return false;
    host = address.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) return false;
    const char* first = address.data() + colon + 1;
    const char* last = address.data() + address.size();
    unsigned value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // The whole rest must be digits, so "80x" and 70000 are refused. Port 0 passes, and the system
    // then picks a free port at bind.
    if (ec != std::errc() || end != last || value > 65535) return false;
    port = uint16_t(value);
    return true;
}

Hub::Hub(asio::io_context& io, ScoreStore& store, const ServicesClock& clock, HubSettings settings)
    : io_(io), store_(store), clock_(clock), settings_(settings), acceptor_(io), tag_(RandomTag()), lobby_(tag_) {}

Hub::~Hub() {
    Close();
    // After the connections: their departures still reach the other hubs.
    if (shared_) shared_->Stop();
}

bool Hub::ShareThrough(SharedSettings settings, std::string& error) {
    auto shared = std::make_unique<SharedLobby>(std::move(settings), tag_);
    error = shared->Start();
    if (!error.empty()) return false;
    // Stored only after a successful start, so Shared() stays null when Start reports an error.
    shared_ = std::move(shared);
    return true;
}

bool Hub::Listen(const std::string& address, std::string& error, bool& addressInUse) {
    addressInUse = false;
    std::string host;
    uint16_t port = 0;
    if (!SplitAddress(address, host, port)) {
        error = "not HOST:PORT: " + address;
        return false;
    }
    asio::error_code ec;
    asio::ip::address ip = asio::ip::make_address(host, ec);
    if (ec) {
        asio::ip::tcp::resolver resolver(io_);
        auto found = resolver.resolve(host, std::to_string(port), ec);
        if (ec || found.empty()) {
            error = "cannot resolve " + host + ": " + ec.message();
            return false;
        }
        ip = found.begin()->endpoint().address();
    }
    const asio::ip::tcp::endpoint endpoint(ip, port);
    acceptor_.open(endpoint.protocol(), ec);
    // Each step runs only if the one before succeeded, so ec still holds the first failure below.
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        addressInUse = ec == asio::error::address_in_use;
        error = "cannot listen on " + address + ": " + ec.message();
        // Closing overwrites ec, so the flag and the message are taken from it first.
        acceptor_.close(ec);
        return false;
    }
    // Read back from the socket, since a requested port 0 differs from the one bound.
    port_ = acceptor_.local_endpoint(ec).port();
    if (ec) {
        error = "cannot read the bound port: " + ec.message();
        return false;
    }
    Accept();
    return true;
}

void Hub::Accept() {
    acceptor_.async_accept(asio::make_strand(io_), [this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
            asio::error_code ignored;
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            auto connection = std::make_shared<Connection>(*this, std::move(socket));
            {
                std::lock_guard lock(mutex_);
                // Close may have emptied the map while this socket was being accepted; adding it
                // now would leave it open. Returning drops the connection and ends the loop.
                if (closed_) return;
                connections_.emplace(connection.get(), connection);
            }
            connection->Start();
        }
        // Out of descriptors and the like: keep accepting, the next may succeed.
        Accept();
    });
}

void Hub::Close() {
    std::unordered_map<Connection*, std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        // The connections are moved out so that they are closed without the mutex, which Forget
        // also takes.
        open.swap(connections_);
    }
    asio::post(acceptor_.get_executor(), [this] {
        asio::error_code ignored;
        acceptor_.close(ignored);
    });
    for (auto& [raw, connection] : open) connection->Close();
}

size_t Hub::Connections() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

void Hub::Forget(Connection* connection) {
    std::lock_guard lock(mutex_);
    // Erasing a connection that Close has already moved out does nothing.
    connections_.erase(connection);
}

}  // namespace services::hub
