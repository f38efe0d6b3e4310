// The two programs as a user starts them: their command lines, the console's default scene,
// its first log, and the README's console examples run as written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Result {
    int code = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with `input` on its standard input; the arguments hold no single quote.
Result RunProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& input = "") {
    fs::path dir = fs::temp_directory_path() / ("vantaro-program-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "in.txt", std::ios::binary) << input;
    std::string cmd = "'" + exe + "'";
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " < '" + (dir / "in.txt").string() + "' > '" + (dir / "out.txt").string() + "' 2> '" +
           (dir / "err.txt").string() + "'";
    Result r;
    int status = std::system(cmd.c_str());
    if (status != -1 && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    r.out = Slurp(dir / "out.txt");
    r.err = Slurp(dir / "err.txt");
    fs::remove_all(dir);
    return r;
}

std::vector<Json> Answers(const std::string& out) {
    std::vector<Json> answers;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) answers.push_back(Json::parse(line, nullptr, false));
    return answers;
}

// The console with cheap key derivation, which changes no answer.
Result Console(const std::vector<std::string>& options, const std::string& script) {
    std::vector<std::string> args = {"--fast-kdf"};
    args.insert(args.end(), options.begin(), options.end());
    return RunProgram(VANTARO_HEADLESS_EXE, args, script);
}

bool HasText(const Json& log, const std::string& text) {
    for (auto& l : log)
        if (l.value("text", "") == text) return true;
    return false;
}

// ---- the README ------------------------------------------------------------------------

struct Example {
    int line = 0;  // of the command in README.md
    std::string command, answer;
};

// The README's console examples: fenced blocks marked `vantaro-headless`, each command line
// followed by its answer line. Each block runs in a console of its own.
std::vector<std::vector<Example>> ReadmeExamples() {
    std::ifstream in(VANTARO_SOURCE_DIR "/README.md");
    std::vector<std::vector<Example>> blocks;
    bool inside = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!inside) {
            if (line == "```vantaro-headless") {
                inside = true;
                blocks.emplace_back();
            }
            continue;
        }
        if (line == "```") {
            inside = false;
        } else if (!line.empty() && line[0] == '{') {
            EXPECT_FALSE(blocks.back().empty() || !blocks.back().back().answer.empty())
                << "README.md:" << number << ": an answer with no command before it";
            if (!blocks.back().empty()) blocks.back().back().answer = line;
        } else {
            blocks.back().push_back({number, line, ""});
        }
    }
    EXPECT_FALSE(inside) << "README.md: a console example is not closed";
    return blocks;
}

TEST(ConsoleProgram, TheReadmesConsoleExamplesAnswerAsShown) {
    auto blocks = ReadmeExamples();
    ASSERT_FALSE(blocks.empty()) << "README.md has no ```vantaro-headless example";
    for (auto& block : blocks) {
        std::string script;
        for (auto& e : block) {
            EXPECT_FALSE(e.answer.empty()) << "README.md:" << e.line << ": no answer shown for " << e.command;
            script += e.command + "\n";
        }
        Result r = Console({}, script);
        ASSERT_EQ(r.code, 0) << r.err;
        std::istringstream answers(r.out);
        for (auto& e : block) {
            std::string got;
            std::getline(answers, got);
            EXPECT_EQ(got, e.answer) << "README.md:" << e.line << ": " << e.command;
        }
    }
}

// ---- the console's start ---------------------------------------------------------------

TEST(ConsoleProgram, TheFirstLogHoldsTheGamesStart) {
    Result r = Console({"--seed", "7"}, "log\nlog\n");
    ASSERT_EQ(r.code, 0) << r.err;
    auto a = Answers(r.out);
    ASSERT_EQ(a.size(), 2u) << r.out;
    const Json& first = a[0]["value"];
    EXPECT_TRUE(HasText(first, "Loaded scene: Game")) << first.dump();
    EXPECT_TRUE(HasText(first, "LEVEL 1: 25")) << first.dump();  // the statistics' level table
    EXPECT_FALSE(HasText(a[1]["value"], "LEVEL 1: 25")) << "a log line is answered once";
}

