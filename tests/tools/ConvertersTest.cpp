// The question converters through vantaro-tools' command line, and the scene components that
// share their code.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/ToolsProgram.h"
#include "platform/engine/Application.h"
#include "platform/engine/Json.h"
#include "platform/engine/Resources.h"
#include "support/TestWorld.h"
#include "tools/QuestionConverters.h"

namespace fs = std::filesystem;

namespace {

// What one command left behind: its exit code and the text of both streams, with -1 standing until
// the command has returned.
struct ToolRun {
    int code = -1;
    std::string out, err;
};

// Gives each test a folder of its own, named after the process and the test, so that parallel runs
// do not meet. Input goes in through Put, a command runs through Tools, and Read or ReadJson
// fetches what it wrote.
class Converters : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vantaro-tools-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so files left by an earlier run are cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Put(const std::string& name, const std::string& text) {
        // Binary mode keeps the line ends and the broken UTF-8 bytes of the tests exactly as
        // given.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    Json ReadJson(const std::string& name) const { return Json::parse(Read(name)); }

    // Calls the program's entry point inside this process, with string streams in place of the
    // console. The name put in front takes the place of argv[0].
    ToolRun Tools(std::vector<std::string> args) {
        args.insert(args.begin(), "vantaro-tools");
        std::vector<char*> argv;
        argv.reserve(args.size());
        // The pointers lead into args, which must not change from here until RunTools returns.
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        ToolRun r;
        r.code = RunTools(static_cast<int>(argv.size()), argv.data(), out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    fs::path dir;
};

// One question block of seven lines, the blank one included. The quotes around the question and
// the mix of \r\n and \n are there on purpose, since the import has to strip both.
std::string Block(const std::string& question, const std::string& right) {
    return "[question_x]\nquestion_text=\"" + question + "\"\r\nright_answer=" + right +
           "\r\nwrong_answer_0=W0\nwrong_answer_1=W1\nwrong_answer_2=W2\n\n";
}

// A database text of `n` questions of one difficulty, Answer1 right.
std::string Batch(int n, int difficulty, int firstId = 0) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"id", firstId + i},
                        {"Question", "Q" + std::to_string(i)},
                        {"Answer1", "R"},
                        {"Answer2", "W1"},
                        {"Answer3", "W2"},
                        {"Answer4", "W3"},
                        {"difficulty", difficulty},
                        {"correctAnswer", 1},
                        {"percent", "50"}});
    // Each question has the percent "50", so a test can tell whether a command kept, emptied or
    // replaced it.
    return Json{{"questions", list}}.dump();
}

// Keeps the order of the questions, so the tests can check the sequence of rungs and not just how
// many there are of each.
std::vector<int> Levels(const Json& db) {
    std::vector<int> levels;
    for (auto& q : db["questions"]) levels.push_back(q["difficulty"].get<int>());
    return levels;
}

}  // namespace

TEST_F(Converters, BlockImportSkipsAudioBlocksAlternatesTheTopRungsAndStripsKeysAndQuotes) {
    // The middle block's question contains song_name, which marks it as audio; the first question
    // also has quotes inside its text.
    std::string text = Block("Stolica \"Polski\"?", "Warszawa") +
                       "[question_a]\nquestion_text=song_name here\nright_answer=a\nwrong_answer_0=b\n"
                       "wrong_answer_1=c\nwrong_answer_2=d\n\n" +
                       Block("Rzeka?", "Wisła");
    ToolRun r = Tools({"import-blocks", Put("blocks.txt", text), "--start-id", "40", "--seed", "7", "--data", dir});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("AssetPath:" + (dir / "databasePL.json").string()), std::string::npos);
    Json db = ReadJson("databasePL.json");
    ASSERT_EQ(db["questions"].size(), 2u);
    // The skipped block uses up neither a rung nor an id: the two kept questions get 14 and 15,
    // and ids 40 and 41.
    EXPECT_EQ(Levels(db), (std::vector<int>{14, 15}));
    EXPECT_EQ(db["questions"][0]["id"], 40);
    EXPECT_EQ(db["questions"][1]["id"], 41);
    EXPECT_EQ(db["questions"][0]["Question"], "Stolica Polski?");
    // The answers are shuffled, so the test follows correctAnswer, which counts from 1, to the
    // field it names instead of expecting a fixed place.
    const Json& q = db["questions"][1];
    EXPECT_EQ(q[std::string("Answer") + std::to_string(q["correctAnswer"].get<int>())], "Wisła");
}

