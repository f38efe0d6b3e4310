// The rooms hub against raw loopback sockets, in the same run: a message's round trip through
// the hub (A → hub → B → hub → A) against a raw echo between two processes; the hub's CPU per
// relayed message (one thread pinned to one core, 1,000 rooms, 10 messages a second per player)
// against the raw echo's at the same load; the p99 round trip with 10,000 connections held in
// 5,000 rooms against one room alone, and the memory each held connection costs. The hub and the
// echo run in child processes; every loop is bounded in count and time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "BenchSupport.h"
#include "HubRooms.h"
#include "server/CatalogueFile.h"
#include "server/HubClient.h"
#include "server/MemoryScoreStore.h"
#include "server/ServicesHost.h"

namespace {

using Clock = std::chrono::steady_clock;
using services::hub::FrameKind;

// ---- child processes ------------------------------------------------------------------------

struct Child {
    // Zero or less means there is no process, and Stop relies on it: kill with 0 or -1 would
    // signal a whole group of processes instead of one child.
    pid_t pid = -1;
    uint16_t port = 0;
    ~Child() { Stop(); }
    void Stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        // Waiting after the signal reaps the child, so no zombie is left and its port and core are
        // free before the next run starts.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Makes a second Stop do nothing, as when the destructor follows an explicit call.
        pid = -1;
    }
};

// Pins the calling thread only. Threads started later inherit the mask, so a child calls this
// before it starts the hub.
void PinToLastCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(int(std::thread::hardware_concurrency()) - 1, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

// A hub in a process of its own on `threads` threads; its port, or 0.
std::unique_ptr<Child> StartHub(int threads, bool pinned) {
    // The hub's port is known only inside the child, so the child sends it back through this pipe.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return nullptr;
    auto child = std::make_unique<Child>();
    child->pid = ::fork();
    // The child leaves this branch only through _exit or a signal, so it never returns into the
    // parent's code or runs the destructors of objects copied by the fork.
    if (child->pid == 0) {
        ::close(pipeFds[0]);
        if (pinned) PinToLastCore();
        std::vector<services::CatalogueEntry> boards, achievements;
        std::string error;
        services::ParseCatalogueText(services::BuiltInCatalogueText(), boards, achievements, error);
        services::ServicesOptions options;
        // Port 0 lets the kernel pick a free port, so several hubs can run side by side.
        options.listen = "127.0.0.1:0";
        options.threads = threads;
        bool inUse = false;
        auto host = services::ServicesHost::Start(
            options, std::make_shared<services::MemoryScoreStore>(boards, achievements), error, inUse);
        // Port 0 tells the parent that the hub did not start.
        const uint16_t port = host ? host->HubPort() : 0;
        if (::write(pipeFds[1], &port, sizeof port) != sizeof port) ::_exit(1);
        ::close(pipeFds[1]);
        ::pause();
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end by now, so if the child dies before writing, this
    // read gets end of file instead of blocking for good. Dropping the Child also stops and reaps
    // a process that reported port 0.
    if (child->pid < 0 || ::read(pipeFds[0], &child->port, sizeof child->port) != sizeof child->port ||
        child->port == 0)
        child.reset();
    ::close(pipeFds[0]);
    return child;
}

// A raw echo in a process of its own: one epoll thread writing back what each socket sends.
std::unique_ptr<Child> StartEcho(bool pinned) {
    // The listener is opened before the fork: the parent learns the port without a pipe, and
    // connections made before the child reaches its loop wait in the backlog.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The bind asks for port 0, so getsockname has to read back the port that the kernel chose.
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4096) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return nullptr;
    auto child = std::make_unique<Child>();
    child->port = ntohs(address.sin_port);
    child->pid = ::fork();
    // The child loops here until Child::Stop sends SIGTERM; it never reaches the code below.
    if (child->pid == 0) {
        if (pinned) PinToLastCore();
        const int ep = ::epoll_create1(0);
        epoll_event ev{EPOLLIN, {.fd = listener}};
        ::epoll_ctl(ep, EPOLL_CTL_ADD, listener, &ev);
        epoll_event events[256];
        char buffer[65536];
        while (true) {
            const int n = ::epoll_wait(ep, events, 256, -1);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == listener) {
                    // The epoll set is level-triggered, so one accept per event is enough:
                    // connections still queued are reported again by the next wait.
                    const int c = ::accept(listener, nullptr, nullptr);
                    if (c < 0) continue;
                    // Without this, small replies could be held back to be merged with later ones,
                    // and the baseline would measure that delay.
                    int one = 1;
                    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event cev{EPOLLIN, {.fd = c}};
                    ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
                    continue;
                }
                const ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
                // End of stream or an error. Closing the descriptor also takes it out of the epoll
                // set.
                if (r <= 0) {
                    ::close(fd);
                    continue;
                }
                if (::send(fd, buffer, size_t(r), MSG_NOSIGNAL) != r) ::close(fd);
            }
        }
    }
    ::close(listener);
    if (child->pid < 0) child.reset();
    return child;
}

