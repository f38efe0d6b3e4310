/*
 * Runs the hub's TCP connection on a worker thread and hands its events to the main thread through
 * a locked queue. The public methods post their work to the io_context, so a Link is only touched
 * by handlers on the worker and needs no lock. Open makes a fresh Link, which resolves, connects,
 * then keeps one read pending and sends its queued writes one at a time. Bytes pass through
 * hubwire::Reader, and whole frames join the queue that Take empties. A failure on a Link goes
 * through Shut, which queues its Closed with the reason.
 */
#define ASIO_STANDALONE
#include "platform/gameservices/HubConnection.h"

#include <asio.hpp>

#include <charconv>
#include <deque>
#include <mutex>
#include <thread>

namespace {
constexpr auto kHeartbeatEvery = std::chrono::seconds(2);
// The hub answers every heartbeat: this long without a byte from it and it is gone, even when
// the operating system has not noticed (a machine off the network keeps its socket open).
constexpr auto kSilenceLimit = std::chrono::seconds(10);
}  // namespace

// One attempt at a connection, owned by the worker's handlers through shared pointers.
struct Link : std::enable_shared_from_this<Link> {
    using Post = std::function<void(HubConnection::Inbound)>;

    Link(asio::io_context& io, uint64_t number, Post post)
        : socket(io), resolver(io), timer(io), heartbeat(io), number(number), post(std::move(post)) {}

    asio::ip::tcp::socket socket;
    asio::ip::tcp::resolver resolver;
    asio::steady_timer timer;
    asio::steady_timer heartbeat;
    // Stamped on each queued event, so the main thread can tell a replaced link's late events from
    // those of the current one.
    uint64_t number;
    Post post;
    bool open = false;
    // Final: a closed link is never reopened, and Open makes a new one instead.
    bool closed = false;
    bool beating = false;
    std::chrono::steady_clock::time_point lastHeard;
    // The front entry is the one being sent and stays here until its write completes, because asio
    // reads from its memory meanwhile.
    std::deque<std::string> writes;
    std::array<uint8_t, 16384> buffer{};
    hubwire::Reader reader;

    void Start(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
        // Each handler holds a shared pointer, so the link outlives its pending operations even
        // after Open has put another in its place. This needs the link to be owned by a shared_ptr
        // already.
        auto self = shared_from_this();
        timer.expires_after(timeout);
        timer.async_wait([self](const asio::error_code& ec) {
            // One timer covers both resolving and connecting. `open` is checked as well as the
            // error because a timer that has already expired can have its handler queued before
            // the cancel reaches it.
            if (!ec && !self->open) self->Shut("no connection to the hub in time");
        });
        resolver.async_resolve(
            host, std::to_string(port),
            [self](const asio::error_code& ec, const asio::ip::tcp::resolver::results_type& results) {
                if (self->closed) return;
                if (ec) return self->Shut("cannot resolve the hub's address: " + ec.message());
                asio::async_connect(self->socket, results, [self](const asio::error_code& ec2, const auto&) {
                    if (self->closed) return;
                    if (ec2) return self->Shut("cannot connect: " + ec2.message());
                    self->Opened();
                });
            });
    }

    void Opened() {
        open = true;
        timer.cancel();
        asio::error_code ignored;
        socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        // Posted before the first read starts, so Opened comes ahead of any frame of this link in
        // the queue.
        post({HubConnection::Inbound::Type::Opened, number, {}, {}});
        Read();
        // Frames queued while the connection was being made have waited until now.
        if (!writes.empty()) WriteNext();
    }

    void Read() {
        auto self = shared_from_this();
        socket.async_read_some(asio::buffer(buffer), [self](const asio::error_code& ec, size_t n) {
            if (self->closed) return;
            if (ec) return self->Shut(ec == asio::error::eof ? "the hub closed the connection" : ec.message());
            // Any bytes count as a sign of life, even part of a frame.
            self->lastHeard = std::chrono::steady_clock::now();
            self->reader.Append(std::span<const uint8_t>(self->buffer.data(), n));
            // One read may hold several frames or only a piece of one. Whole frames ahead of a bad
            // one are still delivered before the link shuts.
            while (auto frame = self->reader.Next())
                self->post({HubConnection::Inbound::Type::Frame, self->number, std::move(*frame), {}});
            if (self->reader.failed()) return self->Shut("bad frame from the hub: " + self->reader.error());
            self->Read();
        });
    }

    void StartBeating() {
        if (beating || closed) return;
        beating = true;
        // The silence is measured from here at the earliest; without this, a link that had
        // received nothing would look silent at the first beat.
        lastHeard = std::chrono::steady_clock::now();
        Beat();
    }

