#include "platform/prefs/SqlitePrefStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/engine/Debug.h"

namespace {
// Plain values keep their SQLite storage class (INTEGER or TEXT), so the value column has no
// declared type: any affinity would turn the text "12" into the integer 12.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS plain(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS sealed(key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID;";

constexpr const char* kPutPlain =
    "INSERT INTO plain(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kPutSealed =
    "INSERT INTO sealed(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kPutMeta =
    "INSERT INTO meta(name, value) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET value = excluded.value";

std::string Text(const unsigned char* p, int n) {
    return p && n > 0 ? std::string(reinterpret_cast<const char*>(p), size_t(n)) : std::string();
}
std::string Blob(const void* p, int n) {
    return n > 0 ? std::string(static_cast<const char*>(p), size_t(n)) : std::string();
}

bool IsDamage(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

bool IsFull(int rc, int os) { return (rc & 0xFF) == SQLITE_FULL || os == ENOSPC || os == EDQUOT || os == EFBIG; }

void ReadPlainRow(sqlite3_stmt* s, PrefEntries& out) {
    std::string key = Text(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0));
    if (sqlite3_column_type(s, 1) == SQLITE_INTEGER)
        out.plain.insert_or_assign(std::move(key), PlainValue(int32_t(sqlite3_column_int(s, 1))));
    else
        out.plain.insert_or_assign(std::move(key),
                                   PlainValue(Text(sqlite3_column_text(s, 1), sqlite3_column_bytes(s, 1))));
}
void ReadSealedRow(sqlite3_stmt* s, PrefEntries& out) {
    out.sealed.insert_or_assign(Blob(sqlite3_column_blob(s, 0), sqlite3_column_bytes(s, 0)),
                                Blob(sqlite3_column_blob(s, 1), sqlite3_column_bytes(s, 1)));
}
void ReadMetaRow(sqlite3_stmt* s, PrefEntries& out) {
    out.meta.insert_or_assign(Text(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0)),
                              Blob(sqlite3_column_blob(s, 1), sqlite3_column_bytes(s, 1)));
}

// Every row of one table; SQLITE_DONE when all of it was read.
int ReadTable(sqlite3* db, const char* sql, void (*row)(sqlite3_stmt*, PrefEntries&), PrefEntries& out) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s, out);
    sqlite3_finalize(s);
    return rc;
}
}  // namespace

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Open(const std::string& path, std::string& error) {
    OpenFailure failure = OpenFailure::None;
    return Open(path, error, failure);
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Open(const std::string& path, std::string& error,
                                                       OpenFailure& failure) {
    failure = OpenFailure::None;
    // SQLite takes an empty file for a new database: one that was cut to nothing, perhaps
    // with its log beside it, would start a new player in silence.
    struct stat st {};
    const bool fresh = ::stat(path.c_str(), &st) != 0;
    if (!fresh && st.st_size == 0) {
        error = "the file is empty";
        failure = OpenFailure::Damaged;
        return nullptr;
    }
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore());
    store->path_ = path;
    sqlite3*& db = store->db_;
    auto fail = [&](int rc, std::string why) {
        int os = db ? sqlite3_system_errno(db) : 0;
        error = std::move(why);
        if (IsDamage(rc)) failure = OpenFailure::Damaged;
        else if (IsFull(rc, os)) failure = OpenFailure::DiskFull;
        else failure = OpenFailure::CannotWrite;
        // "disk I/O error" alone does not tell a full disk from a read-only folder.
        if (os != 0 && failure != OpenFailure::Damaged) error += std::string(" (") + std::strerror(os) + ")";
        return nullptr;
    };
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db, 1);
    // A second process on the same data folder (two games on one machine) waits a moment
    // rather than failing a write outright.
    sqlite3_busy_timeout(db, 250);
    // NORMAL: a commit is on disk for the operating system at once, and synced at the
    // checkpoint that Save runs.
    // A new file holds nothing to lose while it turns to WAL, so that step skips the syncs
    // a rollback journal would make.
    const char* setup = fresh ? "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                              : "PRAGMA synchronous=NORMAL; PRAGMA journal_mode=WAL;";
    char* message = nullptr;
    if ((rc = sqlite3_exec(db, setup, nullptr, nullptr, &message)) != SQLITE_OK ||
        (rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &message)) != SQLITE_OK) {
        std::string why = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        // A file that opens read-only (its mode, or its folder's) still has rows to read:
        // the caller reads them into memory.
        return fail(rc, why);
    }
    // quick_check reads every page of every table, so damage shows now, not at a later read.
    sqlite3_stmt* check = nullptr;
    if ((rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr)) != SQLITE_OK)
        return fail(rc, sqlite3_errmsg(db));
    rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW ? Text(sqlite3_column_text(check, 0), sqlite3_column_bytes(check, 0)) : "";
    std::string stepError = sqlite3_errmsg(db);
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return fail(rc, stepError);
    if (verdict != "ok") return fail(SQLITE_CORRUPT, "quick_check: " + verdict);
    if (!store->Load(error) || !store->Prepare(error)) return fail(sqlite3_extended_errcode(db), error);
    if (sqlite3_db_readonly(db, "main") == 1) {
        store->fault_ = {PrefWriteFault::Kind::ReadOnly, "the file is read-only"};
        Debug::LogError("prefs: cannot write " + path + ": the file is read-only; entries are held in memory");
    }
    return store;
}

