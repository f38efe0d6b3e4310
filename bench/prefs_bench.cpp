// The preference stores against a raw SQLite prepared statement on the same kind of file
// (WAL, synchronous=NORMAL, one autocommit per write), and the start-up key derivation.
// After the runs it prints one "figure" line per result, from the medians of the repetitions.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Settings.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefCipher.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsKeys.h"

namespace fs = std::filesystem;

namespace {

// Every store is filled with this many keys, and each read or write benchmark walks them in a ring
// by index modulo this number.
constexpr int kKeys = 1000;

// Filled once in main before any benchmark runs; the benchmarks index it without a check, so it
// must hold kKeys entries by then.
std::vector<std::string> keys;
std::string moneyText = "4000000000";

// The baseline: what a store without a memory copy or a cipher would cost.
struct RawTable {
    // The handles start null so that the destructor also works after Open has stopped half way:
    // SQLite's finalize and close calls accept null and do nothing.
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* get = nullptr;

    bool Open(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
        const char* setup =
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
            "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;";
        // The chain stops at the first failure. The table must exist before the statements are
        // prepared, since SQLite checks table names at that point.
        return sqlite3_exec(db, setup, nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v3(db,
                                  "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                  -1, SQLITE_PREPARE_PERSISTENT, &put, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v3(db, "SELECT value FROM kv WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &get,
                                  nullptr) == SQLITE_OK;
    }
    // Outside an explicit transaction each step commits by itself, so one call is one whole write.
    // The reset makes the statement ready for the next binding, and the step's result is kept from
    // before it.
    bool Put(const std::string& key, int value) {
        sqlite3_bind_text(put, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(put, 2, value);
        int rc = sqlite3_step(put);
        sqlite3_reset(put);
        return rc == SQLITE_DONE;
    }
    int Get(const std::string& key) {
        sqlite3_bind_text(get, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        // The column has to be read before the reset, which ends the row. A missing key gives 0,
        // the same as a stored 0.
        int value = sqlite3_step(get) == SQLITE_ROW ? sqlite3_column_int(get, 0) : 0;
        sqlite3_reset(get);
        return value;
    }
    ~RawTable() {
        // Statements go before the connection: sqlite3_close refuses to close while prepared
        // statements are still open.
        sqlite3_finalize(put);
        sqlite3_finalize(get);
        sqlite3_close(db);
    }
};

// Borrowed from main's local table, because benchmark functions take no argument of their own for
// it; valid only while that table's block runs.
RawTable* raw = nullptr;

void BM_RawSqliteRead(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(raw->Get(keys[i++ % kKeys]));
}

void BM_PlainStoreRead(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(PlayerPrefs::GetInt(keys[i++ % kKeys]));
}

void BM_EncryptedStoreRead(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(EncryptedPrefs::GetString(keys[i++ % kKeys]));
}

void BM_RawSqliteWrite(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        // i serves as both key index and value: turn 1003 writes 1003 under quest3, so a key gets
        // a new value on each lap of the ring.
        if (!raw->Put(keys[size_t(i % kKeys)], i)) state.SkipWithError("raw write failed");
        ++i;
    }
}

void BM_PlainStoreWrite(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        PlayerPrefs::SetInt(keys[size_t(i % kKeys)], i);
        ++i;
    }
}

void BM_EncryptedStoreWrite(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) EncryptedPrefs::SetString(keys[i++ % kKeys], moneyText);
}

void BM_KeyDerivation(benchmark::State& state) {
    // The password and salt are made once, outside the timed loop, so only the derivation and the
    // release of its cipher are measured.
    PrefsKeys pair = PrefsKeys::Random();
    for (auto _ : state) {
        auto cipher = PrefCipher::Derive(pair.password, pair.salt, KdfStrength::Standard);
        if (!cipher) state.SkipWithError("derivation failed");
        benchmark::DoNotOptimize(cipher.get());
    }
    // Shifting by 20 turns bytes into MiB: 67108864 would show as 64.
    state.SetLabel(std::to_string(PrefCipher::MemLimit(KdfStrength::Standard) >> 20) + " MiB, " +
                   std::to_string(PrefCipher::OpsLimit(KdfStrength::Standard)) + " passes");
}

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    // Repetitions of the stores and their baselines are shuffled together, so a slow patch of
    // the disk or the machine falls on both alike. A flag given on the command line wins.
    if (!bench::InitializeInterleaved(argc, argv)) return 1;

    const fs::path dir = bench::MakeTempDir("vantaro-prefs-bench");
    if (dir.empty()) return 1;
    {
        // The inner block makes the table close its database file before the directory is removed
        // below.
        RawTable table;
        if (!table.Open((dir / "raw.db").string())) {
            std::fprintf(stderr, "cannot open the baseline database\n");
            return 1;
        }
        raw = &table;
        Settings settings;
        if (!Prefs::Open((dir / "store").string(), settings, KdfStrength::Standard)) {
            std::fprintf(stderr, "cannot open the preference store\n");
            return 1;
        }
        // All three stores get the same keys before timing starts, so reads find an entry and the
        // first writes update one rather than insert it.
        for (int i = 0; i < kKeys; ++i) {
            keys.push_back("quest" + std::to_string(i));
            table.Put(keys.back(), i);
            PlayerPrefs::SetInt(keys.back(), i);
            EncryptedPrefs::SetString(keys.back(), moneyText);
        }

        // Registering runs nothing yet. The names given here are the ones the figures look up
        // after the run, so both places must change together.
        bench::RegisterRepeated("BM_RawSqliteRead", BM_RawSqliteRead);
        bench::RegisterRepeated("BM_PlainStoreRead", BM_PlainStoreRead);
        bench::RegisterRepeated("BM_EncryptedStoreRead", BM_EncryptedStoreRead);
        bench::RegisterRepeated("BM_RawSqliteWrite", BM_RawSqliteWrite);
        bench::RegisterRepeated("BM_PlainStoreWrite", BM_PlainStoreWrite);
        bench::RegisterRepeated("BM_EncryptedStoreWrite", BM_EncryptedStoreWrite);
        bench::RegisterRepeated("BM_KeyDerivation", BM_KeyDerivation, benchmark::kMillisecond);

        bench::MedianKeeper keeper;
        benchmark::RunSpecifiedBenchmarks(&keeper);
        benchmark::Shutdown();
        std::fflush(stdout);

        bench::PrintRatio(keeper, "plain store read", "BM_PlainStoreRead", "BM_RawSqliteRead", "1.5x");
        bench::PrintRatio(keeper, "plain store write", "BM_PlainStoreWrite", "BM_RawSqliteWrite", "1.5x");
        bench::PrintRatio(keeper, "encrypted store read", "BM_EncryptedStoreRead", "BM_RawSqliteRead", "1.5x");
        bench::PrintRatio(keeper, "encrypted store write", "BM_EncryptedStoreWrite", "BM_RawSqliteWrite", "1.5x");
        // The entry can be absent, for example when a command-line filter left this benchmark out;
        // then no line is printed. The median is in nanoseconds: 42000000 becomes 42.0 ms.
        if (auto it = keeper.medians.find("BM_KeyDerivation"); it != keeper.medians.end())
            std::printf("figure key derivation: %.1f ms (goal <= 50 ms)\n", it->second / 1e6);
        // The store is closed while its directory still exists, and before settings, which it was
        // opened with, goes out of scope.
        Prefs::Close();
        raw = nullptr;
    }
    std::error_code ec;
    // The error_code form reports a failed removal through ec instead of throwing, so leftover
    // files do not change the exit status.
    fs::remove_all(dir, ec);
    return 0;
}