// Returns a blocking socket that the caller must close, or -1.
int Connect(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// The CPU seconds a process has used (user and system).
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field of the stat line is the command name in parentheses, which may itself hold
    // spaces or parentheses, so counting fields starts after the last one.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    // The text now starts at field 3, so skipping 11 fields leaves user and system time, fields 14
    // and 15, next.
    for (int i = 0; i < 11; ++i) fields >> skip;  // state … cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    // The kernel counts in clock ticks: at 100 a second, 150 user and 50 system ticks give 2.0
    // seconds. The figures cover all threads of the process.
    return (user + system) / double(::sysconf(_SC_CLK_TCK));
}

// The resident memory of a process in KB.
double ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    return -1;
}

// ---- rooms of two ---------------------------------------------------------------------------

using bench::Echoer;
using bench::kMessage;
using bench::Room;

// `count` rooms of two signed-in players on the hub; fewer when something failed.
std::vector<Room> MakeRooms(uint16_t port, int count) {
    std::vector<Room> rooms;
    for (int i = 0; i < count; ++i) {
        Room r = bench::MakeRoom(port, port, 0);
        // A null `a` is how MakeRoom reports failure. Callers compare the size of the result with
        // the count they asked for.
        if (!r.a) break;
        rooms.push_back(std::move(r));
    }
    return rooms;
}

// One round trip A → hub → B → hub → A, in seconds; negative when it failed.
double HubRoundTrip(Room& room) {
    // Needs an Echoer running on the room's B; otherwise nothing comes back and the wait for the
    // relay runs out.
    const auto begin = Clock::now();
    if (!room.a->SendMessage(kMessage) || !room.a->NextRelay(2000)) return -1;
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

double RawRoundTrip(int fd) {
    // The same frame the hub's clients send under load, so both sides move equal bytes. The reply
    // is read over it, as only its length matters.
    std::vector<uint8_t> frame = services::hub::BuildFrame(FrameKind::Send, kMessage);
    const auto begin = Clock::now();
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size())) return -1;
    size_t got = 0;
    // TCP may deliver the echo in pieces. Stopping early would leave bytes behind that the next
    // round trip would take for its own reply.
    while (got < frame.size()) {
        const ssize_t r = ::recv(fd, frame.data() + got, frame.size() - got, 0);
        if (r <= 0) return -1;
        got += size_t(r);
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Globals because the benchmark functions are plain function pointers and cannot capture anything.
// main fills these before the runs and releases them afterwards.
std::unique_ptr<Child> hubChild, echoChild;
std::vector<Room> oneRoom;
int echoFd = -1;

void BM_HubRoundTrip(benchmark::State& state) {
    // Made and joined outside the timed loop, so starting the thread costs the figure nothing.
    Echoer echo(*oneRoom[0].b);
    for (auto _ : state)
        if (HubRoundTrip(oneRoom[0]) < 0) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("round trip failed");
            break;
        }
}

void BM_RawEchoRoundTrip(benchmark::State& state) {
    for (auto _ : state)
        if (RawRoundTrip(echoFd) < 0) {
            state.SkipWithError("round trip failed");
            break;
        }
}

// Takes a copy, so sorting leaves the caller's order alone. For {1.8, 2.4, 2.0} the middle index
// is 1 and the result 2.0; an even count gives the upper of the two middle values.
double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---- CPU per message at a steady load ---------------------------------------------------------