TEST_F(Converters, ABlockCutShortAtTheEndIsSkippedWithItsLine) {
    std::string text = Block("One?", "A") + "[question_b]\nquestion_text=Two?\nright_answer=B\n";
    ToolRun r = Tools({"import-blocks", Put("blocks.txt", text), "--seed", "1", "--data", dir});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("line 8: question block cut short"), std::string::npos) << r.err;
    // The cut block is only a warning: the command still ends with 0 and writes the sound
    // question.
    EXPECT_EQ(ReadJson("databasePL.json")["questions"].size(), 1u);
}

TEST_F(Converters, MergeSpreadsEachCoarseDifficultyOverItsRungsAndCyclesAtTheQuotas) {
    // One more than a full cycle for difficulty 1, whose rungs 1 to 5 take 15, 14, 13, 12 and 11
    // questions, 65 in all.
    ToolRun r = Tools({"merge", Put("batch.json", Batch(66, 1)), "--new-id", "500", "--seed", "3", "--data", dir});
    ASSERT_EQ(r.code, 0) << r.err;
    Json db = ReadJson("database.json");
    std::vector<int> levels = Levels(db);
    // Indexed by rung, 0 to 15, so slot 0 is there but is left out of the comparison.
    std::vector<int> counts(16, 0);
    for (int l : levels) ++counts[static_cast<size_t>(l)];
    // Rung 1 shows 16 because it has its quota of 15 and the 66th question as well.
    EXPECT_EQ(std::vector<int>(counts.begin() + 1, counts.begin() + 6), (std::vector<int>{16, 14, 13, 12, 11}));
    // Positions 14 and 15 are the last of rung 1's quota and the first of rung 2's, so the rungs
    // are filled one after another.
    EXPECT_EQ(levels[14], 1);
    EXPECT_EQ(levels[15], 2);
    EXPECT_EQ(levels[65], 1);  // the 66th starts the cycle again
    EXPECT_EQ(db["questions"][0]["id"], 500);
    EXPECT_NE(r.out.find("level 1: 16\nlevel 2: 14\n"), std::string::npos) << r.out;

    r = Tools({"merge", Put("hard.json", Batch(16, 3)), "--seed", "3", "--out", (dir / "hard-out.json").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // Difficulty 3 fills rungs 11 to 15 with 5, 4, 3, 2 and 1 questions; after those 15 the
    // sixteenth starts again at 11.
    EXPECT_EQ(Levels(ReadJson("hard-out.json")),
              (std::vector<int>{11, 11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 14, 14, 15, 11}));
}

TEST_F(Converters, MergeRenumbersTheOldDatabaseByPositionAndDropsItsPercents) {
    // The old ids are 100 to 102, so not one of them matches its position and all three count as
    // changed.
    Put("old.json", Batch(3, 5, 100));
    ToolRun r = Tools({"merge", Put("batch.json", Batch(2, 2)), "--old", (dir / "old.json").string(), "--new-id", "900",
                       "--seed", "1", "--name", "databaseXX", "--data", dir});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("existing ids changed: 3"), std::string::npos) << r.out;
    Json db = ReadJson("databaseXX.json");
    ASSERT_EQ(db["questions"].size(), 5u);
    // With an old database given, the ids are the positions 0 to 4, and the 900 of --new-id does
    // not show up.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(db["questions"][static_cast<size_t>(i)]["id"], i);
    EXPECT_EQ(db["questions"][0]["percent"], "");
    EXPECT_EQ(db["questions"][0]["correctAnswer"], 1);  // old questions keep their answers
    // Old questions keep their rung 5, while the two new ones of difficulty 2 start at that
    // difficulty's first rung, 6.
    EXPECT_EQ(Levels(db), (std::vector<int>{5, 5, 5, 6, 6}));
}

TEST_F(Converters, FeatureMergeUsesRowsOfThreeAndTwoAndPutsSixOnTheTopRung) {
    // Here each record sits under "properties" with lower-case keys, unlike the questions list of
    // the other inputs.
    Json features = {{"features", Json::array()}};
    for (int d : {6, 5, 5, 5, 1, 9})
        features["features"].push_back({{"properties",
                                         {{"question", "Q"},
                                          {"answer1", "R"},
                                          {"answer2", "a"},
                                          {"answer3", "b"},
                                          {"answer4", "c"},
                                          {"difficulty", d}}}});
    ToolRun r = Tools({"merge-features", Put("geo.json", features.dump()), "--seed", "2", "--data", dir});
    ASSERT_EQ(r.code, 0) << r.err;
    // The 6 goes to rung 15 and the three 5s share rung 13; a 1 stays on rung 1 and the 9, which
    // has no rungs, becomes 0.
    EXPECT_EQ(Levels(ReadJson("database.json")), (std::vector<int>{15, 13, 13, 13, 1, 0}));
}

TEST_F(Converters, RepairsRenumberFillPercentsAndDropSoundQuestions) {
    Json db = Json::parse(Batch(3, 9, 7));
    // The three questions cover a middle rung (9), no rung (0) and the top rung (15).
    db["questions"][1]["difficulty"] = 0;
    db["questions"][1]["percent"] = "keep";
    db["questions"][2]["difficulty"] = 15;
    Put("databaseEN.json", db.dump());
    ToolRun r = Tools({"add-percents", (dir / "databaseEN.json").string(), "--seed", "5", "--data", dir / "out"});
    ASSERT_EQ(r.code, 1);  // the output folder does not exist
    // The command does not make the folder itself, so the same call succeeds only after this line.
    fs::create_directories(dir / "out");
    r = Tools({"add-percents", (dir / "databaseEN.json").string(), "--seed", "5", "--data", dir / "out"});
    ASSERT_EQ(r.code, 0) << r.err;
    Json filled = ReadJson("out/databaseEN");  // the asset's name, no extension added
    int p9 = std::stoi(filled["questions"][0]["percent"].get<std::string>());
    // The percent is drawn from a range that depends on the difficulty, so the test checks bounds:
    // 30 to 48 for rung 9, and 1 to 3 for rung 15 below. Both replace the "50" from Batch.
    EXPECT_TRUE(p9 >= 30 && p9 < 49) << p9;
    // Difficulty 0 is passed over, so its text stays.
    EXPECT_EQ(filled["questions"][1]["percent"], "keep");
    int p15 = std::stoi(filled["questions"][2]["percent"].get<std::string>());
    EXPECT_TRUE(p15 >= 1 && p15 < 4) << p15;

    r = Tools({"renumber", (dir / "databaseEN.json").string(), "--lang", "EN", "--start-id", "20", "--data", dir});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("EN questions count now:3"), std::string::npos);
    // Ids count up from 20, so the third question gets 22. Without --out, the result lands in
    // --data under the language's name, here on top of the input.
    EXPECT_EQ(ReadJson("databaseEN.json")["questions"][2]["id"], 22);

    Json tr = Json::parse(Batch(4, 3));
    tr["questions"][0]["Question"] = "Duyduğunuz ses hangi hayvana ait?";
    tr["questions"][1]["Question"] = "Az önce duyduğunuz şarkı kimin?";
    // The capitalised word in mid-sentence is not a match, so this question stays, as does the
    // fourth with its plain "Q3".
    tr["questions"][2]["Question"] = "Bu Duyduğunuz değil mi?";
    Put("tr.json", tr.dump());
    r = Tools({"drop-audio-questions", (dir / "tr.json").string(), "--data", dir});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("removed questions: 2"), std::string::npos);
    Json kept = ReadJson("databaseTR.json");
    ASSERT_EQ(kept["questions"].size(), 2u);
    EXPECT_EQ(kept["questions"][0]["Question"], "Bu Duyduğunuz değil mi?");
}

