// A player-centred query over a board of 100,000 players through the score store, against the
// same SQL statements on the same file and the same Redis commands on the same key, sent
// directly. The figure is the worse of the two back ends' ratios.
#include <benchmark/benchmark.h>
#include <hiredis/hiredis.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "server/scores/RedisScoreStore.h"
#include "server/scores/SqliteScoreStore.h"
#include "support/RedisServer.h"

namespace fs = std::filesystem;
using services::Span;

namespace {

constexpr int kPlayers = 100000;
// One window: the player and four neighbours. The raw SQL asks for up to kRows - 1 rows on each
// side, since at the top or bottom of the board all four neighbours lie on one side.
constexpr int kRows = 5;
constexpr int64_t kNow = 1798200000;  // any time: the queries read the all-time board

// Both fills walk this list in the same order with equally seeded generators, so an id has the
// same score in SQLite and in Redis. The order must not change until both are done.
std::vector<std::string> players;
// Borrowed from the owners in main, set just before the benchmarks run and cleared before those
// owners are destroyed.
services::ScoreStore* sqliteStore = nullptr;
services::ScoreStore* redisStore = nullptr;
std::string redisBoardKey;

// The store's own statements, run by hand on a second connection to its file.
struct RawSqlite {
    sqlite3* db = nullptr;
    sqlite3_stmt* score = nullptr;
    sqlite3_stmt* ahead = nullptr;
    sqlite3_stmt* above = nullptr;
    sqlite3_stmt* below = nullptr;

    // Stops at the first failure, leaving the later statements null, which the destructor accepts.
    // A smaller sort_key is a better place, with ties settled by player id: `ahead` counts the
    // better rows, `above` walks upwards from the player so that LIMIT keeps the nearest ones, and
    // `below` walks downwards. Without a create flag, a missing file is an error rather than a new
    // empty database.
    bool Open(const std::string& path) {
        return sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
               Prepare("SELECT sort_key FROM scores WHERE board = ?1 AND day = ?2 AND player = ?3", &score) &&
               Prepare("SELECT COUNT(*) FROM scores WHERE board = ?1 AND day = ?2 AND (sort_key, player) < (?3, ?4)",
                       &ahead) &&
               Prepare(
                   "SELECT player, sort_key FROM scores WHERE board = ?1 AND day = ?2 AND (sort_key, player) < "
                   "(?3, ?4) ORDER BY sort_key DESC, player DESC LIMIT ?5",
                   &above) &&
               Prepare(
                   "SELECT player, sort_key FROM scores WHERE board = ?1 AND day = ?2 AND (sort_key, player) > "
                   "(?3, ?4) ORDER BY sort_key, player LIMIT ?5",
                   &below);
    }
    bool Prepare(const char* sql, sqlite3_stmt** s) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) == SQLITE_OK;
    }
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    ~RawSqlite() {
        for (auto* s : {score, ahead, above, below}) sqlite3_finalize(s);
        sqlite3_close(db);
    }

    // Rows read, so the work cannot be skipped.
    int Centred(const std::string& player) {
        // The all-time board is kept under the smallest possible day value; FillSqlite writes its
        // rows with the same one.
        const int64_t allTime = std::numeric_limits<int64_t>::min();
        sqlite3_bind_text(score, 1, "classic", -1, SQLITE_STATIC);
        sqlite3_bind_int64(score, 2, allTime);
        // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so `player` must stay
        // alive and unchanged while the statements run.
        sqlite3_bind_text(score, 3, player.data(), int(player.size()), SQLITE_STATIC);
        if (sqlite3_step(score) != SQLITE_ROW) {
            sqlite3_reset(score);
            return -1;
        }
        // The key has to be read before the reset, which ends access to the row.
        const int64_t key = sqlite3_column_int64(score, 0);
        sqlite3_reset(score);
        int read = 0;
        // `ahead` yields one row, whose count has at least one byte as text even when it is 0. The
        // other two yield up to four each, so a player in mid-board gives 1 + 4 + 4 = 9 and the
        // first player gives 1 + 0 + 4 = 5.
        for (auto* s : {ahead, above, below}) {
            sqlite3_bind_text(s, 1, "classic", -1, SQLITE_STATIC);
            sqlite3_bind_int64(s, 2, allTime);
            sqlite3_bind_int64(s, 3, key);
            sqlite3_bind_text(s, 4, player.data(), int(player.size()), SQLITE_STATIC);
            // `ahead` has no fifth parameter to bind.
            if (s != ahead) sqlite3_bind_int(s, 5, kRows - 1);
            while (sqlite3_step(s) == SQLITE_ROW) read += int(sqlite3_column_bytes(s, 0) > 0);
            sqlite3_reset(s);
        }
        return read;
    }
};