// Each of `fds` sends a frame every 100 ms (spread over 10 ms ticks) for `seconds`, reading
// what comes back; the CPU the process `pid` used per message sent.
double CpuPerMessage(pid_t pid, const std::vector<int>& fds, double seconds) {
    // The sockets are made non-blocking for the measurement, so that the draining loop below ends
    // when a socket is empty instead of hanging on it.
    const int ep = ::epoll_create1(0);
    for (int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        epoll_event ev{EPOLLIN, {.fd = fd}};
        ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    }
    const auto frame = services::hub::BuildFrame(FrameKind::Send, kMessage);
    const double cpuBefore = CpuSeconds(pid);
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::duration<double>(seconds);
    int64_t sent = 0;
    int tick = 0;
    char sink[65536];
    epoll_event events[512];
    // `next` moves by a fixed 10 ms rather than from the current time, so a late tick is followed
    // by shorter waits and the average load holds.
    for (auto next = begin; Clock::now() < end; next += std::chrono::milliseconds(10), ++tick) {
        // Each tick serves every tenth socket, starting one further on. With 2,000 sockets that is
        // 200 sends a tick and one per socket every 100 ms, about 40,000 messages in 2 seconds.
        for (size_t i = size_t(tick % 10); i < fds.size(); i += 10)
            if (::send(fds[i], frame.data(), frame.size(), MSG_NOSIGNAL) == ssize_t(frame.size())) ++sent;
        while (Clock::now() < next + std::chrono::milliseconds(10)) {
            // Waits at most 1 ms, so the end of the tick is noticed promptly even when nothing
            // arrives.
            const int n = ::epoll_wait(ep, events, 512, 1);
            for (int k = 0; k < n; ++k)
                while (::recv(events[k].data.fd, sink, sizeof sink, 0) > 0) {
                }
        }
    }
    // Let the last messages through before reading the CPU.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double cpu = CpuSeconds(pid) - cpuBefore;
    ::close(ep);
    // Back to blocking, as the callers handed them over; the hub's sockets still belong to the
    // rooms' clients.
    for (int fd : fds) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // For example, 0.2 CPU seconds over 40,000 messages is 5 microseconds each.
    return sent > 0 ? cpu / double(sent) : -1;
}

void HubCpuFigure() {
    constexpr int kRooms = 1000;
    constexpr double kSeconds = 2.0;
    std::vector<double> ratios;
    for (int run = 0; run < 3; ++run) {
        // Both children are pinned to the same core but loaded one after the other, so each is
        // measured while the other idles. Declared before the rooms, they are stopped only after
        // the clients are gone.
        auto hub = StartHub(1, true);
        auto echo = StartEcho(true);
        if (!hub || !echo) return;
        auto rooms = MakeRooms(hub->port, kRooms);
        if (int(rooms.size()) != kRooms) {
            std::fprintf(stderr, "hub cpu: only %zu rooms\n", rooms.size());
            return;
        }
        std::vector<int> hubFds, echoFds;
        for (auto& r : rooms) {
            hubFds.push_back(r.a->Fd());
            hubFds.push_back(r.b->Fd());
        }
        // As many sockets as the hub has players, so both processes face the same load.
        for (size_t i = 0; i < hubFds.size(); ++i) echoFds.push_back(Connect(echo->port));
        if (std::count(echoFds.begin(), echoFds.end(), -1) > 0) return;
        const double hubCpu = CpuPerMessage(hub->pid, hubFds, kSeconds);
        const double echoCpu = CpuPerMessage(echo->pid, echoFds, kSeconds);
        for (int fd : echoFds) ::close(fd);
        std::printf("hub cpu run %d: hub %.2f us, raw echo %.2f us per message\n", run, hubCpu * 1e6, echoCpu * 1e6);
        // CPU time comes in whole ticks and may read as zero; such a run gives no ratio, and then
        // no figure is printed.
        if (hubCpu > 0 && echoCpu > 0) ratios.push_back(hubCpu / echoCpu);
    }
    if (ratios.size() == 3) std::printf("figure hub cpu per message vs raw echo: %.2fx (goal <= 2x)\n", Median(ratios));
}

// ---- many held connections -------------------------------------------------------------------

// The p99 of `count` round trips in the room, in seconds.
double P99(Room& room, int count) {
    Echoer echo(*room.b);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const double t = HubRoundTrip(room);
        if (t < 0) return -1;
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    // For 2,000 samples this is index 1980, with 19 samples after it. The count must be at least
    // 1.
    return times[size_t(double(times.size()) * 0.99)];
}

