// The question review scene, played by taps on its buttons.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Json.h"
#include "platform/engine/Resources.h"
#include "platform/engine/UI.h"
#include "support/TestWorld.h"
#include "tools/CheckQuestionsScene.h"

namespace fs = std::filesystem;

namespace {

// Plays the question review scene as a user would and checks its labels, its log and the file it
// saves. A test builds a question database as JSON text, opens the scene on it in a fresh world,
// taps buttons, and reads back what is shown or kept. Every tap runs one frame before returning,
// so the checks that follow see its effects. Saved files land in a directory made for the test,
// which stands in as the persistent data path until teardown. A test must open the scene first,
// because the other helpers work through the world that this creates.
std::string Database(const std::vector<int>& difficulties) {
    Json list = Json::array();
    for (size_t i = 0; i < difficulties.size(); ++i)
        list.push_back({{"id", 1000 + i},
                        {"Question", "Q" + std::to_string(i)},
                        {"Answer1", "a"},
                        {"Answer2", "b"},
                        {"Answer3", "c"},
                        {"Answer4", "d"},
                        {"difficulty", difficulties[i]},
                        {"correctAnswer", 2},
                        {"percent", "80"}});
    return Json{{"questions", list}}.dump();
}

class ReviewScene : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart, and the removal below clears
        // whatever an earlier run with the same name left.
        dir = fs::temp_directory_path() / ("vantaro-review-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Read before Configure replaces it, so that TearDown can put the old path back.
        data = Application::persistentDataPath();
        Application::Configure(dir.string(), EnginePaths::DefaultStreamingAssets());
    }
    void TearDown() override {
        // The world goes first, while its data path still points at a directory that exists.
        world.reset();
        Application::Configure(data, EnginePaths::DefaultStreamingAssets());
        fs::remove_all(dir);
    }

    // Opens the scene on `review` (and `base` when given) from question `start`.
    CheckQuestionsScene* Open(const std::string& review, const std::string* base = nullptr, int start = 0) {
        // Without this, the assignment below would construct the new world before destroying the
        // old one.
        world.reset();  // one world at a time
        world = std::make_unique<TestWorld>();
        EXPECT_TRUE((*world)->LoadScene("CheckQuestions"));
        EXPECT_TRUE(Resources::PutText("Databases/review", review));
        auto* scene = (*world)->Find("Review")->GetComponent<CheckQuestionsScene>();
        scene->databaseName = "review";
        scene->saveToName = "kept.json";
        if (base) {
            EXPECT_TRUE(Resources::PutText("Databases/base", *base));
            scene->baseToAddName = "base";
        }
        // The last of the scene's settings, which all have to be in place before the first frame;
        // the tests expect the starting question on screen right after it.
        scene->startQuestNo = start;
        world->Frames(1);
        return scene;
    }
    void Tap(const std::string& button) {
        std::string why;
        EXPECT_TRUE((*world)->events().ClickObject((*world)->Find("Canvas/" + button), &why)) << why;
        world->Frames(1);
    }
    std::string Shown(const std::string& name) { return (*world)->Find("Canvas/" + name)->GetComponent<Text>()->text; }
    // A file that is not there reads as an empty string, which is not valid JSON, so KeptQuestions
    // needs a save to have happened.
    std::string Kept() {
        std::ifstream in(dir / "kept.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> KeptQuestions() {
        std::vector<std::string> out;
        // Held in a named variable because the loop walks a reference into it, which a temporary
        // would not outlive.
        const Json kept = Json::parse(Kept());
        for (auto& q : kept["questions"]) out.push_back(q["Question"]);
        return out;
    }
    size_t LogIndex(const std::string& part) {
        for (size_t i = 0; i < world->logs.size(); ++i)
            if (world->logs[i].text.find(part) != std::string::npos) return i;
        return std::string::npos;
    }

    fs::path dir;
    std::string data;
    std::unique_ptr<TestWorld> world;
};

}  // namespace

