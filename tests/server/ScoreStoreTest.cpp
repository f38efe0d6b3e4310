/*
 * Holds the SQLite and Redis score stores to one set of expectations. The fixture writes a small
 * catalogue, opens the back end named by the test parameter, and hands the tests a ScoreStore
 * pointer, so the test bodies do not know which one they run on. Times are passed in as Unix
 * seconds, which keeps the daily board independent of the real clock. A last test checks the
 * catalogue loader without a store.
 */
#include "server/scores/RedisScoreStore.h"
#include "server/scores/SqliteScoreStore.h"
#include "support/RedisServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace services;

namespace {

namespace fs = std::filesystem;

// timegm reads the fields as UTC whatever the local time zone is. A tm counts years from 1900 and
// months from 0, so December 2026 is stored as 126 and 11.
int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

// Lies within the board day that began at 07:00 on the same date.
const int64_t kNoon = Utc(2026, 12, 24, 12, 0, 0);

// 31 fill characters and the zero byte make the 32 bytes the store expects of a key. Appending the
// zero as a character keeps it in the string's length.
std::string Key(char fill) { return std::string(31, fill) + '\0'; }  // a zero byte must survive too

// A store of either back end over a small catalogue in a folder of its own.
class ScoreStoreTest : public ::testing::TestWithParam<std::string> {
protected:
    // The process id and the counter give each test its own folder. Removing it first clears what
    // an earlier process with the same id may have left behind.
    void SetUp() override {
        static int count = 0;
        dir =
            fs::temp_directory_path() / ("vantaro-scores-" + std::to_string(getpid()) + "-" + std::to_string(count++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        catalogue = (dir / "catalogue.json").string();
        // The temporary stream is closed at the end of this statement, so the catalogue is
        // completely written before Open reads it.
        std::ofstream(catalogue)
            << R"({"boards":[{"id":"classic","name":"Classic"},{"id":"quick","name":"Quick"}],)"
            << R"("achievements":[{"id":"first","name":"First win"},{"id":"tenth","name":"Ten wins"}]})";
        store = Open();
        ASSERT_NE(store, nullptr);
    }
    void TearDown() override {
        // The store goes first so that it no longer holds files in the folder being removed.
        store.reset();
        fs::remove_all(dir);
    }

    // Can be called again within a test and then opens the same data: the SQLite folder is fixed
    // in SetUp, and the Redis server and prefix are kept after the first call.
    std::unique_ptr<ScoreStore> Open() {
        if (GetParam() == "sqlite") {
            auto opened = SqliteScoreStore::Open((dir / "data").string(), catalogue);
            // EXPECT is used since ASSERT cannot return from a function with a result. The null
            // pointer tells the caller, which asserts on it.
            EXPECT_TRUE(opened.ok()) << opened.error;
            return opened.ok() ? std::move(*opened.value) : nullptr;
        }
        // Port 0 means the server has not been started yet, so only the first Redis open starts it
        // and picks a prefix.
        if (redis.Port() == 0) {
            const auto error = redis.Start();
            EXPECT_EQ(error, "");
            if (!error.empty()) return nullptr;
            prefix = testsupport::RedisServer::UniquePrefix();
        }
        auto opened = RedisScoreStore::Open(redis.Address(), catalogue, prefix);
        EXPECT_TRUE(opened.ok()) << opened.error;
        return opened.ok() ? std::move(*opened.value) : nullptr;
    }

    // n new players, sorted by id so a test knows how ties fall.
    std::vector<std::string> Players(int n) {
        std::vector<std::string> ids;
        for (int i = 0; i < n; ++i) {
            // Each player gets a different key: a, b, c and so on as the fill character.
            auto id = store->RegisterPlayer(Key(static_cast<char>('a' + i)), "player " + std::to_string(i));
            EXPECT_TRUE(id.ok()) << id.error;
            // A failed registration still adds an entry, so a test that indexes the list stays
            // within its bounds.
            ids.push_back(id.value.value_or(""));
        }
        // After sorting, ids[0] need not be the player registered as player 0.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The assertion leaves only this helper. The test that called it goes on, with the failure
    // recorded.
    void Report(const std::string& board, const std::string& player, int64_t score, int64_t now = kNoon) {
        auto r = store->ReportScore(board, player, score, now);
        ASSERT_TRUE(r.ok()) << r.error;
    }

    static std::vector<std::string> IdsOf(const std::vector<BoardRow>& rows) {
        std::vector<std::string> out;
        out.reserve(rows.size());
        for (const auto& r : rows) out.push_back(r.playerId);
        return out;
    }
    static std::vector<int64_t> RanksOf(const std::vector<BoardRow>& rows) {
        std::vector<int64_t> out;
        out.reserve(rows.size());
        for (const auto& r : rows) out.push_back(r.rank);
        return out;
    }

    fs::path dir;
    std::string catalogue;
    testsupport::RedisServer redis;
    std::string prefix;
    // Declared after redis, so it would be destroyed before the server even without TearDown.
    std::unique_ptr<ScoreStore> store;
};

TEST_P(ScoreStoreTest, PlayersKeepTheirKeyAndNameAndProfilesComeInTheOrderAsked) {
    auto ids = Players(2);
    ASSERT_TRUE(store->SetName(ids[1], "Bo").ok());
    auto key = store->PublicKey(ids[1]);
    ASSERT_TRUE(key.ok()) << key.error;
    EXPECT_EQ(key.value->size(), 32u);
    EXPECT_EQ(key.value->back(), '\0');

    // An unknown id in the middle still gets its place in the answer, with an empty name, so
    // results line up with the ids asked for. PublicKey and SetName fail for the same id.
    auto profiles = store->Profiles({ids[1], "p0000000000000000", ids[0]});
    ASSERT_TRUE(profiles.ok()) << profiles.error;
    ASSERT_EQ(profiles.value->size(), 3u);
    EXPECT_EQ((*profiles.value)[0].id, ids[1]);
    EXPECT_EQ((*profiles.value)[0].name, "Bo");
    EXPECT_EQ((*profiles.value)[1].id, "p0000000000000000");
    EXPECT_EQ((*profiles.value)[1].name, "");
    EXPECT_EQ((*profiles.value)[2].id, ids[0]);
    EXPECT_FALSE((*profiles.value)[2].name.empty());

    EXPECT_FALSE(store->PublicKey("p0000000000000000").ok());
    EXPECT_FALSE(store->SetName("p0000000000000000", "x").ok());
    EXPECT_FALSE(store->RegisterPlayer("short", "x").ok());
    // An id is one leading character and 16 lowercase hex digits. The search below starts at index
    // 1 to skip the leading one.
    EXPECT_EQ(ids[0].size(), 17u);
    EXPECT_EQ(ids[0].find_first_not_of("0123456789abcdef", 1), std::string::npos);
}

TEST_P(ScoreStoreTest, OnlyABetterScoreReplacesThePlayersBest) {
    auto p = Players(1)[0];
    // Each pair is a score and whether it became the best. The second 50 is false because an equal
    // score is not better, and 0 is accepted as a report without replacing 70.
    const std::pair<int64_t, bool> reports[] = {{50, true}, {30, false}, {50, false}, {70, true}, {0, false}};
    for (const auto& [score, best] : reports) {
        auto r = store->ReportScore("classic", p, score, kNoon);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(*r.value, best) << score;
    }
    auto row = store->PlayerRow("classic", Span::AllTime, p, kNoon);
    ASSERT_TRUE(row.ok()) << row.error;
    EXPECT_EQ(row.value->score, 70);
    EXPECT_EQ(row.value->rank, 1);
    // Boards are apart.
    auto other = store->PlayerRow("quick", Span::AllTime, p, kNoon);
    // A failed result with an empty error means the player has no row on the board. A real failure
    // carries text.
    EXPECT_FALSE(other.ok());
    EXPECT_EQ(other.error, "");
}

TEST_P(ScoreStoreTest, EqualScoresRankByPlayerId) {
    auto p = Players(4);
    // Within each tie the higher id reports first, so the expected order cannot come from the
    // order of the reports.
    Report("classic", p[3], 200);
    Report("classic", p[1], 100);
    Report("classic", p[2], 200);
    Report("classic", p[0], 100);
    auto top = store->Top("classic", Span::AllTime, 10, kNoon);
    ASSERT_TRUE(top.ok()) << top.error;
    EXPECT_EQ(IdsOf(*top.value), (std::vector<std::string>{p[2], p[3], p[0], p[1]}));
    // Tied players do not share a rank.
    EXPECT_EQ(RanksOf(*top.value), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ((*top.value)[0].score, 200);
    EXPECT_EQ((*top.value)[3].score, 100);
    // A single row must give the same rank as the list, ties included.
    for (const auto& expected : *top.value) {
        auto row = store->PlayerRow("classic", Span::AllTime, expected.playerId, kNoon);
        ASSERT_TRUE(row.ok()) << row.error;
        EXPECT_EQ(row.value->rank, expected.rank) << expected.playerId;
    }
    auto two = store->Top("classic", Span::AllTime, 2, kNoon);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(IdsOf(*two.value), (std::vector<std::string>{p[2], p[3]}));
}

TEST_P(ScoreStoreTest, CentredRowsHoldThePlayerInTheMiddleAndShiftAtTheEnds) {
    // Ten players, rank i held by p[i - 1].
    auto p = Players(10);
    // Scores fall by 10 per rank, from 1000 for rank 1 to 910 for rank 10, so a row's score can be
    // checked from its rank.
    for (int i = 0; i < 10; ++i) Report("classic", p[i], 1000 - i * 10);
    struct Case {
        int rank;
        int rows;
        std::vector<int64_t> ranks;
    };
    // The window starts (rows - 1) / 2 ranks above the player. Rank 6 with 5 rows starts at 4, and
    // with 4 rows at 5, which leaves the spare row below. Rank 9 with 5 rows would run from 7 to
    // 11, so it moves up to 6 to 10. Asking for 25 rows gives the whole board of ten.
    const Case cases[] = {
        {1, 5, {1, 2, 3, 4, 5}},
        {2, 5, {1, 2, 3, 4, 5}},
        {3, 5, {1, 2, 3, 4, 5}},
        {6, 5, {4, 5, 6, 7, 8}},
        {9, 5, {6, 7, 8, 9, 10}},
        {10, 5, {6, 7, 8, 9, 10}},
        {6, 4, {5, 6, 7, 8}},
        {6, 1, {6}},
        {5, 25, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        auto rows = store->Centred("classic", Span::AllTime, p[c.rank - 1], c.rows, kNoon);
        ASSERT_TRUE(rows.ok()) << rows.error;
        EXPECT_EQ(RanksOf(*rows.value), c.ranks) << "rank " << c.rank << ", " << c.rows << " rows";
        for (const auto& row : *rows.value) {
            EXPECT_EQ(row.playerId, p[row.rank - 1]);
            EXPECT_EQ(row.score, 1000 - (row.rank - 1) * 10);
        }
    }
}

TEST_P(ScoreStoreTest, CentredRowsForAPlayerWithoutAScoreAreTheTopRows) {
    // p[3] is registered but never reports a score.
    auto p = Players(4);
    for (int i = 0; i < 3; ++i) Report("classic", p[i], 100 - i);
    auto rows = store->Centred("classic", Span::AllTime, p[3], 5, kNoon);
    ASSERT_TRUE(rows.ok()) << rows.error;
    EXPECT_EQ(IdsOf(*rows.value), (std::vector<std::string>{p[0], p[1], p[2]}));
    EXPECT_EQ(RanksOf(*rows.value), (std::vector<int64_t>{1, 2, 3}));

    // A known board without scores is a success with no rows, not an error.
    auto empty = store->Centred("quick", Span::AllTime, p[0], 5, kNoon);
    ASSERT_TRUE(empty.ok()) << empty.error;
    EXPECT_TRUE(empty.value->empty());
}

TEST_P(ScoreStoreTest, TheDailyBoardHoldsTheScoresSinceTheLatestSevenOClockUtc) {
    auto p = Players(2);
    // These two moments are one second apart but fall on different board days.
    const int64_t before = Utc(2026, 12, 25, 6, 59, 59);
    const int64_t seven = Utc(2026, 12, 25, 7, 0, 0);
    Report("classic", p[0], 900, Utc(2026, 12, 24, 7, 0, 0));  // yesterday's day, from its first second
    // Lower than the 900 of the same board day, so p[0] keeps 900 for that day.
    Report("classic", p[0], 100, before);
    Report("classic", p[1], 500, seven);

    struct Case {
        int64_t at;
        std::vector<std::string> daily;
    };
    // All the reports are in before the first read, so the time passed to Top alone picks the day.
    // Reading at the last second before seven shows p[0] and not the 500 already stored for p[1].
    // The next day ends the same way, and from 07:00 on the 26th the board is empty.
    const Case cases[] = {
        {Utc(2026, 12, 24, 7, 0, 0), {p[0]}}, {before, {p[0]}}, {seven, {p[1]}}, {Utc(2026, 12, 26, 6, 59, 59), {p[1]}},
        {Utc(2026, 12, 26, 7, 0, 0), {}},
    };
    for (const auto& c : cases) {
        auto rows = store->Top("classic", Span::Daily, 5, c.at);
        ASSERT_TRUE(rows.ok()) << rows.error;
        EXPECT_EQ(IdsOf(*rows.value), c.daily) << c.at;
    }
    // The day's best, not the all-time one.
    auto yesterday = store->PlayerRow("classic", Span::Daily, p[0], before);
    ASSERT_TRUE(yesterday.ok()) << yesterday.error;
    EXPECT_EQ(yesterday.value->score, 900);
    // p[0] has dropped off by now, so p[1] stands alone.
    auto centred = store->Centred("classic", Span::Daily, p[1], 5, seven);
    ASSERT_TRUE(centred.ok()) << centred.error;
    EXPECT_EQ(IdsOf(*centred.value), (std::vector<std::string>{p[1]}));

    auto all = store->Top("classic", Span::AllTime, 5, seven);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(IdsOf(*all.value), (std::vector<std::string>{p[0], p[1]}));
    EXPECT_EQ((*all.value)[0].score, 900);
}

TEST_P(ScoreStoreTest, ProgressIsKeptAtItsHighestAndUnlocksAt100) {
    auto p = Players(1)[0];
    // The result tells whether the achievement is unlocked after the report, judged by the highest
    // progress kept. 99.5 is not enough, and 10 after 100 still gives true.
    const std::pair<double, bool> reports[] = {{30, false}, {20, false}, {99.5, false}, {100, true}, {10, true}};
    for (const auto& [progress, unlocked] : reports) {
        auto r = store->ReportProgress("tenth", p, progress);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(*r.value, unlocked) << progress;
    }
    ASSERT_TRUE(store->ReportProgress("first", p, 40).ok());
    // Lower than the 40 before it, so 40 stays.
    ASSERT_TRUE(store->ReportProgress("first", p, 12.25).ok());
    auto all = store->Achievements(p);
    ASSERT_TRUE(all.ok()) << all.error;
    ASSERT_EQ(all.value->size(), 2u);
    // tenth was reported before first, so the list does not follow the order of the reports.
    EXPECT_EQ((*all.value)[0].id, "first");
    EXPECT_EQ((*all.value)[0].name, "First win");
    EXPECT_DOUBLE_EQ((*all.value)[0].progress, 40);
    EXPECT_FALSE((*all.value)[0].unlocked);
    EXPECT_EQ((*all.value)[1].id, "tenth");
    EXPECT_DOUBLE_EQ((*all.value)[1].progress, 100);
    EXPECT_TRUE((*all.value)[1].unlocked);

    // An id nobody registered gets the full list at zero progress, whereas ReportProgress refuses
    // such an id.
    auto fresh = store->Achievements("p0000000000000000");
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(fresh.value->size(), 2u);
    EXPECT_DOUBLE_EQ((*fresh.value)[0].progress, 0);
}

TEST_P(ScoreStoreTest, ScoresUpToTwoToThe53MinusOneAreExactAndBeyondAreRefused) {
    auto p = Players(2);
    // A double holds every whole number up to this one exactly, and Redis keeps sorted set scores
    // as doubles. The two neighbouring scores below would become equal if either were rounded.
    constexpr int64_t kMax = (int64_t{1} << 53) - 1;
    Report("classic", p[0], kMax);
    Report("classic", p[1], kMax - 1);
    auto top = store->Top("classic", Span::AllTime, 5, kNoon);
    ASSERT_TRUE(top.ok()) << top.error;
    ASSERT_EQ(top.value->size(), 2u);
    EXPECT_EQ((*top.value)[0].score, kMax);
    EXPECT_EQ((*top.value)[1].score, kMax - 1);
    // One below the range, one above it, and the largest value the type can hold.
    for (int64_t bad : {int64_t{-1}, kMax + 1, std::numeric_limits<int64_t>::max()})
        EXPECT_FALSE(store->ReportScore("classic", p[0], bad, kNoon).ok()) << bad;
}

TEST_P(ScoreStoreTest, UnknownIdsAndOutOfRangeValuesFailTheCall) {
    auto p = Players(1)[0];
    EXPECT_FALSE(store->ReportScore("nope", p, 1, kNoon).ok());
    EXPECT_FALSE(store->ReportScore("classic", "p0000000000000000", 1, kNoon).ok());
    EXPECT_FALSE(store->Top("nope", Span::AllTime, 5, kNoon).ok());
    EXPECT_FALSE(store->Centred("nope", Span::Daily, p, 5, kNoon).ok());
    EXPECT_FALSE(store->PlayerRow("nope", Span::AllTime, p, kNoon).ok());
    // Asking for zero rows is an error rather than an empty list.
    EXPECT_FALSE(store->Top("classic", Span::AllTime, 0, kNoon).ok());
    EXPECT_FALSE(store->ReportProgress("nope", p, 10).ok());
    EXPECT_FALSE(store->ReportProgress("first", "p0000000000000000", 10).ok());
    // NaN compares false with both limits, so a check written only as below 0 or above 100 would
    // let it through.
    for (double bad : {-1.0, 100.5, std::nan("")}) EXPECT_FALSE(store->ReportProgress("first", p, bad).ok()) << bad;
    auto failed = store->Top("nope", Span::AllTime, 5, kNoon);
    EXPECT_NE(failed.error.find("nope"), std::string::npos) << failed.error;
}

TEST_P(ScoreStoreTest, AReopenedStoreKeepsPlayersBoardsAndProgress) {
    auto p = Players(1)[0];
    Report("classic", p, 42);
    ASSERT_TRUE(store->ReportProgress("first", p, 60).ok());
    // Open runs before the assignment releases the old store, so for a moment two stores are open
    // on the same data.
    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->PublicKey(p).ok());
    auto row = store->PlayerRow("classic", Span::AllTime, p, kNoon);
    ASSERT_TRUE(row.ok()) << row.error;
    EXPECT_EQ(row.value->score, 42);
    auto all = store->Achievements(p);
    ASSERT_TRUE(all.ok());
    EXPECT_DOUBLE_EQ((*all.value)[0].progress, 60);
}

// The parameter both chooses the back end in Open and becomes the end of the test's name.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, ScoreStoreTest, ::testing::Values("sqlite", "redis"),
                         [](const auto& info) { return info.param; });

TEST(Catalogue, AFileThatIsNotTheCatalogueShapeIsRefused) {
    const auto dir = fs::temp_directory_path() / ("vantaro-catalogue-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // In order: no JSON at all, an array at the top, no achievements, a board without a name, an
    // empty id, and the same id twice.
    const char* bad[] = {
        "not json",
        "[]",
        R"({"boards":[]})",
        R"({"boards":[{"id":"a"}],"achievements":[]})",
        R"({"boards":[{"id":"","name":"x"}],"achievements":[]})",
        R"({"boards":[{"id":"a","name":"x"},{"id":"a","name":"y"}],"achievements":[]})",
    };
    for (const char* text : bad) {
        // Opening the file again empties it, and the stream closes before Load reads the new text.
        std::ofstream(dir / "c.json") << text;
        EXPECT_FALSE(Catalogue::Load((dir / "c.json").string()).ok()) << text;
    }
    EXPECT_FALSE(Catalogue::Load((dir / "missing.json").string()).ok());
    // An empty achievements list is accepted here, so the bad board entries above are refused for
    // the boards themselves.
    std::ofstream(dir / "c.json") << R"({"boards":[{"id":"a","name":"A"}],"achievements":[]})";
    auto good = Catalogue::Load((dir / "c.json").string());
    ASSERT_TRUE(good.ok()) << good.error;
    EXPECT_TRUE(good.value->HasBoard("a"));
    fs::remove_all(dir);
}

}  // namespace