void HeldConnectionsFigures() {
    constexpr int kRooms = 5000;
    constexpr int kSamples = 2000;
    std::vector<double> ratios, perConnection;
    for (int run = 0; run < 3; ++run) {
        auto alone = StartHub(2, false);
        auto crowded = StartHub(2, false);
        if (!alone || !crowded) return;
        auto aloneRoom = MakeRooms(alone->port, 1);
        const double before = ResidentKb(crowded->pid);
        // Taken before the first room is made, so the time check below covers the oldest held
        // connection.
        const auto setUp = Clock::now();
        auto rooms = MakeRooms(crowded->port, kRooms);
        if (int(rooms.size()) != kRooms || aloneRoom.size() != 1) {
            std::fprintf(stderr, "held connections: only %zu rooms\n", rooms.size());
            return;
        }
        const double after = ResidentKb(crowded->pid);
        // The crowded hub is sampled first, while its idle connections are still young.
        const double crowdedP99 = P99(rooms[kRooms / 2], kSamples);
        const double aloneP99 = P99(aloneRoom[0], kSamples);
        // The held connections spoke last at their set-up; the figure is void past the silence limit.
        if (Clock::now() - setUp > std::chrono::seconds(9)) {
            std::fprintf(stderr, "held connections: the run took too long to hold them\n");
            return;
        }
        std::printf("held run %d: p99 %.1f us at 10000 connections, %.1f us alone; %.2f KB per connection\n", run,
                    crowdedP99 * 1e6, aloneP99 * 1e6, (after - before) / (2.0 * kRooms));
        if (crowdedP99 > 0 && aloneP99 > 0) ratios.push_back(crowdedP99 / aloneP99);
        // Growth in resident memory over 10,000 connections: 80,000 KB more would be 8 KB each,
        // the rooms' own state included.
        perConnection.push_back((after - before) / (2.0 * kRooms));
    }
    if (ratios.size() == 3)
        std::printf("figure round trip at 10000 connections vs 1 room: %.2fx (goal <= 2x)\n", Median(ratios));
    if (perConnection.size() == 3)
        std::printf("figure memory per connection: %.1f KB (goal <= 16 KB)\n", Median(perConnection));
}

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    if (!bench::InitializeInterleaved(argc, argv)) return 1;
    ::signal(SIGPIPE, SIG_IGN);
    // 10,000 connections on this side, as many on the hub's.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // Raises the soft limit as far as the hard one allows, up to 30,000. This comes before any
        // fork because children inherit it.
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 30000);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // 10,000 held connections plus a margin for other descriptors. If the limit could not be read
    // it stays 0, and the held-connection figures are skipped.
    if (files.rlim_cur < 10100) std::fprintf(stderr, "hub bench: only %ju descriptors\n", uintmax_t(files.rlim_cur));

    hubChild = StartHub(1, false);
    echoChild = StartEcho(false);
    if (!hubChild || !echoChild) {
        std::fprintf(stderr, "hub bench: cannot start the hub or the echo\n");
        return 1;
    }
    oneRoom = MakeRooms(hubChild->port, 1);
    echoFd = Connect(echoChild->port);
    if (oneRoom.size() != 1 || echoFd < 0) {
        std::fprintf(stderr, "hub bench: cannot make a room or reach the echo\n");
        return 1;
    }
    // The names are the keys under which the keeper stores medians, so they must match those given
    // to PrintRatio below.
    bench::RegisterRepeated("BM_HubRoundTrip", BM_HubRoundTrip, benchmark::kMicrosecond);
    bench::RegisterRepeated("BM_RawEchoRoundTrip", BM_RawEchoRoundTrip, benchmark::kMicrosecond);
    bench::MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    // The clients close before their servers stop, and both children are gone before the CPU and
    // memory figures start their own.
    oneRoom.clear();
    ::close(echoFd);
    hubChild.reset();
    echoChild.reset();

    HubCpuFigure();
    if (files.rlim_cur >= 10100) HeldConnectionsFigures();
    std::fflush(stdout);
    bench::PrintRatio(keeper, "match round trip vs raw echo", "BM_HubRoundTrip", "BM_RawEchoRoundTrip", "2.5x");
    return 0;
}
