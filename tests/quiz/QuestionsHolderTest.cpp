/*
 * Tests the question bank and the parser behind it. Most tests put a list of questions straight
 * into the bank and then draw from it by difficulty, by day or by id, while the show counts kept
 * in PlayerPrefs tell which question was counted. Other tests feed fixture texts through the
 * loader and compare the ids that stay and the lines that are logged. The QuestDatabase tests call
 * the parser alone, without a world. The questions returned are pointers into the bank's own list,
 * so they hold only until the list is next replaced.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/ConsoleBindings.h"
#include "platform/headless/ConsoleExtensions.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/questdb/QuestDatabase.h"
#include "quiz/QuestionsHolder.h"
#include "support/TestWorld.h"

namespace {

// The macro is a string literal joined to the path at compile time. The closing slash is needed
// because file names are appended as they are.
const std::string kFixtures = VANTARO_SOURCE_DIR "/tests/fixtures/questions/";

// Binary mode hands the parser the exact bytes of the file, which the byte order mark, the NUL and
// the line and column cases depend on. A file that cannot be opened yields an empty string.
std::string ReadFixture(const std::string& name) {
    std::ifstream f(kFixtures + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Builds a record that passes the loader's checks as long as the difficulty is within 1-15: the
// answers are four different non-empty texts and correctAnswer is in range. The round trip test
// relies on this when it parses such a record again.
Quest Q(int id, int difficulty) {
    Quest q;
    q.id = id;
    q.Question = "Q" + std::to_string(id);
    q.Answer1 = "a";
    q.Answer2 = "b";
    q.Answer3 = "c";
    q.Answer4 = "d";
    q.difficulty = difficulty;
    q.correctAnswer = 1;
    q.percent = "50";
    return q;
}

// PlayerPrefs key of a question's show count, so id 50 is counted under "quest50". The tests read
// it after a draw and also seed it before one.
std::string SeenKey(int id) { return "quest" + std::to_string(id); }

class QuestionsHolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* o = w.Make("Bank");
        bank = o->AddComponent<QuestionsHolder>();
        w.Wake(o);
    }
    // Sets the list without the loader, so a test can hold what a load would drop, such as two
    // questions with one id. Pointers obtained from the earlier list must not be used afterwards.
    void Use(std::vector<Quest> qs) { bank->questions.questions = std::move(qs); }
    // Ids in stored order, so a comparison covers the order as well as the content.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (auto& q : bank->questions.questions) ids.push_back(q.id);
        return ids;
    }

    TestWorld w;
    QuestionsHolder* bank = nullptr;
};

// ---- random draw ----------------------------------------------------------------------

TEST_F(QuestionsHolderTest, ALoneQuestionOfARungComesBackEveryTimeAndIsCountedEachTime) {
    Use({Q(1, 4), Q(50, 5), Q(2, 6)});
    for (int draw = 1; draw <= 3; ++draw) {
        Quest* q = bank->GetQuestionForDifficulty(5);
        ASSERT_NE(q, nullptr);
        // Comparing addresses shows that the draw returns the entry in the bank's list and not a
        // copy of it.
        EXPECT_EQ(q, &bank->questions.questions[1]);
        EXPECT_EQ(PlayerPrefs::GetInt(SeenKey(50)), draw);
    }
    // The rungs directly below and above were never drawn from, so they must have no count at all,
    // not even a stored zero.
    EXPECT_FALSE(PlayerPrefs::HasKey(SeenKey(1)));
    EXPECT_FALSE(PlayerPrefs::HasKey(SeenKey(2)));
}

TEST_F(QuestionsHolderTest, EveryQuestionOfARungComesOnceBeforeAnyComesTwice) {
    Use({Q(10, 2), Q(11, 3), Q(12, 2), Q(13, 2), Q(14, 1)});
    std::set<int> firstRound;
    // A set drops repeats, so three draws give three ids only if none came twice. No chance is
    // scripted here: the result must hold for whatever order the shuffle gives.
    for (int i = 0; i < 3; ++i) firstRound.insert(bank->GetQuestionForDifficulty(2)->id);
    EXPECT_EQ(firstRound, (std::set<int>{10, 12, 13}));

    // All three counts are 1 by now, so any of the three may come fourth. The one that does goes
    // to 2 and the others stay at 1.
    Quest* again = bank->GetQuestionForDifficulty(2);
    ASSERT_NE(again, nullptr);
    for (int id : {10, 12, 13}) EXPECT_EQ(PlayerPrefs::GetInt(SeenKey(id)), id == again->id ? 2 : 1) << id;
    EXPECT_FALSE(PlayerPrefs::HasKey(SeenKey(11)));
    EXPECT_FALSE(PlayerPrefs::HasKey(SeenKey(14)));
}

// Counts 3, 1, 1: the first count-1 question in the shuffled order wins the tie.
TEST_F(QuestionsHolderTest, TheLeastShownQuestionComesFirstAndTiesGoToTheEarlierInTheShuffle) {
    struct Case {
        // Read as swaps of places i and j, {1, 2, 2} turns 1 2 3 into 2 1 3 and then into 2 3 1.
        // Question 2 then stands before question 3 and wins, while {0, 2, 2} gives 1 3 2 and
        // question 3 wins.
        std::vector<double> shuffle;  // the j drawn at i = 0, 1, 2
        int expected;
    };
    for (const Case& c : {Case{{0, 1, 2}, 2}, Case{{2, 1, 2}, 3}, Case{{0, 2, 2}, 3}, Case{{1, 2, 2}, 2}}) {
        Use({Q(1, 8), Q(2, 8), Q(3, 8)});
        // Seeded anew for each case, because the draw of the case before raised one of these
        // counts to 2.
        PlayerPrefs::SetInt(SeenKey(1), 3);
        PlayerPrefs::SetInt(SeenKey(2), 1);
        PlayerPrefs::SetInt(SeenKey(3), 1);
        // Scripted before the draw, since the shuffle takes its numbers during it: one for each
        // question of the rung.
        for (double v : c.shuffle) Chance::game().Script(v);
        Quest* q = bank->GetQuestionForDifficulty(8);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->id, c.expected);
        EXPECT_EQ(PlayerPrefs::GetInt(SeenKey(c.expected)), 2);
        // Ids 2 and 3 add up to 5, so this is the tied question that lost: 5 - 2 = 3 and 5 - 3 =
        // 2.
        EXPECT_EQ(PlayerPrefs::GetInt(SeenKey(5 - c.expected)), 1);
        EXPECT_EQ(PlayerPrefs::GetInt(SeenKey(1)), 3);
    }
}

TEST_F(QuestionsHolderTest, ARungWithoutQuestionsGivesNoneAndSaysWhich) {
    Use({Q(1, 1), Q(2, 3)});
    // Rungs 1 and 3 do hold questions, so a null here also shows that the draw does not fall back
    // to a neighbour.
    EXPECT_EQ(bank->GetQuestionForDifficulty(2), nullptr);
    EXPECT_TRUE(w.Logged("difficulty 2", LogLevel::Error));
    EXPECT_EQ(bank->GetDailyQuestionForDifficulty(2, 5), nullptr);

    Use({});  // before the first load
    EXPECT_EQ(bank->GetQuestionForDifficulty(1), nullptr);
}

// ---- daily pick -------------------------------------------------------------------------

TEST_F(QuestionsHolderTest, TheDailyQuestionFollowsTheDayInDatabaseOrderAndCountsNothing) {
    std::vector<Quest> qs;
    for (int i = 0; i < 10; ++i) {
        qs.push_back(Q(100 + i, 4));
        qs.push_back(Q(200 + i, 5));  // other rungs in between must not shift the entries
    }
    Use(qs);
    // With ten entries the table fits day - 1 up to day 10 and day % 10 after it. Day 10 gives
    // entry 9, but day 11 gives entry 1 and not 0, and day 20 gives entry 0.
    const std::pair<int, int> dayToEntry[] = {{1, 0}, {10, 9}, {11, 1}, {20, 0}, {21, 1}, {365, 5}, {366, 6}};
    for (auto [day, entry] : dayToEntry) {
        Quest* q = bank->GetDailyQuestionForDifficulty(4, day);
        ASSERT_NE(q, nullptr) << day;
        EXPECT_EQ(q->id, 100 + entry) << "day " << day;
        EXPECT_EQ(bank->GetDailyQuestionForDifficulty(4, day), q) << "same day, same question";
    }
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(PlayerPrefs::HasKey(SeenKey(100 + i)));

    // Days count from 1, so zero and negative days have no question even though the rung is
    // filled.
    EXPECT_EQ(bank->GetDailyQuestionForDifficulty(4, 0), nullptr);
    EXPECT_EQ(bank->GetDailyQuestionForDifficulty(4, -3), nullptr);
}

// ---- by id and ownership ---------------------------------------------------------------

TEST_F(QuestionsHolderTest, AQuestionByIdIsTheFirstWithThatIdOrNone) {
    // Id 7 stands twice on purpose, which only a directly set list can hold. The lookup must stop
    // at index 0.
    Use({Q(7, 1), Q(8, 2), Q(7, 3)});
    EXPECT_EQ(bank->GetQuestById(7), &bank->questions.questions[0]);
    EXPECT_EQ(bank->GetQuestById(8), &bank->questions.questions[1]);
    EXPECT_EQ(bank->GetQuestById(9), nullptr);
}

TEST_F(QuestionsHolderTest, AnswersReorderedByTheRoundStayUntilTheNextLoad) {
    const std::string text = ReadFixture("full_ladder.json");
    ASSERT_TRUE(bank->LoadDatabaseText(text, "full_ladder"));
    // The file loads fifteen questions with no rung reported missing, which leaves one for each
    // rung. The later draws of rung 3 therefore reach the same question.
    Quest* q = bank->GetQuestionForDifficulty(3);
    ASSERT_NE(q, nullptr);
    // A copy, because q points into the list: the edits below would change it and the next load
    // replaces it.
    const Quest shipped = *q;
    std::swap(q->Answer1, q->Answer2);
    // Chosen only to differ from the loaded value: 1 becomes 2 and any other number becomes 1. The
    // last check can then tell a fresh record from the edited one.
    q->correctAnswer = shipped.correctAnswer == 1 ? 2 : 1;

    Quest* again = bank->GetQuestionForDifficulty(3);
    EXPECT_EQ(again->Answer2, shipped.Answer1);
    EXPECT_EQ(again->correctAnswer, q->correctAnswer);

    ASSERT_TRUE(bank->LoadDatabaseText(text, "full_ladder"));
    Quest* fresh = bank->GetQuestionForDifficulty(3);
    EXPECT_EQ(fresh->Answer1, shipped.Answer1);
    EXPECT_EQ(fresh->correctAnswer, shipped.correctAnswer);
}

// ---- loading and checks ----------------------------------------------------------------

TEST_F(QuestionsHolderTest, BadDatabasesAreHandledWithoutLosingTheGoodParts) {
    // An empty logs list is a demand too: the load must then write no warning and no error.
    struct Case {
        const char* file;
        bool replaces;                  // false: the previous database stays
        std::vector<int> keptIds;       // when it replaces
        std::vector<std::string> logs;  // parts of warning or error lines
    };
    std::vector<int> ladder;
    for (int i = 1; i <= 15; ++i) ladder.push_back(i);
    std::vector<int> noSeven;
    for (int i : ladder)
        if (i != 7) noSeven.push_back(i);
    // Questions in the messages are numbered by place from 1, so the first record after the
    // fifteen good ones is question 16. A record without a usable id is named by its place alone,
    // as in "question 18 left out".
    const Case cases[] = {
        {"full_ladder.json", true, ladder, {}},
        {"missing_rung.json", true, noSeven, {"no question of difficulty 7"}},
        {"duplicate_ids.json",
         true,
         ladder,
         {"question 16 (id 3) left out: id 3 is used by an earlier question", "question 17 (id 3) left out"}},
        {"wrong_types.json",
         true,
         ladder,
         {"question 16 (id 16) left out: \"difficulty\" is not an integer",
          "question 17 (id 17) left out: \"Answer2\" is not a string", "question 18 left out: \"id\" is not an integer",
          "question 19 (id 19) left out: \"percent\" is not a string",
          "question 20 (id 20) left out: \"Question\" is not a string", "question 21 left out: not an object"}},
        {"correct_answer_out_of_range.json",
         true,
         ladder,
         {"question 16 (id 16) left out: correctAnswer 0 is outside 1-4",
          "question 17 (id 17) left out: correctAnswer 5 is outside 1-4"}},
        {"bad_questions.json",
         true,
         ladder,
         {"(id 16) left out: difficulty 0 is outside 1-15", "(id 17) left out: difficulty 16 is outside 1-15",
          "(id 18) left out: an answer is empty", "(id 19) left out: two answers are the same"}},
        {"broken.json", false, {}, {"not loaded", "line 93"}},
        {"missing_comma.json", false, {}, {"not loaded", "line 47, column 5"}},
        {"invalid_extra_member.json", false, {}, {"not loaded, not JSON at line 176, column 31"}},
        {"byte_order_mark.json", true, ladder, {}},
        {"nul_after_object.json", false, {}, {"not loaded, not JSON at line 7, column 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Id 900 occurs in none of the expected results of a load, so finding it afterwards means
        // that the previous database stayed.
        Use({Q(900, 1)});
        // Lines of the case before would otherwise satisfy, or spoil, the log checks of this one.
        w.logs.clear();
        EXPECT_EQ(bank->LoadDatabaseText(ReadFixture(c.file), c.file), c.replaces);
        EXPECT_EQ(Ids(), c.replaces ? c.keptIds : std::vector<int>{900});
        for (auto& part : c.logs)
            EXPECT_TRUE(w.Logged(part, LogLevel::Warning) || w.Logged(part, LogLevel::Error)) << part;
        if (c.logs.empty()) {
            EXPECT_EQ(w.CountLogs(LogLevel::Warning) + w.CountLogs(LogLevel::Error), 0);
        }
    }
}

TEST_F(QuestionsHolderTest, TheFirstOfRepeatedIdsIsKept) {
    ASSERT_TRUE(bank->LoadDatabaseText(ReadFixture("duplicate_ids.json"), "duplicate_ids"));
    // Both records carry id 3, so only the text can tell which of them was kept.
    EXPECT_EQ(bank->GetQuestById(3)->Question, "Question 3?");
}

TEST(QuestDatabase, AbsentKeysKeepDefaultsAndUnknownKeysAreSkipped) {
    // The first record has neither id nor percent and must get 0 and an empty text. The second
    // spells its id key with an escape, which has to be decoded before keys are matched.
    std::string text = R"({"version": {"n": [1, {"deep": "x"}]}, "questions": [
        {"Answer1": "Oslo", "Answer2": "Bergen"
   ,
         "Answer3": "Tromsø", "Answer4": "Bod\u00f8", "note": [1, 2],
         "difficulty": 2, "correctAnswer": 1, "Question": "Capital \"of\" Norway?\\"},
        {"\u0069d": 77, "Question": "Escaped key", "Answer1": "1", "Answer2": "2", "Answer3": "3", "Answer4": "4",
         "difficulty": 3, "correctAnswer": 2, "percent": "9"}]})";
    QuestDatabaseResult r = QuestDatabase::Parse(text);
    ASSERT_TRUE(r.parsed) << r.error;
    ASSERT_EQ(r.questions.questions.size(), 2u) << (r.problems.empty() ? "" : r.problems[0]);
    const Quest& q = r.questions.questions[0];
    EXPECT_EQ(q.id, 0);
    EXPECT_EQ(q.percent, "");
    EXPECT_EQ(q.Question, "Capital \"of\" Norway?\\");
    EXPECT_EQ(q.Answer2, "Bergen");
    EXPECT_EQ(q.Answer4, "Bodø");
    EXPECT_EQ(q.difficulty, 2);
    EXPECT_EQ(r.questions.questions[1].id, 77);
    // Rungs 2 and 3 are filled, which leaves 13 of the 15 without a question.
    EXPECT_EQ(r.missingDifficulties.size(), 13u);
}

TEST(QuestDatabase, TextsThatHoldNoDatabaseAreRefused) {
    // The last text does have a questions array, but neither entry is an object. With no question
    // left it is refused like an empty array.
    for (const char* text : {"", "[]", "{\"questions\": {}}", "{\"questions\": []}", "{}",
                             "{\"questions\": []} trailing", "{\"questions\": [1, 2]}"}) {
        QuestDatabaseResult r = QuestDatabase::Parse(text);
        EXPECT_FALSE(r.parsed) << text;
        EXPECT_FALSE(r.error.empty()) << text;
        EXPECT_TRUE(r.questions.questions.empty()) << text;
    }
}

TEST(QuestDatabase, ARecordWritesAndReadsBackTheSameFieldsInOrder) {
    Quest q = Q(42, 9);
    q.correctAnswer = 3;
    Json j = q;
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    // The fields must come out in this order. Keys sorted by name would put Answer1 first.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "Question", "Answer1", "Answer2", "Answer3", "Answer4",
                                              "difficulty", "correctAnswer", "percent"}));
    QuestJson db{{q}};
    QuestDatabaseResult r = QuestDatabase::Parse(Json(db).dump(2));
    ASSERT_TRUE(r.parsed) << r.error;
    // Comparing the JSON forms covers all nine fields at once.
    EXPECT_EQ(Json(r.questions.questions.at(0)), j);
}

// ---- console fixture -------------------------------------------------------------------

TEST_F(QuestionsHolderTest, TheConsoleFixtureLoadsAFileThroughTheSameChecks) {
    AddConsoleBindings();
    const ConsoleHandler* fixture = ConsoleExtensions::Fixture("questions");
    ASSERT_NE(fixture, nullptr);
    ConsoleReply ok = (*fixture)({kFixtures + "duplicate_ids.json"});
    EXPECT_TRUE(ok.ok);
    // The value is the number of questions kept: the two records that repeat id 3 are not in it.
    EXPECT_EQ(ok.value, 15);

    ConsoleReply broken = (*fixture)({kFixtures + "broken.json"});
    EXPECT_FALSE(broken.ok);
    EXPECT_NE(broken.error.find("line 93"), std::string::npos) << broken.error;
    // Still the fifteen of the load before, as a refused file leaves the bank untouched.
    EXPECT_EQ(bank->questions.questions.size(), 15u);

    EXPECT_FALSE((*fixture)({kFixtures + "absent.json"}).ok);
}

}  // namespace
