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
#include <map>
#include <set>
#include <thread>

#include "support/ConsoleSession.h"
#include "support/RedisServer.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// vantaro-services on a free loopback port, stopped with the object.
class ServicesProcess {
public:
    explicit ServicesProcess(const std::string& dataDir, const std::string& redis = "") {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Both faces on ports of their own: tests run side by side.
        std::vector<std::string> args = {VANTARO_SERVICES_EXE, "--listen", "127.0.0.1:0", "--http",
                                         "127.0.0.1:0",        "--data",   dataDir};
        if (!redis.empty()) args.insert(args.end(), {"--redis", redis});
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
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

    // One round of the match loop: the clock moves, and a question open on this device is
    // answered right, once per rung. Returns the rung shown and records its question id.
    static void Step(ConsoleSession& game, std::map<int, int>& questionOfRung, std::set<int>& answered,
                     int lastRung = 15) {
        game.Ask("tick 0.25");
        int rung = game.Value("get GameLogic.questionNo").get<int>();
        int id = game.Value("get GameLogic.curQuestId").get<int>();
        if (!game.Value("get GameLogic.answerNow").get<bool>() || answered.count(rung) || rung > lastRung) return;
        questionOfRung[rung] = id;
        answered.insert(rung);
        game.Ask("call GameLogic ChooseAnswer " + std::to_string(game.Value("get GameLogic.correctAnswer").get<int>()));
    }

    // Once the last rung is won: the player closes the level-up window, if one came, and the
    // game books its total.
    static bool Finished(ConsoleSession& game, const std::set<int>& answered, bool& closed,
                         std::vector<std::string>& seen) {
        if (!answered.count(15) || game.Value("get GameLogic.curMoney") != 3000000) return false;
        if (!closed) closed = game.Ok("call GameStats ShowLevelAlertWindow false");
        return LogHas(game, "Update Score Success", seen);
    }

    static bool LogHas(ConsoleSession& game, const std::string& text, std::vector<std::string>& seen) {
        for (const auto& line : game.Value("log"))
            if (line.is_object()) seen.push_back(line.value("text", ""));
        return std::find(seen.begin(), seen.end(), text) != seen.end();
    }

    static std::string StatusText(ConsoleSession& game) {
        return game.Value("text " + game.Value("get MenuUI.MenuDebugText").get<std::string>()).get<std::string>();
    }

    static bool StartMatch(ConsoleSession& a, ConsoleSession& b) {
        if (!a.Ok("call LeaderboardsGP CreateQuickGame") || !b.Ok("call LeaderboardsGP CreateQuickGame")) return false;
        for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
            a.Ask("tick 0.05");
            b.Ask("tick 0.05");
            if (a.Value("get GameLogic.answerNow") == true && b.Value("get GameLogic.answerNow") == true) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // The main board's rows as the leaderboard screen shows them: "name score" from the top.
    static std::vector<std::string> MainBoard(ConsoleSession& game) {
        std::vector<std::string> rows;
        if (!game.Ok("call LeaderboardsGP OnShowLeaderBoard") ||
            !AwaitActive(game, "GameServicesScreen/Panel/Board1") ||
            !game.Ok("click GameServicesScreen/Panel/Board1") || !AwaitActive(game, "GameServicesScreen/Panel/Own"))
            return rows;
        for (int i = 1; game.Ask("active GameServicesScreen/Panel/Row" + std::to_string(i)).value("value", false);
             ++i) {
            std::string row = "GameServicesScreen/Panel/Row" + std::to_string(i);
            rows.push_back(game.Value("text " + row + "/Name").get<std::string>() + " " +
                           game.Value("text " + row + "/Score").get<std::string>());
        }
        game.Ask("click GameServicesScreen/Panel/Close");
        return rows;
    }

    // Ada on one hub, Bo on the other (the same for a single hub): a whole match answered right
    // on both, the same question on both at every rung, both totals on the board.
    void PlayWholeMatch(const std::string& adaHub, const std::string& boHub) {
        std::vector<std::string> adaLog, boLog;
        ConsoleSession ada({"--config", Config("Ada", adaHub), "--fast-kdf", "--seed", "1"});
        ASSERT_TRUE(AwaitLog(ada, "Login Sucess", adaLog));
        ConsoleSession bo({"--config", Config("Bo", boHub), "--fast-kdf", "--seed", "2"});
        ASSERT_TRUE(AwaitLog(bo, "Login Sucess", boLog));
        ASSERT_TRUE(StartMatch(ada, bo));

        std::map<int, int> adaQuestions, boQuestions;
        std::set<int> adaAnswered, boAnswered;
        bool adaDone = false, boDone = false, adaClosed = false, boClosed = false;
        for (auto end = std::chrono::steady_clock::now() + 120s;
             !(adaDone && boDone) && std::chrono::steady_clock::now() < end;) {
            Step(ada, adaQuestions, adaAnswered);
            Step(bo, boQuestions, boAnswered);
            adaDone = adaDone || Finished(ada, adaAnswered, adaClosed, adaLog);
            boDone = boDone || Finished(bo, boAnswered, boClosed, boLog);
        }
        ASSERT_TRUE(adaDone && boDone) << "answered " << adaAnswered.size() << " and " << boAnswered.size();
        ASSERT_EQ(adaQuestions.size(), 15u);
        EXPECT_EQ(adaQuestions, boQuestions) << "the master's pick is the question on both devices";
        std::set<int> distinct;
        for (const auto& [rung, id] : adaQuestions) distinct.insert(id);
        EXPECT_EQ(distinct.size(), 15u) << "no question twice in a match";
        EXPECT_EQ(ada.Value("get GameLogic.curMoney"), 3000000);
        EXPECT_EQ(bo.Value("get GameLogic.curMoney"), 3000000);
        auto rows = MainBoard(ada);
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (std::vector<std::string>{"Ada 3,000,000", "Bo 3,000,000"}));
    }

    fs::path dir;
    std::optional<std::string> oldXdg;
};

class TwoHubs : public TwoGames {};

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

namespace {
TEST_P(TwoGames, AWholeMatchShowsTheSameQuestionOnBothAtEveryRungAndBothTotalsReachTheBoard) {
    std::optional<ServicesProcess> services;
    std::string hub;
    if (GetParam()) {
        services.emplace((dir / "services").string());
        hub = services->address();
    } else {
        hub = FreeLoopbackAddress();
    }
    ASSERT_FALSE(hub.empty());
    PlayWholeMatch(hub, hub);
}

// Two services processes sharing one redis-server act as one: a player on each is paired with
// the other, the match is relayed across them and both totals reach the one board.
TEST_F(TwoHubs, AWholeMatchAcrossTwoHubsThroughOneRedis) {
    // A server of this test's own, so no other run's boards show on it.
    const char* shared = std::getenv("VANTARO_TEST_REDIS");
    const std::optional<std::string> keep = shared ? std::optional<std::string>(shared) : std::nullopt;
    unsetenv("VANTARO_TEST_REDIS");
    testsupport::RedisServer redis;
    const std::string started = redis.Start();
    if (keep) setenv("VANTARO_TEST_REDIS", keep->c_str(), 1);
    ASSERT_EQ(started, "");
    ServicesProcess first((dir / "services1").string(), redis.Address());
    ServicesProcess second((dir / "services2").string(), redis.Address());
    ASSERT_FALSE(first.address().empty());
    ASSERT_FALSE(second.address().empty());
    PlayWholeMatch(first.address(), second.address());
}

// The other game is killed mid-question: the survivor answers, is the last one in the room,
// plays on alone to the end and its total reaches the board.
class KilledOpponent : public TwoGames {};

TEST_P(KilledOpponent, TheSurvivorPlaysOnAloneToTheEndAndItsTotalReachesTheBoard) {
    const bool killMaster = GetParam();
    ServicesProcess services((dir / "services").string());
    ASSERT_FALSE(services.address().empty());
    std::vector<std::string> adaLog, boLog;
    ConsoleSession ada({"--config", Config("Ada", services.address()), "--fast-kdf", "--seed", "1"});
    ASSERT_TRUE(AwaitLog(ada, "Login Sucess", adaLog));
    auto bo = std::make_unique<ConsoleSession>(
        std::vector<std::string>{"--config", Config("Bo", services.address()), "--fast-kdf", "--seed", "2"});
    ASSERT_TRUE(AwaitLog(*bo, "Login Sucess", boLog));
    ASSERT_TRUE(StartMatch(ada, *bo));

    // Two rungs together, then the third question is up on both when one goes.
    std::map<int, int> adaQuestions, boQuestions;
    std::set<int> adaAnswered, boAnswered;
    for (auto end = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < end &&
         !(adaAnswered.count(2) && boAnswered.count(2) && ada.Value("get GameLogic.questionNo") == 3 &&
           ada.Value("get GameLogic.answerNow") == true);) {
        Step(ada, adaQuestions, adaAnswered, 2);
        Step(*bo, boQuestions, boAnswered, 2);
    }
    ASSERT_EQ(ada.Value("get GameLogic.questionNo"), 3);
    const bool adaIsMaster = ada.Value("get LeaderboardsGP.masterOfTheGame").get<bool>();
    const bool survivorIsAda = adaIsMaster != killMaster;
    ConsoleSession& survivor = survivorIsAda ? ada : *bo;
    pid_t victim = survivorIsAda ? bo->pid() : ada.pid();
    ASSERT_EQ(kill(victim, SIGKILL), 0);
    std::map<int, int>& questions = survivorIsAda ? adaQuestions : boQuestions;
    std::set<int>& answered = survivorIsAda ? adaAnswered : boAnswered;
    std::vector<std::string>& log = survivorIsAda ? adaLog : boLog;

    // The hub tells the survivor while its question is still open; then it answers, and is told
    // it is the last one left.
    ASSERT_TRUE(AwaitLog(survivor, "OnPeersDisconnected", log));
    EXPECT_TRUE(survivor.Value("get GameLogic.answerNow").get<bool>());
    bool alone = false, done = false, continued = false, closed = false;
    for (auto end = std::chrono::steady_clock::now() + 120s; !done && std::chrono::steady_clock::now() < end;) {
        Step(survivor, questions, answered);
        if (!continued && StatusText(survivor).find("Only one player left!") != std::string::npos) {
            alone = true;
            ASSERT_TRUE(survivor.Ok("call LeaderboardsGP ContinueAfterWin"));
            continued = true;
        }
        done = Finished(survivor, answered, closed, log);
    }
    EXPECT_TRUE(alone) << "the winner window's moment came";
    ASSERT_TRUE(done) << "answered " << answered.size();
    EXPECT_EQ(survivor.Value("get GameLogic.curMoney"), 3000000);
    auto rows = MainBoard(survivor);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], std::string(survivorIsAda ? "Ada" : "Bo") + " 3,000,000");
}

INSTANTIATE_TEST_SUITE_P(Fault, KilledOpponent, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "TheMaster" : "NotTheMaster"; });
}  // namespace