RawSqlite* rawSqlite = nullptr;
redisContext* rawRedis = nullptr;

// ZRANK and ZCARD in one round trip, then the window by ZRANGE, as the store sends them.
int RawRedisCentred(const std::string& player) {
    const char* rank[] = {"ZRANK", redisBoardKey.c_str(), player.c_str()};
    const char* card[] = {"ZCARD", redisBoardKey.c_str()};
    // Appending only queues the commands; the first redisGetReply sends both, and the replies come
    // back in the order they were queued. With null lengths hiredis measures the arguments by
    // their terminating NUL.
    redisAppendCommandArgv(rawRedis, 3, rank, nullptr);
    redisAppendCommandArgv(rawRedis, 2, card, nullptr);
    void* a = nullptr;
    void* b = nullptr;
    if (redisGetReply(rawRedis, &a) != REDIS_OK || redisGetReply(rawRedis, &b) != REDIS_OK) return -1;
    const long long r = static_cast<redisReply*>(a)->integer;
    const long long n = static_cast<redisReply*>(b)->integer;
    freeReplyObject(a);
    freeReplyObject(b);
    // Puts two rows before the player, then shifts the window to stay on the board. With n =
    // 100000, rank 50000 gives 49998 to 50002, rank 1 gives 0 to 4, and rank 99999 gives 99995 to
    // 99999. The outer max also covers a board shorter than the window, where n - kRows is
    // negative.
    const long long first = std::max(0LL, std::min(r - (kRows - 1) / 2, n - kRows));
    const std::string from = std::to_string(first), to = std::to_string(first + kRows - 1);
    const char* range[] = {"ZRANGE", redisBoardKey.c_str(), from.c_str(), to.c_str(), "WITHSCORES"};
    auto* reply = static_cast<redisReply*>(redisCommandArgv(rawRedis, 5, range, nullptr));
    if (!reply) return -1;
    // WITHSCORES returns members and scores in one flat array, so five rows count as ten elements;
    // BM_RawRedisCentred checks for 2 * kRows.
    const int read = int(reply->elements);
    freeReplyObject(reply);
    return read;
}

void Centred(benchmark::State& state, services::ScoreStore* store) {
    // Starts from the first player on each call, as the raw loops do, so the stores and their
    // baselines meet the same sequence of players.
    size_t i = 0;
    for (auto _ : state) {
        auto rows = store->Centred("classic", Span::AllTime, players[i++ % players.size()], kRows, kNow);
        if (!rows.ok() || rows.value->size() != kRows) state.SkipWithError("centred query failed");
        benchmark::DoNotOptimize(rows);
    }
}

void BM_SqliteStoreCentred(benchmark::State& state) { Centred(state, sqliteStore); }
void BM_RedisStoreCentred(benchmark::State& state) { Centred(state, redisStore); }

// Only a negative result is a failure here, because the number of rows read depends on how close
// the player is to either end.
void BM_RawSqliteCentred(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        if (rawSqlite->Centred(players[i++ % players.size()]) < 0) state.SkipWithError("raw query failed");
}