TEST_F(Converters, BadInputIsReportedWithItsPlaceAndWritesNothing) {
    // An earlier result lies at the path each command would write, so a write before the input has
    // been checked would show.
    Put("databasePL.json", "the old output");
    // The expected text holds file, line and column. For utf8.json, 30 characters come before the
    // \xC3, which \x28 cannot continue, so the column is 31; in utf8.txt the \xFF follows the 14
    // characters of "question_text=" and stands in column 15.
    struct Case {
        const char* name;
        std::string text;
        std::string command;
        std::string expect;
    } cases[] = {
        {"broken.json", "{\"questions\": [\n  {\"id\": 1,\n", "merge", "broken.json:3:1:"},
        {"utf8.json", "{\"questions\": [{\"Question\": \"a\xC3\x28\"}]}", "merge", "utf8.json:1:31: invalid UTF-8"},
        {"utf8.txt", "[question_1]\nquestion_text=\xFF\n", "import-blocks", "utf8.txt:2:15: invalid UTF-8"},
        {"types.json", "{\"questions\": [{\"id\": \"seven\"}]}", "renumber", "types.json: question 1:"},
        {"deep.json", std::string(70, '[') + std::string(70, ']'), "drop-audio-questions", "deep.json:"},
    };
    for (const Case& c : cases) {
        // Each command is aimed at databasePL.json by its own options; import-blocks needs none,
        // as that is its default name.
        std::vector<std::string> args{c.command, Put(c.name, c.text), "--data", dir.string()};
        if (c.command == "renumber")
            args.insert(args.end(), {"--lang", "PL", "--out", (dir / "databasePL.json").string()});
        if (c.command == "drop-audio-questions") args.insert(args.end(), {"--out", (dir / "databasePL.json").string()});
        if (c.command == "merge") args.insert(args.end(), {"--name", "databasePL"});
        ToolRun r = Tools(args);
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.name << ": " << r.err;
        // AssetPath: is the line that announces a written file, so it must be missing after a
        // failure.
        EXPECT_EQ(r.out.find("AssetPath:"), std::string::npos) << c.name;
        EXPECT_EQ(Read("databasePL.json"), "the old output") << c.name;
    }
    ToolRun missing = Tools({"check", (dir / "absent.json").string()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("absent.json"), std::string::npos);
}

TEST_F(Converters, EveryCommandHasHelpAndAMisuseAnswersTwoWithTheUsage) {
    for (const char* cmd :
         {"import-blocks", "merge", "merge-features", "renumber", "add-percents", "drop-audio-questions", "check"}) {
        ToolRun r = Tools({cmd, "--help"});
        EXPECT_EQ(r.code, 0) << cmd;
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << cmd;
    }
    // No command, an unknown command, a missing input, an unknown option, and renumber with
    // nothing but a file. These end with 2, while bad input files end with 1.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{}, {"frobnicate"}, {"merge"}, {"check", "--nope", "x"}, {"renumber", "x.json"}}) {
        ToolRun r = Tools(bad);
        EXPECT_EQ(r.code, 2) << testing::PrintToString(bad);
        EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
    }
}

