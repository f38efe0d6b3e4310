#include "platform/prefs/SqlitePrefStore.h"

#include <sqlite3.h>

#include "platform/engine/Debug.h"

namespace {
// Plain values keep their SQLite storage class (INTEGER or TEXT), so the value column has no
// declared type: any affinity would turn the text "12" into the integer 12.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS plain(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS sealed(key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID;";

constexpr const char* kPutPlain =
    "INSERT INTO plain(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kPutSealed =
    "INSERT INTO sealed(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

std::string Text(const unsigned char* p, int n) { return std::string(reinterpret_cast<const char*>(p), size_t(n)); }
std::string Blob(const void* p, int n) {
    return n > 0 ? std::string(static_cast<const char*>(p), size_t(n)) : std::string();
}
}  // namespace

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Open(const std::string& path, std::string& error) {
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore());
    store->path_ = path;
    int rc = sqlite3_open_v2(path.c_str(), &store->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error = store->db_ ? sqlite3_errmsg(store->db_) : sqlite3_errstr(rc);
        return nullptr;
    }
    // A second process on the same data folder (two games on one machine) waits a moment
    // rather than failing a write outright.
    sqlite3_busy_timeout(store->db_, 250);
    // NORMAL: a commit is on disk for the operating system at once, and synced at the
    // checkpoint that Save runs.
    const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
    char* message = nullptr;
    if (sqlite3_exec(store->db_, setup, nullptr, nullptr, &message) != SQLITE_OK ||
        sqlite3_exec(store->db_, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : sqlite3_errmsg(store->db_);
        sqlite3_free(message);
        return nullptr;
    }
    if (!store->Load(error) || !store->Prepare(error)) return nullptr;
    return store;
}

SqlitePrefStore::~SqlitePrefStore() {
    sqlite3_finalize(putPlain_);
    sqlite3_finalize(putSealed_);
    // Closing the last connection checkpoints the log into the database file.
    sqlite3_close_v2(db_);
}

bool SqlitePrefStore::Prepare(std::string& error) {
    if (sqlite3_prepare_v3(db_, kPutPlain, -1, SQLITE_PREPARE_PERSISTENT, &putPlain_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, kPutSealed, -1, SQLITE_PREPARE_PERSISTENT, &putSealed_, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool SqlitePrefStore::Load(std::string& error) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM plain", -1, &s, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::string key = Text(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0));
        if (sqlite3_column_type(s, 1) == SQLITE_INTEGER)
            entries_.plain.insert_or_assign(std::move(key), PlainValue(int32_t(sqlite3_column_int(s, 1))));
        else
            entries_.plain.insert_or_assign(std::move(key),
                                            PlainValue(Text(sqlite3_column_text(s, 1), sqlite3_column_bytes(s, 1))));
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM sealed", -1, &s, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::string key = Blob(sqlite3_column_blob(s, 0), sqlite3_column_bytes(s, 0));
        std::string value = Blob(sqlite3_column_blob(s, 1), sqlite3_column_bytes(s, 1));
        entries_.sealed.insert_or_assign(std::move(key), std::move(value));
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool SqlitePrefStore::Step(sqlite3_stmt* statement, const char* what) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE) return true;
    Debug::LogError(std::string("prefs: could not write ") + what + " entry: " + sqlite3_errmsg(db_));
    return false;
}

bool SqlitePrefStore::PutPlain(std::string_view key, PlainValue value) {
    // Key names come from content and are only ever bound, never spliced into the SQL.
    sqlite3_bind_text(putPlain_, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int32_t>(&value)) sqlite3_bind_int(putPlain_, 2, *i);
    else {
        const auto& s = std::get<std::string>(value);
        sqlite3_bind_text(putPlain_, 2, s.data(), int(s.size()), SQLITE_TRANSIENT);
    }
    PrefEntries::Put(entries_.plain, key, std::move(value));
    return Step(putPlain_, "a plain");
}

bool SqlitePrefStore::PutSealed(std::string_view keyDigest, std::string sealed) {
    sqlite3_bind_blob(putSealed_, 1, keyDigest.data(), int(keyDigest.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(putSealed_, 2, sealed.data(), int(sealed.size()), SQLITE_TRANSIENT);
    PrefEntries::Put(entries_.sealed, keyDigest, std::move(sealed));
    return Step(putSealed_, "an encrypted");
}

bool SqlitePrefStore::Save() {
    // A full checkpoint syncs the log, copies it into the database file and syncs that.
    int logFrames = 0, copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copied);
    if (rc != SQLITE_OK || copied < logFrames) {
        Debug::LogError(std::string("prefs: could not save: ") +
                        (rc != SQLITE_OK ? sqlite3_errmsg(db_) : "another process holds the file"));
        return false;
    }
    return true;
}