namespace {
template <class V>
using ReadOrder = std::vector<const typename PrefEntries::Table<V>::value_type*>;

PlainValue PlainColumn(sqlite3_stmt* s) {
    if (sqlite3_column_type(s, 1) == SQLITE_INTEGER) return int32_t(sqlite3_column_int(s, 1));
    return Text(sqlite3_column_text(s, 1), sqlite3_column_bytes(s, 1));
}
std::string BlobColumn(sqlite3_stmt* s) { return Blob(sqlite3_column_blob(s, 1), sqlite3_column_bytes(s, 1)); }

// Every row of one table into it, each new row's place noted in read order; SQLITE_DONE
// when all of it was read.
template <class V>
int ScanTable(sqlite3* db, const char* sql, PrefEntries::Table<V>& table, ReadOrder<V>& order,
              V (*value)(sqlite3_stmt*)) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const void* key = sqlite3_column_blob(s, 0);
        auto [it, added] = table.insert_or_assign(Blob(key, sqlite3_column_bytes(s, 0)), value(s));
        if (added) order.push_back(&*it);
    }
    sqlite3_finalize(s);
    return rc;
}

// The rows into one table, many to a statement: the cost of a step is spread over them.
// SQLITE_OK when all went in.
template <class Row, class Bind>
int InsertRows(sqlite3* db, const char* insert, const std::vector<Row*>& rows, Bind bind) {
    constexpr size_t kBatch = 128;
    sqlite3_stmt* s = nullptr;
    size_t prepared = 0;  // rows of the statement in s
    int rc = SQLITE_OK;
    for (size_t at = 0; rc == SQLITE_OK && at < rows.size(); at += prepared) {
        size_t n = std::min(kBatch, rows.size() - at);
        if (n != prepared) {
            sqlite3_finalize(s);
            s = nullptr;
            std::string sql = insert;
            for (size_t i = 0; i < n; ++i) sql += i ? ",(?,?)" : "(?,?)";
            if ((rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s, nullptr)) != SQLITE_OK) break;
            prepared = n;
        }
        for (size_t i = 0; i < n; ++i) bind(s, int(2 * i + 1), *rows[at + i]);
        rc = sqlite3_step(s);
        rc = rc == SQLITE_DONE ? sqlite3_reset(s) : rc;
    }
    sqlite3_finalize(s);
    return rc;
}
}  // namespace

PrefEntries SqlitePrefStore::Salvage(const std::string& path, bool& complete) {
    Salvaged rows = SalvageInOrder(path);
    complete = rows.complete;
    return std::move(rows.entries);
}

