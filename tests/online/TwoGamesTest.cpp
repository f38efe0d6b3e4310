// Two headless games, each with its own data folder, against one hub: a vantaro-services
// process, or the hub the first game starts in-process when nothing listens.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/ConsoleSession.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// vantaro-services on a free loopback port, stopped with the object.
class ServicesProcess {
public:
    explicit ServicesProcess(const std::string& dataDir) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {VANTARO_SERVICES_EXE, "--listen", "127.0.0.1:0", "--data", dataDir};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // It names its port on its first line: "listening on 127.0.0.1:PORT".
        std::string line;
        for (auto end = std::chrono::steady_clock::now() + 10s; pid_ > 0 && std::chrono::steady_clock::now() < end;) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(out[0], &c, 1) != 1) break;
            if (c == '\n') break;
            line += c;
        }
        close(out[0]);
        if (auto colon = line.rfind(':'); colon != std::string::npos) address_ = "127.0.0.1" + line.substr(colon);
    }
    ~ServicesProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// A port nothing listens on now: bound and let go.
std::string FreeLoopbackAddress() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return {};
    close(s);
    return "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

class TwoGames : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vantaro-two-games-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // An embedded hub keeps its data in the user's services folder: this test's own.
        const char* old = std::getenv("XDG_DATA_HOME");
        oldXdg = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_DATA_HOME", (dir / "user").c_str(), 1);
    }
    void TearDown() override {
        if (oldXdg) setenv("XDG_DATA_HOME", oldXdg->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        fs::remove_all(dir);
    }

    std::string Config(const std::string& name, const std::string& hub) {
        fs::path path = dir / (name + ".json");
        std::ofstream(path) << json{{"gameServicesBackend", "client"}, {"hubAddress", hub}, {"player.name", name}};
        return path.string();
    }

    // Ticks the game until its log has a line with `text`; the lines read are kept.
    static bool AwaitLog(ConsoleSession& game, const std::string& text, std::vector<std::string>& seen) {
        for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
            for (const auto& line : game.Value("log"))
                if (line.is_object()) seen.push_back(line.value("text", ""));
            if (std::find(seen.begin(), seen.end(), text) != seen.end()) return true;
            game.Ask("tick 0.05");
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    static bool AwaitActive(ConsoleSession& game, const std::string& target) {
        for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
            if (game.Ask("active " + target).value("value", false)) return true;
            game.Ask("tick 0.05");
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    fs::path dir;
    std::optional<std::string> oldXdg;
};

TEST_P(TwoGames, SignInAndShareOneSetOfBoards) {
    const bool ownHub = GetParam();
    std::optional<ServicesProcess> services;
    std::string hub;
    if (ownHub) {
        services.emplace((dir / "services").string());
        hub = services->address();
    } else {
        hub = FreeLoopbackAddress();
    }
    ASSERT_FALSE(hub.empty());

    ConsoleSession ada({"--config", Config("Ada", hub), "--fast-kdf"});
    ASSERT_TRUE(ada.started());
    std::vector<std::string> adaLog, boLog;
    ASSERT_TRUE(AwaitLog(ada, "Login Sucess", adaLog));
    bool embedded = std::find(adaLog.begin(), adaLog.end(),
                              "game services: started the hub in this process at " + hub) != adaLog.end();
    EXPECT_EQ(embedded, !ownHub) << "the first game starts a hub exactly when none listens";

    ConsoleSession bo({"--config", Config("Bo", hub), "--fast-kdf"});
    ASSERT_TRUE(bo.started());
    ASSERT_TRUE(AwaitLog(bo, "Login Sucess", boLog));
    EXPECT_EQ(std::count_if(boLog.begin(), boLog.end(),
                            [](const std::string& l) { return l.rfind("game services: started the hub", 0) == 0; }),
              0)
        << "the second game uses the hub that listens";

    ASSERT_TRUE(ada.Ok("call LeaderboardsGP OnAddScoreToLeaderBorad 4500"));
    ASSERT_TRUE(bo.Ok("call LeaderboardsGP OnAddScoreToLeaderBorad 1234567"));
    ASSERT_TRUE(AwaitLog(ada, "Update Score Success", adaLog));
    ASSERT_TRUE(AwaitLog(bo, "Update Score Success", boLog));

    // The screen of every board lists the boards; the first is the main board.
    ASSERT_TRUE(ada.Ok("call LeaderboardsGP OnShowLeaderBoard"));
    ASSERT_TRUE(AwaitActive(ada, "GameServicesScreen/Panel/Board4"));
    ASSERT_TRUE(ada.Ok("click GameServicesScreen/Panel/Board1"));
    ASSERT_TRUE(AwaitActive(ada, "GameServicesScreen/Panel/Row2"));
    EXPECT_EQ(ada.Value("text GameServicesScreen/Panel/Row1/Name"), "Bo");
    EXPECT_EQ(ada.Value("text GameServicesScreen/Panel/Row1/Score"), "1,234,567");
    EXPECT_EQ(ada.Value("text GameServicesScreen/Panel/Row2/Name"), "Ada");
    EXPECT_EQ(ada.Value("text GameServicesScreen/Panel/Own/Rank"), "2");
    EXPECT_EQ(ada.Value("text GameServicesScreen/Panel/Own/Score"), "4,500");
    EXPECT_FALSE(ada.Ask("active GameServicesScreen/Panel/Row3").value("value", false));
    ASSERT_TRUE(ada.Ok("click GameServicesScreen/Panel/Close"));
    ada.Ask("tick 0.05");
    EXPECT_FALSE(ada.Ask("active GameServicesScreen").value("value", false));
    ada.Ask("quit");
    bo.Ask("quit");
}

INSTANTIATE_TEST_SUITE_P(Hub, TwoGames, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OwnProcess" : "EmbeddedByTheFirstGame"; });
}  // namespace