void BM_RawRedisCentred(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        if (RawRedisCentred(players[i++ % players.size()]) != 2 * kRows) state.SkipWithError("raw query failed");
}

// The board: distinct random ids, scores with plenty of ties; queried in a shuffled order so
// ranks fall all over the board.
void MakePlayers() {
    std::mt19937_64 random(7);
    // Room for 'p', sixteen hex digits and the terminating NUL.
    char id[18];
    for (int i = 0; i < kPlayers; ++i) {
        std::snprintf(id, sizeof id, "p%016llx", static_cast<unsigned long long>(random()));
        players.emplace_back(id);
    }
}

// Needs the tables to exist already. A failure at any step clears `ok`, which ends the loop and
// skips the COMMIT, so closing the connection rolls back what was inserted.
bool FillSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* player = nullptr;
    sqlite3_stmt* score = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO players VALUES (?1, zeroblob(32), 'bench', 0)", -1, &player,
                                 nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO scores VALUES ('classic', ?1, ?2, ?3, 0)", -1, &score, nullptr) ==
                  SQLITE_OK;
    std::mt19937 random(11);
    for (size_t i = 0; ok && i < players.size(); ++i) {
        sqlite3_bind_text(player, 1, players[i].c_str(), -1, SQLITE_STATIC);
        ok = sqlite3_step(player) == SQLITE_DONE;
        sqlite3_reset(player);
        sqlite3_bind_int64(score, 1, std::numeric_limits<int64_t>::min());
        sqlite3_bind_text(score, 2, players[i].c_str(), -1, SQLITE_STATIC);
        // Scores are negated so that ascending order puts the highest first: 123 is stored as
        // -123. The cast comes before the minus because negating the generator's unsigned result
        // would wrap. With 50,000 possible values for 100,000 players, ties are plentiful.
        sqlite3_bind_int64(score, 3, -int64_t(random() % 50000));
        ok = ok && sqlite3_step(score) == SQLITE_DONE;
        sqlite3_reset(score);
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_finalize(player);
    sqlite3_finalize(score);
    sqlite3_close(db);
    return ok;
}