SqlitePrefStore::Salvaged SqlitePrefStore::SalvageInOrder(const std::string& path) {
    Salvaged out;
    // Read-only, so nothing is written into a damaged file; immutable when its folder
    // cannot take the shared-memory file that a logged database needs.
    for (const char* mode : {"?mode=ro", "?immutable=1"}) {
        sqlite3* db = nullptr;
        std::string uri = "file:" + path + mode;
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            continue;
        }
        // A damaged page stops a scan: read the table from both ends to get the rows on
        // either side of it. The rows read backwards are turned round, so each table's rows
        // stay in key order.
        bool all = true, any = false;
        auto salvage = [&](const char* forward, const char* backward, auto& table, auto& order, auto value,
                           bool optional) {
            int rc = ScanTable(db, forward, table, order, value);
            if (rc == SQLITE_DONE) {
                any = true;
                return;
            }
            // An older store has no meta table: nothing of it is missing.
            if (optional && !IsDamage(rc) && (rc & 0xFF) == SQLITE_ERROR) return;
            all = false;
            size_t before = order.size();
            if (ScanTable(db, backward, table, order, value) == SQLITE_DONE) any = true;
            std::reverse(order.begin() + std::ptrdiff_t(before), order.end());
        };
        salvage("SELECT key, value FROM plain ORDER BY key", "SELECT key, value FROM plain ORDER BY key DESC",
                out.entries.plain, out.plain, PlainColumn, false);
        salvage("SELECT key, value FROM sealed ORDER BY key", "SELECT key, value FROM sealed ORDER BY key DESC",
                out.entries.sealed, out.sealed, BlobColumn, false);
        salvage("SELECT name, value FROM meta ORDER BY name", "SELECT name, value FROM meta ORDER BY name DESC",
                out.entries.meta, out.meta, BlobColumn, true);
        sqlite3_close_v2(db);
        if (any || out.entries.size() > 0) {
            out.complete = all;
            return out;
        }
    }
    return out;
}

bool SqlitePrefStore::WriteFresh(const std::string& path, const Salvaged& rows, std::string& error) {
    sqlite3* db = nullptr;
    auto fail = [&](const std::string& why) {
        error = why;
        sqlite3_close_v2(db);
        for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
        return false;
    };
    // Nothing opens this file before it is renamed into place, and a start cut short writes
    // it again: no log, no syncs and one transaction while it fills, one sync at the end.
    for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
    // One thread only uses this connection: no locking of it.
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // The cache holds the whole file (a few MB at most), so nothing spills before the commit.
    if (sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;"
                     "BEGIN IMMEDIATE;",
                     nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(db));
    // Bound straight from the salvaged rows, keys of the plain and meta tables as text as the
    // store binds them; in key order each row lands beside the last.
    auto bindPlain = [](sqlite3_stmt* s, int at, const auto& row) {
        sqlite3_bind_text(s, at, row.first.data(), int(row.first.size()), SQLITE_STATIC);
        if (auto* i = std::get_if<int32_t>(&row.second)) sqlite3_bind_int(s, at + 1, *i);
        else {
            const auto& v = std::get<std::string>(row.second);
            sqlite3_bind_text(s, at + 1, v.data(), int(v.size()), SQLITE_STATIC);
        }
    };
    auto bindSealed = [](sqlite3_stmt* s, int at, const auto& row) {
        sqlite3_bind_blob(s, at, row.first.data(), int(row.first.size()), SQLITE_STATIC);
        sqlite3_bind_blob(s, at + 1, row.second.data(), int(row.second.size()), SQLITE_STATIC);
    };
    auto bindMeta = [](sqlite3_stmt* s, int at, const auto& row) {
        sqlite3_bind_text(s, at, row.first.data(), int(row.first.size()), SQLITE_STATIC);
        sqlite3_bind_blob(s, at + 1, row.second.data(), int(row.second.size()), SQLITE_STATIC);
    };
    if (InsertRows(db, "INSERT INTO plain(key, value) VALUES", rows.plain, bindPlain) != SQLITE_OK ||
        InsertRows(db, "INSERT INTO sealed(key, value) VALUES", rows.sealed, bindSealed) != SQLITE_OK ||
        InsertRows(db, "INSERT INTO meta(name, value) VALUES", rows.meta, bindMeta) != SQLITE_OK)
        return fail(sqlite3_errmsg(db));
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(db));
    // The store's own mode from here on; its header says so once the file is in place.
    sqlite3_stmt* mode = nullptr;
    bool wal = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
               sqlite3_step(mode) == SQLITE_ROW &&
               Text(sqlite3_column_text(mode, 0), sqlite3_column_bytes(mode, 0)) == "wal";
    sqlite3_finalize(mode);
    if (!wal) return fail(std::string("cannot turn on the log: ") + sqlite3_errmsg(db));
    if (sqlite3_close(db) != SQLITE_OK) return fail(sqlite3_errmsg(db));
    db = nullptr;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    int os = errno;
    if (fd >= 0 && ::close(fd) != 0 && synced) {
        synced = false;
        os = errno;
    }
    if (!synced) return fail(std::string("cannot sync it: ") + std::strerror(os));
    return true;
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Adopt(const std::string& written, const std::string& path,
                                                        PrefEntries& entries, std::string& error) {
    if (::rename(written.c_str(), path.c_str()) != 0) {
        error = std::string("cannot rename the fresh store into place: ") + std::strerror(errno);
        return nullptr;
    }
    // The rename and the damaged file's move aside survive a power cut.
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    int os = errno;
    if (fd >= 0) ::close(fd);
    if (!synced) {
        error = std::string("cannot sync the folder: ") + std::strerror(os);
        return nullptr;
    }
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore());
    store->path_ = path;
    sqlite3*& db = store->db_;
    // Its rows were just written from entries: no check and no read of them again.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_extended_result_codes(db, 1) != SQLITE_OK || sqlite3_busy_timeout(db, 250) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        !store->Prepare(error)) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        return nullptr;
    }
    store->entries_ = std::move(entries);
    return store;
}