TEST_F(Converters, OneSeedGivesOneOutputByteForByteInTheDatabaseLayout) {
    std::string batch = Put("batch.json", Batch(40, 2));
    ASSERT_EQ(Tools({"merge", batch, "--seed", "99", "--out", (dir / "a.json").string()}).code, 0);
    ASSERT_EQ(Tools({"merge", batch, "--seed", "99", "--out", (dir / "b.json").string()}).code, 0);
    EXPECT_EQ(Read("a.json"), Read("b.json"));
    // Without --seed the command draws one and prints it first, so that a run can be repeated.
    ToolRun drawn = Tools({"merge", batch, "--out", (dir / "c.json").string()});
    ASSERT_EQ(drawn.code, 0);
    // rfind with position 0 matches only at the very start of the output.
    ASSERT_EQ(drawn.out.rfind("seed: ", 0), 0u) << drawn.out;
    // Cuts out what stands between "seed: ", six characters long, and the end of that line.
    std::string seed = drawn.out.substr(6, drawn.out.find('\n') - 6);
    ASSERT_EQ(Tools({"merge", batch, "--seed", seed, "--out", (dir / "d.json").string()}).code, 0);
    EXPECT_EQ(Read("c.json"), Read("d.json"));
    // Four-space indent, the record's key order, text as UTF-8 rather than escapes.
    QuestJson db;
    // The values go in the record's order: id, question, four answers, difficulty, correct answer,
    // percent.
    db.questions.push_back({3, "Ça va ?", "é", "b", "c", "d", 2, 1, "70"});
    EXPECT_EQ(QuestionTools::WriteDatabase(db),
              "{\n    \"questions\": [\n        {\n            \"id\": 3,\n            \"Question\": \"Ça va ?\",\n"
              "            \"Answer1\": \"é\",\n            \"Answer2\": \"b\",\n            \"Answer3\": \"c\",\n"
              "            \"Answer4\": \"d\",\n            \"difficulty\": 2,\n            \"correctAnswer\": 1,\n"
              "            \"percent\": \"70\"\n        }\n    ]\n}\n");
    // The same bytes as the JSON library writes, escapes included, for any list.
    for (QuestJson sample : {QuestJson{}, db}) {
        // Added to a copy of an empty list and of db, so lists of one and of two records are
        // covered. The text mixes quotes, a backslash, control characters and letters outside
        // ASCII, the places where a writer's escapes could differ from the library's.
        sample.questions.push_back({-7, "\"q\"\\ \t\n\r\b\f\x01\x1f\x7f ü 日本", "", "a", "b", "c", 0, 4, ""});
        Json j;
        to_json(j, sample);
        // The false keeps letters outside ASCII as UTF-8, and the line break at the end is
        // WriteDatabase's own addition.
        EXPECT_EQ(QuestionTools::WriteDatabase(sample), j.dump(4, ' ', false) + "\n");
    }
    const Json emptyList = {{"questions", Json::array()}};
    // An empty list is written as [] on one line, which a writer that breaks lines around records
    // could easily miss.
    EXPECT_EQ(QuestionTools::WriteDatabase(QuestJson{}), emptyList.dump(4) + "\n");
}

