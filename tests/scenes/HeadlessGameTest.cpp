// The Game scene driven through vantaro-headless, line by line, as a QA script would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the console on a fresh data folder with a fixed seed and clock; one answer per command.
std::vector<json> RunConsole(const std::vector<std::string>& commands) {
    // mkdtemp replaces the six X characters in place, so the path has to be a writable string.
    // When it fails the answer list is empty, and the size check each test makes first reports it.
    std::string dir = (fs::temp_directory_path() / "vantaro-headless-XXXXXX").string();
    if (!mkdtemp(dir.data())) return {};
    fs::path script = fs::path(dir) / "commands.txt";
    {
        // The inner scope closes the stream, which flushes the script to disk before the shell
        // opens it as the console's input.
        std::ofstream out(script);
        for (auto& c : commands) out << c << "\n";
        // The console answers quit as well, so callers expect one answer more than the commands
        // they passed.
        out << "quit\n";
    }
    std::string cmd = std::string(VANTARO_HEADLESS_EXE) + " --fast-kdf --seed 7 --now 2026-12-23T12:00:00Z --lang EN" +
                      " --scene Game --data '" + dir + "/data' < '" + script.string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<json> answers;
    if (!p) return answers;
    std::string out;
    // The output is read to its end before pclose, which waits for the console to exit. Only then
    // is the folder removed, so the console never loses its data while running.
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    fs::remove_all(dir);
    size_t start = 0;
    // Splits the output at newlines, and a last line without one still counts. For "a\nb\n" the
    // start moves 0, 2, 4 and the loop ends at the size of 4, so the final newline adds no empty
    // answer.
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        // With exceptions off, a line that is not JSON becomes a discarded value instead of a
        // throw. It still takes its place in the list, so later answers keep their index.
        answers.push_back(json::parse(out.substr(start, end - start), nullptr, false));
        start = end + 1;
    }
    return answers;
}

// Seven commands, so the first one a test appends has index 7. The ticks between the clicks give
// the windows time to change before the next click.
const std::vector<std::string> kIntoAClassicGame = {
    "tick 0.5", "click Canvas/Menu/Play",           "tick 0.5", "click Canvas/Menu/Modes/Classic",
    "tick 0.5", "click Canvas/Game/Tutorial/Close", "tick 0.5",
};

// Plays the same game twice in separate consoles: the first run only reads which answer is right,
// the second taps it and follows the game to question two.
TEST(HeadlessGameTest, AClassicGameIsPlayedByClicksAndTicks) {
    auto probe = kIntoAClassicGame;
    probe.push_back("get GameLogic.correctAnswer");
    auto first = RunConsole(probe);
    ASSERT_EQ(first.size(), probe.size() + 1);
    for (size_t i = 0; i < probe.size(); ++i)
        ASSERT_TRUE(first[i]["ok"].get<bool>()) << probe[i] << ": " << first[i].dump();
    // The probe is the last command before quit, so its answer is at probe.size() - 1, not at the
    // end of the list.
    int right = first[probe.size() - 1]["value"].get<int>();
    ASSERT_GE(right, 1);
    ASSERT_LE(right, 4);

    // The same seed and clock give the same game: tap the right answer this time.
    auto play = kIntoAClassicGame;
    // Answers count from 1 and the buttons from A, so 3 becomes 'A' + 2, which is C.
    const std::string letter(1, char('A' + right - 1));
    // The checks below find these commands by their offset from k: 0 is the counter, 2 the answer
    // click, 4 the second audio, 5 the ladder's triggers, 7 the prize, 8 the continue click and 10
    // the counter again. A command added in the middle shifts the offsets after it.
    for (auto& c : std::vector<std::string>{
             "text Canvas/Game/Status/Counter", "audio", "click Canvas/Game/Quest/Answer" + letter, "tick 2.7", "audio",
             "triggers Canvas/Ladder", "tick 1.7", "text Canvas/Ladder/MoneyRect/Prize", "click Canvas/Ladder/Continue",
             "tick 0.5", "text Canvas/Game/Status/Counter"})
        play.push_back(c);
    auto a = RunConsole(play);
    ASSERT_EQ(a.size(), play.size() + 1);
    size_t k = kIntoAClassicGame.size();
    EXPECT_EQ(a[k]["value"], "1 / 15");
    auto clips = [](const json& events) {
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(e["clip"].get<std::string>());
        return out;
    };
    // The clips are searched rather than compared as a whole, so other sounds in the same answer
    // do no harm.
    auto start = clips(a[k + 1]["value"]);
    EXPECT_NE(std::find(start.begin(), start.end(), "GameStart"), start.end());
    EXPECT_TRUE(a[k + 2]["ok"].get<bool>()) << a[k + 2].dump();
    auto verdict = clips(a[k + 4]["value"]);
    EXPECT_NE(std::find(verdict.begin(), verdict.end(), "chooseAnswer"), verdict.end());
    EXPECT_NE(std::find(verdict.begin(), verdict.end(), "RightAnswer"), verdict.end());
    EXPECT_NE(a[k + 5]["value"].dump().find("Show"), std::string::npos);
    // One right answer reaches the first rung, and the continue click then has to bring the
    // counter to the second question.
    EXPECT_EQ(a[k + 7]["value"], "$500");
    EXPECT_TRUE(a[k + 8]["ok"].get<bool>()) << a[k + 8].dump();
    EXPECT_EQ(a[k + 10]["value"], "2 / 15");
}