// The game's scene unless --scene says otherwise: the edition's money format needs it, and
// "none" leaves the world empty (the invariant culture's sign).
TEST(ConsoleProgram, TheDefaultSceneIsTheGamesAndNoneLeavesTheWorldEmpty) {
    const std::string script = "call MoneyFormatter GetMoneyString 500\nfind GameLogic\n";
    auto game = Answers(Console({}, script).out);
    auto named = Answers(Console({"--scene", "Game"}, script).out);
    auto none = Answers(Console({"--scene", "none"}, script).out);
    ASSERT_EQ(game.size(), 2u);
    EXPECT_EQ(game[0]["value"], "$500");
    EXPECT_EQ(game[1]["value"], Json::array({"Systems/GameLogic"}));
    EXPECT_EQ(named, game);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0]["value"], "¤500");
    EXPECT_EQ(none[1]["value"], Json::array());
    EXPECT_EQ(Console({"--scene", "NoSuchScene"}, "").code, 1);
}

// The fakes' and fixtures' commands are added by the program at start-up, so none is lost to
// the linker.
TEST(ConsoleProgram, FakeAndFixtureHelpListEveryBindingOfTheBuild) {
    auto a = Answers(Console({"--scene", "none"}, "fake help\nfixture help\n").out);
    ASSERT_EQ(a.size(), 2u);
    for (const char* service : {"fake app ", "fake web ", "fake ads ", "fake gs ", "fake push "}) {
        bool listed = false;
        for (auto& line : a[0]["value"]) listed |= line.get<std::string>().rfind(service, 0) == 0;
        EXPECT_TRUE(listed) << service << " in " << a[0].dump();
    }
    ASSERT_EQ(a[1]["value"].size(), 2u) << a[1].dump();
    EXPECT_EQ(a[1]["value"][0].get<std::string>().rfind("fixture questions <file>", 0), 0u);
    EXPECT_EQ(a[1]["value"][1].get<std::string>().rfind("fixture resource <path> <file>", 0), 0u);
}

// ---- command lines ---------------------------------------------------------------------

TEST(ConsoleProgram, TheEditionIsChosenByEditionOrItsAliasLang) {
    for (const char* name : {"--edition", "--lang"}) {
        auto a = Answers(Console({name, "DE", "--scene", "none"}, "pref language\n").out);
        ASSERT_EQ(a.size(), 1u) << name;
        EXPECT_EQ(a[0]["value"]["value"], "DE") << name;
    }
}

TEST(ConsoleProgram, BothProgramsExplainTheirOptionsAndRefuseBadOnes) {
    const std::string headless = VANTARO_HEADLESS_EXE, game = VANTARO_GAME_EXE;
    struct Case {
        const std::string& exe;
        std::vector<std::string> args;
        int code;
        std::vector<std::string> said;  // on stdout for 0, on stderr otherwise
    };
    const Case cases[] = {
        {headless,
         {"--help"},
         0,
         {"--edition,--lang", "--data", "--config", "--seed", "--now", "--tz-offset", "--scene", "--render"}},
        {game,
         {"--help"},
         0,
         {"--edition", "--data", "--config", "--seed", "--verbose", "--window", "--fps", "--click"}},
        {headless, {"--version"}, 0, {"vantaro-headless " VANTARO_VERSION "\n"}},
        {game, {"--version"}, 0, {"vantaro " VANTARO_VERSION "\n"}},
        {headless, {"--bogus"}, 2, {"--bogus"}},
        {game, {"--bogus"}, 2, {"--bogus"}},
        {headless, {"--edition", "XX"}, 2, {"unknown edition"}},
        {headless, {"--lang", "../etc"}, 2, {"unknown edition"}},
        {game, {"--edition", "de"}, 2, {"unknown edition"}},
        {headless, {"--seed", "many"}, 2, {"--seed"}},
        {headless, {"--now", "yesterday"}, 2, {"ISO-8601"}},
        {headless, {"--tz-offset", "east"}, 2, {"--tz-offset"}},
        {headless, {"--scene"}, 2, {"--scene"}},
        {headless, {"--config", "/no/such/settings.json"}, 2, {"--config"}},
        {game, {"--window", "540"}, 2, {"WIDTHxHEIGHT"}},
        {game, {"--fps", "0"}, 2, {"--fps"}},
        {game, {"--click", "Canvas/Menu/Play"}, 2, {"PATH@SECONDS"}},
    };
    for (const Case& c : cases) {
        std::string line = c.exe.substr(c.exe.rfind('/') + 1);
        for (auto& a : c.args) line += " " + a;
        Result r = RunProgram(c.exe, c.args);
        EXPECT_EQ(r.code, c.code) << line << "\n" << r.out << r.err;
        const std::string& text = c.code == 0 ? r.out : r.err;
        for (auto& s : c.said)
            EXPECT_NE(text.find(s), std::string::npos) << line << " should say " << s << ":\n" << text;
    }
}