TEST_F(ReviewScene, ShowsTheQuestionAsStoredAndSavesRightAfterTheLastIsPassed) {
    Open(Database({4, 9}));
    EXPECT_EQ(Shown("No"), "0/2");
    EXPECT_EQ(Shown("Question"), "Q0");
    EXPECT_EQ(Shown("AnswerA"), "A:a");
    EXPECT_EQ(Shown("AnswerD"), "D:d");
    EXPECT_EQ(Shown("Right"), "Right: 2");
    EXPECT_EQ(Shown("Diff"), "Diff:4");
    Tap("Skip");
    EXPECT_FALSE(fs::exists(dir / "kept.json"));
    Tap("Keep");
    const size_t end = LogIndex("That's all!!!"), saved = LogIndex("AssetPath:" + (dir / "kept.json").string());
    // npos is the largest size_t, so without these two checks a missing save message would still
    // pass the order test below.
    ASSERT_NE(end, std::string::npos);
    ASSERT_NE(saved, std::string::npos);
    EXPECT_LT(end, saved);
    EXPECT_EQ(KeptQuestions(), (std::vector<std::string>{"Q1"}));
    // Past the end nothing is shown and nothing more is kept.
    EXPECT_EQ(Shown("Question"), "");
    Tap("Keep");
    Tap("Skip");
    EXPECT_EQ(KeptQuestions(), (std::vector<std::string>{"Q1"}));
}

TEST_F(ReviewScene, TheSummaryCountsKeptQuestionsPerRungAndLeavesOthersOut) {
    Open(Database({1, 3, 16, 1, 2}));
    Tap("Keep");
    Tap("Keep");
    Tap("Keep");  // difficulty 16: kept, not counted
    Tap("Keep");
    // The kept difficulties are 1, 3, 16 and 1, giving two on rung 1 and one on rung 3. The fifth
    // question, of difficulty 2, is still undecided, so rung 2 stays at 0.
    EXPECT_EQ(Shown("Summary"),
              "1 - 2 || 2 - 0 || 3 - 1 || 4 - 0 || 5 - 0 || 6 - 0 || 7 - 0 || 8 - 0 || 9 - 0 || 10 - 0 || "
              "11 - 0 || 12 - 0 || 13 - 0 || 14 - 0 || 15 - 0 || ");
    Tap("Save");  // mid-way: what is kept so far
    EXPECT_EQ(KeptQuestions(), (std::vector<std::string>{"Q0", "Q1", "Q2", "Q3"}));
    Tap("Skip");  // the last: saved again, over the earlier file
    EXPECT_EQ(KeptQuestions(), (std::vector<std::string>{"Q0", "Q1", "Q2", "Q3"}));
    EXPECT_EQ(Json::parse(Kept())["questions"][2]["difficulty"], 16);
}

TEST_F(ReviewScene, AResumedReviewAppendsToTheBaseFromItsStartQuestion) {
    // Starting at 120 of 130 leaves ten questions, so one Keep never reaches the end and the file
    // can only come from the Save button.
    std::vector<int> many(130, 5);
    const std::string review = Database(many);
    const std::string empty = Database({});
    Open(review, &empty, 120);
    EXPECT_EQ(Shown("No"), "120/130");
    EXPECT_EQ(Shown("Question"), "Q120");
    Tap("Keep");
    Tap("Save");
    // Restarted at the same question with the output as its base: kept a second time.
    const std::string base = Kept();
    Open(review, &base, 120);
    Tap("Keep");
    Tap("Save");
    EXPECT_EQ(KeptQuestions(), (std::vector<std::string>{"Q120", "Q120"}));
}

TEST_F(ReviewScene, StartsOutsideTheDatabaseOrOnAnEmptyOneDoNotFail) {
    const std::string base = Database({7});
    // A negative start is treated as the first question, hence the 0 in the counter.
    Open(Database({1, 2}), &base, -5);
    EXPECT_EQ(Shown("No"), "0/2");

    // A start equal to the question count is already past the end: the scene finishes and saves
    // during the first frame, with no tap.
    Open(Database({1, 2}), &base, 2);
    EXPECT_NE(LogIndex("That's all!!!"), std::string::npos);
    EXPECT_EQ(Shown("No"), "2/2");
    EXPECT_EQ(KeptQuestions(), (std::vector<std::string>{"Q0"}));  // the base, written as it was

    Open(Database({}));
    EXPECT_NE(LogIndex("That's all!!!"), std::string::npos);
    Tap("Keep");
    // The previous opening left Q0 in this same file, so an empty list also shows that it was
    // written anew.
    EXPECT_TRUE(KeptQuestions().empty());
}
