// vantaro-services as the game embeds it and as a program of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "server/HubClient.h"
#include "server/ServicesClock.h"
#include "server/ServicesHost.h"

namespace {

// mkdtemp replaces the X characters in the string itself, so pattern holds the real name
// afterwards. A failure gives an empty path, which callers must check before using it.
std::filesystem::path TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantaro-services-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// Two fresh players matched into one room, and a message from the first to the second.
void PlayOneMessage(uint16_t port) {
    HubClient a(port), b(port);
    ASSERT_TRUE(a.Register("A").value("ok", false));
    ASSERT_TRUE(b.Register("B").value("ok", false));
    // Both ask for the same variant and exactly one opponent, so they fit each other.
    for (HubClient* p : {&a, &b})
        ASSERT_TRUE(p->Request({{"op", "quickmatch"}, {"variant", 0}, {"minOpponents", 1}, {"maxOpponents", 1}})
                        .value("ok", false));
    // The message is sent only once b has been told of its room, so b is there to receive it.
    ASSERT_TRUE(b.NextEvent("roomconnected"));
    ASSERT_TRUE(a.SendMessage({'R', 1, 2, 3, 4}));
    auto relay = b.NextRelay();
    ASSERT_TRUE(relay);
    EXPECT_EQ(relay->sender, a.playerId);
    // The letter R is 52 in hex, followed by the four bytes.
    EXPECT_EQ(Hex(relay->message), "5201020304");
}

}  // namespace

TEST(ServicesClock, ReadsIsoUtcMoments) {
    struct Case {
        const char* text;
        std::optional<int64_t> seconds;
    };
    // Seconds and zone may be left out, so 06:59 gives 60 less than 07:00:00. A zero offset is
    // accepted, while a date alone, month 13, another offset and trailing text are refused.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2026-12-25T07:00:00Z", 1798182000},
        {"2026-12-25T06:59", 1798181940},
        {"2024-02-29T12:00:00+00:00", 1709208000},
        {"2026-12-25", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-12-25T07:00:00+02:00", std::nullopt},
        {"2026-12-25T07:00:00Zjunk", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(services::ParseIsoUtc(c.text), c.seconds) << c.text;
    const services::ServicesClock clock(1798181940);
    // The clock runs on from the moment it was given, so one second of slack is allowed between
    // the reads.
    EXPECT_GE(clock.NowUnixSeconds(), 1798181940);
    EXPECT_LE(clock.NowUnixSeconds(), 1798181941);
}

TEST(ServicesHost, StartsOnAFreePortAndAnotherStartSeesTheAddressInUse) {
    const auto dir = TempDir();
    ASSERT_FALSE(dir.empty());
    services::ServicesOptions options;
    options.listen = "127.0.0.1:0";
    options.dataDir = dir.string();
    std::string error;
    // Starts as true so that the check below proves a successful start clears it.
    bool inUse = true;
    auto host = services::ServicesHost::Start(options, error, inUse);
    ASSERT_TRUE(host) << error;
    EXPECT_FALSE(inUse);
    ASSERT_NE(host->HubPort(), 0);
    PlayOneMessage(host->HubPort());

    // The first host was given port 0, so the port it really got is needed to collide with it.
    options.listen = "127.0.0.1:" + std::to_string(host->HubPort());
    auto second = services::ServicesHost::Start(options, error, inUse);
    EXPECT_FALSE(second);
    EXPECT_TRUE(inUse) << error;

    // An address that cannot be used fails too, but must clear the flag the collision left set.
    options.listen = "no port";
    EXPECT_FALSE(services::ServicesHost::Start(options, error, inUse));
    EXPECT_FALSE(inUse);
    host->Stop();
    // A second stop must do no harm.
    host->Stop();
    HubClient after(host->HubPort());
    EXPECT_FALSE(after.Connected());
    std::filesystem::remove_all(dir);
}

TEST(ServicesHost, PlayersAndBoardsOutliveARestartOnTheSameDataFolder) {
    const auto dir = TempDir();
    ASSERT_FALSE(dir.empty());
    services::ServicesOptions options;
    options.listen = "127.0.0.1:0";
    options.dataDir = dir.string();
    std::string error;
    bool inUse = false;
    std::string id;
    // Kept outside the block because the second client signs in with the first one's key instead
    // of registering again.
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    {
        // The client is destroyed before the host at the end of this block, and the host is gone
        // before the next one opens the same folder.
        auto host = services::ServicesHost::Start(options, error, inUse);
        ASSERT_TRUE(host) << error;
        HubClient first(host->HubPort());
        ASSERT_TRUE(first.Register("Keeper").value("ok", false));
        ASSERT_TRUE(
            first.Request({{"op", "reportscore"}, {"board", "CgkIvantaroLB003"}, {"score", 1234}}).value("ok", false));
        id = first.playerId;
        secret = first.secretKey;
    }
    auto host = services::ServicesHost::Start(options, error, inUse);
    ASSERT_TRUE(host) << error;
    HubClient again(host->HubPort());
    const auto signedIn = again.SignIn(id, secret);
    ASSERT_TRUE(signedIn.value("ok", false)) << signedIn;
    EXPECT_EQ(signedIn.value("name", ""), "Keeper");
    const auto row =
        again.Request({{"op", "playerscore"}, {"board", "CgkIvantaroLB003"}, {"playerId", id}, {"span", "alltime"}});
    EXPECT_EQ(row.value("score", 0), 1234) << row;
    // Released before the folder is removed, since the host was started on the data in it.
    host.reset();
    std::filesystem::remove_all(dir);
}

TEST(ServicesHost, TheProgramReportsItsPortAndStopsOnSigterm) {
    const auto dir = TempDir();
    ASSERT_FALSE(dir.empty());
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child sends its standard output into the pipe and becomes the program. If that fails,
    // _exit leaves at once with 127 and does not run the test program's own exit handlers.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(VANTARO_SERVICES_EXE, VANTARO_SERVICES_EXE, "--listen", "127.0.0.1:0", "--http", "127.0.0.1:0",
                "--data", dir.c_str(), "--threads", "3", "--now", "2026-12-25T06:59:00Z", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its write end, so a child that dies without printing gives end of file
    // instead of an endless wait.
    FILE* lines = ::fdopen(out[0], "r");
    ASSERT_TRUE(lines);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, lines) != nullptr;
    unsigned port = 0;
    const bool parsed = read && std::sscanf(line, "listening on 127.0.0.1:%u", &port) == 1;
    // A bad first line is only remembered here and asserted at the end, so the child is still
    // stopped and waited for and the folder removed.
    if (parsed) PlayOneMessage(uint16_t(port));
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::fclose(lines);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(parsed) << line;
    // A program that did not handle SIGTERM would count as killed by a signal, and WIFEXITED would
    // be false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