TEST(HeadlessGameTest, AGameStartedInTheFirstFramePlaysItsFirstQuestion) {
    // The bank loads in the first frame; the start is asked for before it.
    const std::vector<std::string> commands = {"call MainMenu ChooseGameMode classic", "tick 0.5",
                                               "get GameLogic.questStr", "text Canvas/Game/Status/Counter", "log"};
    // No tick comes before the call, so the start is asked for as early as a script can.
    auto a = RunConsole(commands);
    ASSERT_EQ(a.size(), commands.size() + 1);
    for (size_t i = 0; i < commands.size(); ++i)
        ASSERT_TRUE(a[i]["ok"].get<bool>()) << commands[i] << ": " << a[i].dump();
    // An empty question text would mean the game started without a question, even if the counter
    // looked right.
    EXPECT_NE(a[2]["value"], "");
    EXPECT_EQ(a[3]["value"], "1 / 15");
    for (auto& line : a[4]["value"]) {
        const std::string text = line["text"].get<std::string>();
        EXPECT_EQ(text.find("Game over"), std::string::npos) << text;
        EXPECT_EQ(text.find("no question"), std::string::npos) << text;
    }
}

TEST(HeadlessGameTest, TheDailyRewardToldToShowAsItClosesOpensAgain) {
    // A take closes the window and a check opens it again in the same frame.
    const std::vector<std::string> commands = {
        "call DailyRewardSingleton CheckReward", "tick 1",
        "state Canvas/Menu/DailyReward",         "call DailyRewardSingleton TakeReward",
        "call DailyRewardSingleton ShowReward",  "tick 1",
        "state Canvas/Menu/DailyReward"};
    auto a = RunConsole(commands);
    ASSERT_EQ(a.size(), commands.size() + 1);
    for (size_t i = 0; i < commands.size(); ++i)
        ASSERT_TRUE(a[i]["ok"].get<bool>()) << commands[i] << ": " << a[i].dump();
    // The first state proves that the window was open before the take. Without it, the second
    // check could not tell a reopened window from one that was never closed.
    EXPECT_EQ(a[2]["value"], "Stay");
    EXPECT_EQ(a[6]["value"], "Stay");
}

// Fields only code sets (packages, ad objects, a class's live instance) still read with "get".
TEST(HeadlessGameTest, FieldsNoSceneSetsReadThroughGet) {
    struct Read {
        const char* field;
        json value;  // null: an ad object, whose loaded state depends on the network's timing
    };
    // The order here fixes the answers' places: the tick is answer 0, so reads[i] is answered at i
    // + 1.
    const std::vector<Read> reads = {
        {"LoadAssetBundles.questionsBundle", {{"name", "dataen"}, {"loaded", true}}},
        {"LoadAssetBundles.soundsBundle", {{"name", "sounds"}, {"loaded", true}}},
        {"QuestionsHolder._instance", "Systems/QuestionsHolder"},
        {"Localisation._instance", "Systems/Localisation"},
        {"GameStats._instance", "Systems/GameStats"},
        {"ProducerSingleton._instance", "Systems/ProducerSingleton"},
        {"RateSingleton._instance", "Systems/RateSingleton"},
        {"LeaderboardsGP._instance", "Systems/LeaderboardsGP"},
        {"MainAnalytics._instance", "Systems/MainAnalytics"},
        {"OneSignalInit._instance", "Systems/OneSignalInit"},
        {"OneSignalInit.extraMessage", ""},
        {"AdsSingleton._instance", "Systems/AdsSingleton"},
        {"AdsSingleton.bannerView", {{"placed", true}}},
        {"AdsSingleton.interstitial", nullptr},
        {"AdsSingleton.rewardedVideo", nullptr},
    };
    std::vector<std::string> commands = {"tick 5"};
    for (auto& r : reads) commands.push_back(std::string("get ") + r.field);
    // Asked after all the reads, so its answer is at reads.size() + 1: with 15 reads that is 16,
    // and quit's is 17.
    commands.push_back("get Localisation.LangChange");
    auto a = RunConsole(commands);
    ASSERT_EQ(a.size(), commands.size() + 1);
    for (size_t i = 0; i < reads.size(); ++i) {
        const json& answer = a[i + 1];
        ASSERT_TRUE(answer["ok"].get<bool>()) << reads[i].field << ": " << answer.dump();
        // Here only the shape is checked: an object with a boolean "loaded", either value being
        // accepted.
        if (reads[i].value.is_null())
            EXPECT_TRUE(answer["value"].is_object() && answer["value"]["loaded"].is_boolean())
                << reads[i].field << ": " << answer.dump();
        else EXPECT_EQ(answer["value"], reads[i].value) << reads[i].field;
    }
    // Every text on screen listens for a language change.
    EXPECT_GT(a[reads.size() + 1]["value"]["listeners"].get<int>(), 10);
}

}  // namespace