// ---- the window's terminal and log file ------------------------------------------------

// The window for a few frames on SDL's dummy drivers (sound: `audio`), with its data in `data`.
Result Window(const fs::path& data, const std::vector<std::string>& options, const std::string& audio = "dummy") {
    std::vector<std::string> args = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=" + audio};
    if (audio == "alsa") args.push_back("AUDIODEV=vantaro-no-such-device");
    args.insert(args.end(), {VANTARO_GAME_EXE, "--hidden", "--frames", "20", "--data", data.string()});
    args.insert(args.end(), options.begin(), options.end());
    return RunProgram("/usr/bin/env", args);
}

std::string SeedIn(const std::string& log) {
    auto at = log.find("[info] Random seed: ");
    if (at == std::string::npos) return "";
    at += std::string("[info] Random seed: ").size();
    return log.substr(at, log.find('\n', at) - at);
}

// The info log tells the right answers: the terminal carries it only with --verbose, and
// vantaro.log in the data folder keeps it all, the seed of the run included.
TEST(GameProgram, TheTerminalTakesWarningsTheLogFileEverythingAndEachStartHasItsOwnSeed) {
    fs::path data = fs::temp_directory_path() / ("vantaro-window-" + std::to_string(::getpid()));
    fs::remove_all(data);
    Result a = Window(data / "a", {}), b = Window(data / "b", {});
    EXPECT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.err.find("[info]"), std::string::npos) << a.err;
    std::string logA = Slurp(data / "a" / "vantaro.log"), logB = Slurp(data / "b" / "vantaro.log");
    EXPECT_NE(SeedIn(logA), "") << logA;
    EXPECT_NE(SeedIn(logA), SeedIn(logB)) << "two starts, two games";
    EXPECT_NE(logA.find("[info] "), logA.rfind("[info] ")) << "more than the seed: " << logA;

    for (const char* dir : {"c", "d"}) {
        Result r = Window(data / dir, {"--seed", "7", "--verbose"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("[info] Random seed: 7\n"), std::string::npos) << r.err;
        EXPECT_EQ(SeedIn(Slurp(data / dir / "vantaro.log")), "7");
    }

    // ALSA finding no device says nothing of its own; the game says once that it is silent.
    Result silent = Window(data / "e", {}, "alsa");
    EXPECT_EQ(silent.code, 0) << silent.err;
    EXPECT_EQ(silent.err.find("ALSA lib"), std::string::npos) << silent.err;
    auto said = silent.err.find("plays without sound");
    EXPECT_NE(said, std::string::npos) << silent.err;
    EXPECT_EQ(said, silent.err.rfind("plays without sound")) << silent.err;

    // A log file that cannot be kept is said once, and the game plays on.
    fs::create_directories(data / "f" / "vantaro.log");  // a folder where the file would be
    Result noLog = Window(data / "f", {});
    EXPECT_EQ(noLog.code, 0) << noLog.err;
    auto told = noLog.err.find("no log file");
    EXPECT_NE(told, std::string::npos) << noLog.err;
    EXPECT_EQ(told, noLog.err.rfind("no log file")) << noLog.err;
    fs::remove_all(data);
}

// The options the tests and scripts pass keep working; a repeated one takes its last value.
TEST(ConsoleProgram, TheConsolesOptionsSetTheClockAndTheDataFolder) {
    fs::path data = fs::temp_directory_path() / ("vantaro-options-" + std::to_string(::getpid()));
    fs::remove_all(data);
    Result r = Console({"--seed", "7", "--now", "2026-12-23T12:00:00Z", "--now", "2027-01-04T12:00:00Z", "--tz-offset",
                        "-90", "--lang", "EN", "--data", data.string(), "--scene", "none"},
                       "call MainMenu GetDayString\n");
    EXPECT_EQ(r.code, 0) << r.err;
    auto a = Answers(r.out);
    ASSERT_EQ(a.size(), 1u) << r.out;
    EXPECT_EQ(a[0]["value"], "01/04/2027");
    EXPECT_TRUE(fs::exists(data / "prefs.db")) << "the store is kept in --data";
    fs::remove_all(data);
}

}  // namespace