// Needs rawRedis connected and redisBoardKey set. Sends the board as 100 ZADD commands of 1,000
// score and member pairs each.
bool FillRedis() {
    // The same seed and one draw per player, as in FillSqlite, give both back ends the same
    // scores.
    std::mt19937 random(11);
    for (size_t first = 0; first < players.size(); first += 1000) {
        std::vector<std::string> args = {"ZADD", redisBoardKey};
        for (size_t i = first; i < std::min(players.size(), first + 1000); ++i) {
            args.push_back(std::to_string(-int64_t(random() % 50000)));
            args.push_back(players[i]);
        }
        // Built only once `args` is complete, since growing that vector could move its strings and
        // leave these pointers dangling.
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        auto* reply =
            static_cast<redisReply*>(redisCommandArgv(rawRedis, int(argv.size()), argv.data(), lengths.data()));
        // A command the server rejects still returns a reply, of error type, so a non-null pointer
        // alone does not prove success.
        const bool ok = reply && reply->type == REDIS_REPLY_INTEGER;
        if (reply) freeReplyObject(reply);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    if (!bench::InitializeInterleaved(argc, argv)) return 1;
    const fs::path dir = bench::MakeTempDir("vantaro-scores-bench");
    if (dir.empty()) return 1;
    int status = 0;
    {
        // The stores, the raw connection and the server live in this block, so they are gone
        // before the directory is removed below it.
        const std::string catalogue = (dir / "catalogue.json").string();
        // The temporary stream closes at the end of this statement, so the catalogue is fully
        // written before a store opens it.
        std::ofstream(catalogue) << R"({"boards":[{"id":"classic","name":"Classic"}],"achievements":[]})";
        MakePlayers();

        // The store makes its file; the board goes in by hand in one transaction, as a raw load.
        auto sqlite = services::SqliteScoreStore::Open((dir / "data").string(), catalogue);
        // Opening the store has to come first: FillSqlite inserts into tables it does not create.
        if (!sqlite.ok() || !FillSqlite((dir / "data" / "scores.db").string())) {
            std::fprintf(stderr, "cannot fill the SQLite board: %s\n", sqlite.error.c_str());
            return 1;
        }
        RawSqlite raw;
        if (!raw.Open((dir / "data" / "scores.db").string())) {
            std::fprintf(stderr, "cannot open the baseline connection\n");
            return 1;
        }

        testsupport::RedisServer server;
        if (auto error = server.Start(); !error.empty()) {
            std::fprintf(stderr, "no redis-server: %s\n", error.c_str());
            return 1;
        }
        const std::string prefix = testsupport::RedisServer::UniquePrefix();
        auto redis = services::RedisScoreStore::Open(server.Address(), catalogue, prefix);
        rawRedis = redisConnect(server.Host().c_str(), server.Port());
        // hiredis can report a failed connection through a context with `err` set, not just by
        // returning null.
        if (!redis.ok() || !rawRedis || rawRedis->err) {
            std::fprintf(stderr, "cannot reach redis-server: %s\n", redis.error.c_str());
            return 1;
        }
        // Asked of the store itself, so the fill and the raw commands use the very key it reads;
        // it must be known before FillRedis runs.
        redisBoardKey = (*redis.value)->BoardKey("classic", Span::AllTime, kNow);
        if (!FillRedis()) {
            std::fprintf(stderr, "cannot fill the Redis board\n");
            return 1;
        }
        std::shuffle(players.begin(), players.end(), std::mt19937(13));

        sqliteStore = sqlite.value->get();
        redisStore = redis.value->get();
        rawSqlite = &raw;
        bench::RegisterRepeated("BM_RawSqliteCentred", BM_RawSqliteCentred, benchmark::kMicrosecond);
        bench::RegisterRepeated("BM_SqliteStoreCentred", BM_SqliteStoreCentred, benchmark::kMicrosecond);
        bench::RegisterRepeated("BM_RawRedisCentred", BM_RawRedisCentred, benchmark::kMicrosecond);
        bench::RegisterRepeated("BM_RedisStoreCentred", BM_RedisStoreCentred, benchmark::kMicrosecond);

        bench::MedianKeeper keeper;
        benchmark::RunSpecifiedBenchmarks(&keeper);
        benchmark::Shutdown();
        std::fflush(stdout);

        const double sqliteRatio = keeper.Median("BM_SqliteStoreCentred") / keeper.Median("BM_RawSqliteCentred");
        const double redisRatio = keeper.Median("BM_RedisStoreCentred") / keeper.Median("BM_RawRedisCentred");
        // No ratio is printed unless all four medians are above zero; otherwise the run ends with
        // status 1. The figure is the larger ratio: 1.20 and 1.40 would give 1.40x.
        if (keeper.Median("BM_RawSqliteCentred") > 0 && keeper.Median("BM_RawRedisCentred") > 0 &&
            keeper.Median("BM_SqliteStoreCentred") > 0 && keeper.Median("BM_RedisStoreCentred") > 0) {
            std::printf("centred query: SQLite %.2fx, Redis %.2fx of the raw store\n", sqliteRatio, redisRatio);
            std::printf("figure centred query vs raw store: %.2fx (goal <= 1.5x)\n", std::max(sqliteRatio, redisRatio));
        } else {
            status = 1;
        }
        redisFree(rawRedis);
        rawRedis = nullptr;
        sqliteStore = redisStore = nullptr;
        rawSqlite = nullptr;
    }
    std::error_code ec;
    // With an error code passed in, a failed removal neither throws nor changes the exit status.
    fs::remove_all(dir, ec);
    return status;
}