    void Beat() {
        auto self = shared_from_this();
        heartbeat.expires_after(kHeartbeatEvery);
        heartbeat.async_wait([self](const asio::error_code& ec) {
            if (ec || self->closed) return;
            // Checked once per beat, so the link shuts at the first beat past the limit. With the
            // last byte at second 1 and beats at 2, 4 and so on, second 10 passes with 9 seconds
            // of silence and second 12 shuts it.
            if (std::chrono::steady_clock::now() - self->lastHeard > kSilenceLimit)
                return self->Shut("the hub fell silent");
            self->Queue(hubwire::Build(hubwire::Kind::Heartbeat, {}));
            self->Beat();
        });
    }

    void Queue(std::string bytes) {
        if (closed) return;
        writes.push_back(std::move(bytes));
        // A size of 1 means nothing was being sent, so this starts the chain; otherwise the write
        // in progress goes on to this entry when it finishes. Two writes at once could mix their
        // bytes on the socket.
        if (open && writes.size() == 1) WriteNext();
    }

    void WriteNext() {
        auto self = shared_from_this();
        asio::async_write(socket, asio::buffer(writes.front()), [self](const asio::error_code& ec, size_t) {
            if (self->closed) return;
            if (ec) return self->Shut("cannot write to the hub: " + ec.message());
            self->writes.pop_front();
            if (!self->writes.empty()) self->WriteNext();
        });
    }

    void Shut(const std::string& why) {
        if (closed) return;
        // Set before the cancels: the handlers they abort run later, see this flag and return, so
        // a link reports Closed at most once.
        closed = true;
        open = false;
        asio::error_code ignored;
        resolver.cancel();
        timer.cancel();
        heartbeat.cancel();
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        writes.clear();
        post({HubConnection::Inbound::Type::Closed, number, {}, why});
    }
};

struct HubConnection::Impl {
    asio::io_context io;
    // Keeps io.run() from returning while there is nothing to do, as before the first Open.
    asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
    std::thread worker;
    std::shared_ptr<Link> link;  // touched on the worker only
    uint64_t nextLink = 0;       // main thread

    std::mutex mutex;
    std::vector<Inbound> inbound;

    void Post(Inbound item) {
        std::lock_guard lock(mutex);
        inbound.push_back(std::move(item));
    }
};

HubConnection::HubConnection() : impl_(std::make_unique<Impl>()) {
    impl_->worker = std::thread([impl = impl_.get()] { impl->io.run(); });
}

HubConnection::~HubConnection() {
    asio::post(impl_->io, [impl = impl_.get()] {
        if (impl->link) impl->link->Shut("closed");
        impl->link.reset();
    });
    impl_->guard.reset();
    impl_->io.stop();
    // The thread and its handlers use Impl through a raw pointer, so it must have ended before
    // impl_ is destroyed.
    if (impl_->worker.joinable()) impl_->worker.join();
}

uint64_t HubConnection::Open(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
    uint64_t number = ++impl_->nextLink;
    asio::post(impl_->io, [impl = impl_.get(), host, port, timeout, number] {
        // The old link shuts first, so its Closed is queued ahead of anything from the new one.
        if (impl->link) impl->link->Shut("replaced");
        impl->link = std::make_shared<Link>(impl->io, number, [impl](Inbound item) { impl->Post(std::move(item)); });
        impl->link->Start(host, port, timeout);
    });
    return number;
}

bool HubConnection::Write(std::string frameBytes) {
    // Build returns an empty string for a body over the cap, so such a frame is refused here. A
    // nextLink of 0 means Open was never called.
    if (frameBytes.empty() || impl_->nextLink == 0) return false;
    asio::post(impl_->io, [impl = impl_.get(), bytes = std::move(frameBytes)]() mutable {
        if (impl->link) impl->link->Queue(std::move(bytes));
    });
    return true;
}

void HubConnection::StartHeartbeats() {
    asio::post(impl_->io, [impl = impl_.get()] {
        if (impl->link) impl->link->StartBeating();
    });
}

void HubConnection::Close() {
    asio::post(impl_->io, [impl = impl_.get()] {
        if (impl->link) impl->link->Shut("closed by the game");
    });
}

std::vector<HubConnection::Inbound> HubConnection::Take() {
    std::lock_guard lock(impl_->mutex);
    // Swaps the whole list out under the lock, so the worker is held up only briefly and the
    // caller goes through the events without it.
    return std::exchange(impl_->inbound, {});
}

bool SplitHostPort(const std::string& address, std::string& host, uint16_t& port) {
    // The last colon is the separator, as an IPv6 host has colons of its own: "[::1]:7000" gives
    // host "::1" and port 7000.
    size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size()) return false;
    host = address.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    unsigned value = 0;
    const char* first = address.data() + colon + 1;
    const char* last = address.data() + address.size();
    auto [end, ec] = std::from_chars(first, last, value);
    // The digits must run to the end of the text, so "80x" fails. By now `host` has been written,
    // so callers must go by the result and not by the outputs.
    if (ec != std::errc() || end != last || value == 0 || value > 65535) return false;
    port = uint16_t(value);
    return true;
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    asio::error_code ec;
    // Parses literal addresses only and looks no name up, so any name but "localhost" is false.
    auto address = asio::ip::make_address(host, ec);
    return !ec && address.is_loopback();
}