TEST(QuestionShuffle, TheRightAnswerNeverStaysFirstAndTheLastEqualTextWins) {
    // Indexed by correctAnswer, which runs from 1 to 4, so slot 0 stays unused.
    std::array<int, 5> seen{};
    for (uint64_t seed = 0; seed < 2000; ++seed) {
        Random random(seed);
        Quest q;
        QuestionTools::ShuffleInto(q, "R", "a", "b", "c", random);
        ++seen[static_cast<size_t>(q.correctAnswer)];
        const std::string* answers[] = {&q.Answer1, &q.Answer2, &q.Answer3, &q.Answer4};
        EXPECT_EQ(*answers[q.correctAnswer - 1], "R");
    }
    // With place 1 ruled out, 2000 seeds spread over three places give about 667 each, so 500
    // leaves room for chance. The seeds are fixed, so the counts repeat from run to run.
    EXPECT_EQ(seen[1], 0);
    EXPECT_GT(seen[2], 500);
    EXPECT_GT(seen[3], 500);
    EXPECT_GT(seen[4], 500);
    Random random(1);
    Quest q;
    // The right answer and the first wrong one are the same text, so the text alone cannot say
    // which place is right.
    QuestionTools::ShuffleInto(q, "same", "same", "x", "y", random);
    const std::string* answers[] = {&q.Answer1, &q.Answer2, &q.Answer3, &q.Answer4};
    int last = 0;
    for (int k = 0; k < 4; ++k)
        if (*answers[k] == "same") last = k + 1;
    EXPECT_EQ(q.correctAnswer, last);
}

TEST_F(Converters, TheComponentsReadTextResourcesAndLogTheirOutput) {
    TestWorld w;
    // These paths belong to the whole process, so they are remembered here and put back at the
    // end.
    const std::string data = Application::persistentDataPath(), streaming = Application::streamingAssetsPath();
    // The components save under the persistent data path, so the test folder takes its place.
    Application::Configure(dir.string(), streaming);
    // The scene names this text just "blocks"; the component adds the folders. The other two lie
    // directly under Databases.
    ASSERT_TRUE(Resources::PutText("Databases/Temp/blocks", Block("A?", "a") + Block("B?", "b")));
    ASSERT_TRUE(Resources::PutText("Databases/batch", Batch(3, 2)));
    ASSERT_TRUE(Resources::PutText("Databases/databaseTR", Batch(2, 4)));
    ASSERT_TRUE(w.Load("tools", Json::parse(R"({"objects": [
        {"name": "CSV", "components": [{"type": "ParseQuestionsCSV", "initialFileName": "blocks", "startId": 10}]},
        {"name": "Json", "components": [{"type": "ParseQuestionsJson", "newQuestionsDatabaseName": "batch",
                                          "newId": 300, "fileNameToSave": "merged"}]},
        {"name": "Fixer", "components": [{"type": "QuestionsFixer"}]},
        {"name": "Ids", "components": [{"type": "AddIds", "databaseName": "batch", "startId": 5}]}]})")));
    // A single frame is enough for all four components to run and finish their work.
    w.Frames(1);
    for (const char* name : {"databasePL.json", "merged.json", "databaseTR.json", "databasebatch.json"})
        EXPECT_TRUE(w.Logged("AssetPath:" + (dir / name).string(), LogLevel::Info)) << name;
    EXPECT_EQ(ReadJson("merged.json")["questions"][0]["id"], 300);
    // AddIds starts at 5, so the third question gets 7; its file name is "database" followed by
    // the database's name, "batch".
    EXPECT_EQ(ReadJson("databasebatch.json")["questions"][2]["id"], 7);
    EXPECT_TRUE(w.Logged("batch questions count now:3", LogLevel::Info));
    // Batch makes no audio questions, yet the fixer still saves databaseTR.json, as the loop above
    // has checked.
    EXPECT_TRUE(w.Logged("removed questions: 0", LogLevel::Info));
    Application::Configure(data, streaming);
}