SqlitePrefStore::~SqlitePrefStore() {
    // A last try for held entries, and a line for those it cannot write; building that line
    // may throw (out of memory), which a destructor must not pass on.
    try {
        if (db_ && heldWrites() > 0) Flush();
        if (heldWrites() > 0)
            Debug::LogError("prefs: " + std::to_string(heldWrites()) + " entries could not be written to " + path_ +
                            " and are lost: " + fault_.reason);
    } catch (...) {
    }
    sqlite3_finalize(putPlain_);
    sqlite3_finalize(putSealed_);
    sqlite3_finalize(putMeta_);
    // Closing the last connection checkpoints the log into the database file.
    sqlite3_close_v2(db_);
}

bool SqlitePrefStore::Prepare(std::string& error) {
    if (sqlite3_prepare_v3(db_, kPutPlain, -1, SQLITE_PREPARE_PERSISTENT, &putPlain_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, kPutSealed, -1, SQLITE_PREPARE_PERSISTENT, &putSealed_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, kPutMeta, -1, SQLITE_PREPARE_PERSISTENT, &putMeta_, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool SqlitePrefStore::Load(std::string& error) {
    // A long-played store holds a seen-count per question: the table is sized once, not
    // rehashed all the way up.
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM plain", -1, &count, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    const int rc = sqlite3_step(count);
    if (rc == SQLITE_ROW) entries_.plain.reserve(size_t(sqlite3_column_int64(count, 0)));
    sqlite3_finalize(count);
    if (rc != SQLITE_ROW) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    if (ReadTable(db_, "SELECT key, value FROM plain", ReadPlainRow, entries_) != SQLITE_DONE ||
        ReadTable(db_, "SELECT key, value FROM sealed", ReadSealedRow, entries_) != SQLITE_DONE ||
        ReadTable(db_, "SELECT name, value FROM meta", ReadMetaRow, entries_) != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

int SqlitePrefStore::Step(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc;
}

int SqlitePrefStore::WritePlain(std::string_view key) {
    const PlainValue* value = FindPlain(key);
    return value ? WritePlain(key, *value) : SQLITE_DONE;
}

int SqlitePrefStore::WritePlain(std::string_view key, const PlainValue& value) {
    // Key names come from content and are only ever bound, never spliced into the SQL.
    sqlite3_bind_text(putPlain_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (auto* i = std::get_if<int32_t>(&value)) sqlite3_bind_int(putPlain_, 2, *i);
    else {
        const auto& s = std::get<std::string>(value);
        sqlite3_bind_text(putPlain_, 2, s.data(), int(s.size()), SQLITE_STATIC);
    }
    return Step(putPlain_);
}

int SqlitePrefStore::WriteSealed(std::string_view key) {
    const std::string* value = FindSealed(key);
    return value ? WriteSealed(key, *value) : SQLITE_DONE;
}

int SqlitePrefStore::WriteSealed(std::string_view key, std::string_view value) {
    sqlite3_bind_blob(putSealed_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_blob(putSealed_, 2, value.data(), int(value.size()), SQLITE_STATIC);
    return Step(putSealed_);
}

int SqlitePrefStore::WriteMeta(const std::string& name) {
    const std::string* value = FindMeta(name);
    if (!value) return SQLITE_DONE;
    sqlite3_bind_text(putMeta_, 1, name.data(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_blob(putMeta_, 2, value->data(), int(value->size()), SQLITE_STATIC);
    return Step(putMeta_);
}

void SqlitePrefStore::NoteFault(int rc) {
    int primary = rc & 0xFF;
    int os = sqlite3_system_errno(db_);
    PrefWriteFault fault;
    if (IsFull(rc, os)) fault.kind = PrefWriteFault::Kind::DiskFull;
    else if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
             primary == SQLITE_AUTH || os == EROFS || os == EACCES || os == EPERM)
        fault.kind = PrefWriteFault::Kind::ReadOnly;
    else fault.kind = PrefWriteFault::Kind::Other;
    fault.reason = sqlite3_errstr(rc);
    if (os != 0) fault.reason += std::string(" (") + std::strerror(os) + ")";
    // One line when writes start failing or fail for another reason, not one per write.
    if (fault.kind != fault_.kind)
        Debug::LogError("prefs: cannot write " + path_ + ": " + fault.reason +
                        "; entries are held in memory and written once the disk takes them");
    fault_ = std::move(fault);
}

// The end of a write: on success everything held has reached the disk.
bool SqlitePrefStore::Settle(int rc) {
    if (rc == SQLITE_DONE || rc == SQLITE_OK) {
        if (!fault_ && heldWrites() == 0) return true;
        if (fault_) Debug::Log("prefs: " + path_ + " takes writes again; every held entry is written");
        fault_ = {};
        heldPlain_.clear();
        heldSealed_.clear();
        heldMeta_.clear();
        return true;
    }
    NoteFault(rc);
    return false;
}

bool SqlitePrefStore::Flush() {
    if (heldWrites() == 0) return Settle(SQLITE_DONE);
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (auto it = heldPlain_.begin(); rc == SQLITE_OK && it != heldPlain_.end(); ++it)
        if (int r = WritePlain(*it); r != SQLITE_DONE) rc = r;
    for (auto it = heldSealed_.begin(); rc == SQLITE_OK && it != heldSealed_.end(); ++it)
        if (int r = WriteSealed(*it); r != SQLITE_DONE) rc = r;
    for (auto it = heldMeta_.begin(); rc == SQLITE_OK && it != heldMeta_.end(); ++it)
        if (int r = WriteMeta(*it); r != SQLITE_DONE) rc = r;
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // SQLite may have rolled back by itself (a full disk does); otherwise undo the part.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return Settle(rc);
}

bool SqlitePrefStore::PutPlain(std::string_view key, PlainValue value) {
    if (heldWrites() == 0) {
        // Nothing held: this entry alone, bound before it moves into the memory copy.
        int rc = WritePlain(key, value);
        PrefEntries::Put(entries_.plain, key, std::move(value));
        if (rc != SQLITE_DONE) heldPlain_.emplace(key);
        return Settle(rc);
    }
    PrefEntries::Put(entries_.plain, key, std::move(value));
    heldPlain_.emplace(key);
    return Flush();
}

bool SqlitePrefStore::PutSealed(std::string_view keyDigest, std::string sealed) {
    if (heldWrites() == 0) {
        int rc = WriteSealed(keyDigest, sealed);
        PrefEntries::Put(entries_.sealed, keyDigest, std::move(sealed));
        if (rc != SQLITE_DONE) heldSealed_.emplace(keyDigest);
        return Settle(rc);
    }
    PrefEntries::Put(entries_.sealed, keyDigest, std::move(sealed));
    heldSealed_.emplace(keyDigest);
    return Flush();
}

bool SqlitePrefStore::PutMeta(std::string_view name, std::string value) {
    PrefEntries::Put(entries_.meta, name, std::move(value));
    heldMeta_.emplace(name);
    return Flush();
}

namespace {
template <class V>
std::vector<const typename PrefEntries::Table<V>::value_type*> SortedRows(const PrefEntries::Table<V>& table) {
    std::vector<const typename PrefEntries::Table<V>::value_type*> rows;
    rows.reserve(table.size());
    for (auto& row : table) rows.push_back(&row);
    // In key order, each insert lands beside the last one in the table's tree.
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->first < b->first; });
    return rows;
}
template <class V>
void Merge(PrefEntries::Table<V>& into, PrefEntries::Table<V>& from) {
    if (into.empty()) into.swap(from);
    else
        for (auto& [k, v] : from) into.insert_or_assign(k, std::move(v));
}
}  // namespace

bool SqlitePrefStore::Import(PrefEntries entries) {
    // A few hundred thousand bytes of salvaged rows: one transaction, in key order, straight
    // from the memory copy.
    Merge(entries_.plain, entries.plain);
    Merge(entries_.sealed, entries.sealed);
    Merge(entries_.meta, entries.meta);
    auto plain = SortedRows(entries_.plain);
    auto sealed = SortedRows(entries_.sealed);
    auto meta = SortedRows(entries_.meta);
    int rc = heldWrites() == 0 ? sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_BUSY;
    for (size_t i = 0; rc == SQLITE_OK && i < plain.size(); ++i)
        if (int r = WritePlain(plain[i]->first, plain[i]->second); r != SQLITE_DONE) rc = r;
    for (size_t i = 0; rc == SQLITE_OK && i < sealed.size(); ++i)
        if (int r = WriteSealed(sealed[i]->first, sealed[i]->second); r != SQLITE_DONE) rc = r;
    for (size_t i = 0; rc == SQLITE_OK && i < meta.size(); ++i)
        if (int r = WriteMeta(meta[i]->first); r != SQLITE_DONE) rc = r;
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Held like any refused write, and retried with the next one.
    for (auto* row : plain) heldPlain_.insert(row->first);
    for (auto* row : sealed) heldSealed_.insert(row->first);
    for (auto* row : meta) heldMeta_.insert(row->first);
    NoteFault(rc);
    return false;
}

bool SqlitePrefStore::Save() {
    if (!Flush()) return false;
    // A full checkpoint syncs the log, copies it into the database file and syncs that.
    int logFrames = 0, copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copied);
    if (rc != SQLITE_OK || copied < logFrames) {
        // The commits are safe in the log meanwhile; one line until a save succeeds again.
        if (!saveFailing_)
            Debug::LogError(std::string("prefs: could not save: ") +
                            (rc != SQLITE_OK ? sqlite3_errmsg(db_) : "another process holds the file"));
        saveFailing_ = true;
        return false;
    }
    saveFailing_ = false;
    return true;
}

bool SqlitePrefStore::Checkpoint() {
    if (!Flush()) return false;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Debug::LogWarning(std::string("prefs: checkpoint failed: ") + sqlite3_errmsg(db_));
        return false;
    }
    return true;
}
