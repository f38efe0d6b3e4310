/*
 * Keeps players, scores and achievements in one SQLite file through statements that Prepare
 * compiles once and the methods reuse. Each run goes through a Use, which binds values in order
 * and resets the statement on leaving its scope. Public calls check their arguments, take mutex_
 * and then work through PlayerExists, RowOf and TopOf, which take no lock themselves. The mutex
 * guards the connection and the shared statements alike, so two Uses of the same statement must
 * never be alive together. All-time and daily scores share a table and its queries, told apart by
 * the day value alone.
 */
#include "server/scores/SqliteScoreStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <map>

namespace services {

namespace {

// The all-time board sits beside the daily ones under a day no time reaches.
constexpr int64_t kAllTime = std::numeric_limits<int64_t>::min();

// Old daily boards are dropped once this many days behind; the current and the day before stay.
constexpr int64_t kDaysKept = 2;

// Runs at every opening, so each statement must tolerate what already exists. The columns of
// scores_by_rank follow the filters and the ordering of the ranking queries and include all they
// select, so these can be answered from the index alone; change the two together.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY, public_key BLOB NOT NULL, name TEXT NOT NULL, created INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS scores (
  board TEXT NOT NULL, day INTEGER NOT NULL, player TEXT NOT NULL,
  sort_key INTEGER NOT NULL, reported INTEGER NOT NULL,
  PRIMARY KEY (board, day, player)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, day, sort_key, player);
CREATE TABLE IF NOT EXISTS achievements (
  player TEXT NOT NULL, achievement TEXT NOT NULL, progress REAL NOT NULL,
  PRIMARY KEY (player, achievement)
) WITHOUT ROWID;
)sql";

// sort_key is the score negated, so one ascending index orders the best first and equal scores
// by player id, as the Redis boards do.
constexpr const char* kSql[] = {
    "INSERT INTO players (id, public_key, name, created) VALUES (?1, ?2, ?3, ?4)",
    "SELECT public_key FROM players WHERE id = ?1",
    "UPDATE players SET name = ?2 WHERE id = ?1",
    "SELECT name FROM players WHERE id = ?1",
    "INSERT INTO scores (board, day, player, sort_key, reported) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT (board, day, player) DO UPDATE SET sort_key = excluded.sort_key, reported = excluded.reported "
    "WHERE excluded.sort_key < scores.sort_key",
    "DELETE FROM scores WHERE board = ?1 AND day > ?2 AND day < ?3",
    "SELECT sort_key FROM scores WHERE board = ?1 AND day = ?2 AND player = ?3",
    "SELECT COUNT(*) FROM scores WHERE board = ?1 AND day = ?2 AND (sort_key, player) < (?3, ?4)",
    "SELECT player, sort_key FROM scores WHERE board = ?1 AND day = ?2 ORDER BY sort_key, player LIMIT ?3",
    "SELECT player, sort_key FROM scores WHERE board = ?1 AND day = ?2 AND (sort_key, player) < (?3, ?4) "
    "ORDER BY sort_key DESC, player DESC LIMIT ?5",
    "SELECT player, sort_key FROM scores WHERE board = ?1 AND day = ?2 AND (sort_key, player) > (?3, ?4) "
    "ORDER BY sort_key, player LIMIT ?5",
    "INSERT INTO achievements (player, achievement, progress) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (player, achievement) DO UPDATE SET progress = excluded.progress "
    "WHERE excluded.progress > achievements.progress",
    "SELECT achievement, progress FROM achievements WHERE player = ?1",
};

// One use of a prepared statement: values bound in order, reset and cleared when done.
class Use {
public:
    // Borrows the statement; the store keeps it and finalizes it.
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        // Resetting ends a read that stopped before its last row, which would otherwise stay open
        // and hold its snapshot. It does not clear the bound values, hence the second call.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    // Parameters are numbered from 1, so index_ is raised before use and the calls must follow the
    // order ?1, ?2 and so on. SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not
    // outlive the call.
    Use& Text(const std::string& v) {
        Check(sqlite3_bind_text(s_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Use& Blob(const std::string& v) {
        Check(sqlite3_bind_blob(s_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Use& Int(int64_t v) {
        Check(sqlite3_bind_int64(s_, ++index_, v));
        return *this;
    }
    Use& Real(double v) {
        Check(sqlite3_bind_double(s_, ++index_, v));
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code; a failed bind answers as an error.
    int Step() { return bound_ ? sqlite3_step(s_) : SQLITE_MISUSE; }

    std::string ColumnText(int i) const {
        // Reading as a blob serves both text and raw keys, and the length comes from SQLite, so
        // zero bytes survive. The pointer is null for NULL and for an empty value; both become an
        // empty string.
        const auto* p = sqlite3_column_blob(s_, i);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s_, i)))
                 : std::string();
    }
    int64_t ColumnInt(int i) const { return sqlite3_column_int64(s_, i); }
    double ColumnReal(int i) const { return sqlite3_column_double(s_, i); }

private:
    // Once a bind has failed the flag stays false whatever follows, so a chain of binds needs only
    // the check on Step.
    void Check(int rc) { bound_ = bound_ && rc == SQLITE_OK; }
    sqlite3_stmt* s_;
    int index_ = 0;
    bool bound_ = true;
};

// Each all-time score has the same day, so one set of queries serves both spans.
int64_t DayOf(Span span, int64_t now) { return span == Span::Daily ? checks::GameDay(now) : kAllTime; }

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Result<std::unique_ptr<SqliteScoreStore>> SqliteScoreStore::Open(const std::string& dataDir,
                                                                 const std::string& cataloguePath) {
    // Read before anything is created on disk, so a bad catalogue leaves no folder or database
    // behind.
    auto catalogue = Catalogue::Load(cataloguePath);
    if (!catalogue.ok()) return {std::nullopt, catalogue.error};
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(dataDir, ec);
    if (ec) return {std::nullopt, "scores: cannot create " + dataDir + ": " + ec.message()};
    const std::string path = (std::filesystem::path(dataDir) / "scores.db").string();
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection; mutex_ takes its place, so each
    // use after opening must hold it.
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and must be
        // closed; closing a null one does nothing.
        std::string error = "scores: cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return {std::nullopt, error};
    }
    // From here the store owns the handle, so a failing Prepare closes it through the destructor.
    std::unique_ptr<SqliteScoreStore> store(new SqliteScoreStore(db, std::move(*catalogue.value)));
    if (auto error = store->Prepare(); !error.empty()) return {std::nullopt, "scores: " + path + ": " + error};
    return {std::move(store), {}};
}

SqliteScoreStore::SqliteScoreStore(sqlite3* db, Catalogue catalogue) : db_(db), catalogue_(std::move(catalogue)) {}

SqliteScoreStore::~SqliteScoreStore() {
    // Statements go first, because sqlite3_close refuses a connection that still has some.
    for (auto* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
}

// Reads the connection's latest message, so call it before any further SQLite call can replace it.
std::string SqliteScoreStore::Error(const char* what) const { return std::string(what) + ": " + sqlite3_errmsg(db_); }

std::string SqliteScoreStore::Prepare() {
    // Set before the rest, so that the steps below also wait up to two seconds for another
    // connection's lock instead of failing at once.
    if (sqlite3_busy_timeout(db_, 2000) != SQLITE_OK) return Error("busy time-out");
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) != SQLITE_OK) return Error("WAL");
    const bool wal = sqlite3_step(mode) == SQLITE_ROW &&
                     sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    if (!wal) return "the database cannot be put in WAL mode";
    // In WAL mode this setting skips the sync at each commit: a power cut may lose the latest
    // commits but does not corrupt the database.
    if (sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) return Error("pragma");
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return Error("schema");
    // Only the count is checked. The entries of kSql must also stand in the order of the statement
    // constants, which index statements_. The schema has to run first, since preparing fails on a
    // missing table.
    static_assert(std::size(kSql) == kStatementCount);
    for (int i = 0; i < kStatementCount; ++i)
        if (sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[i], nullptr) != SQLITE_OK)
            return Error("prepare");
    return {};
}

// Sets error only when it answers false, either for an unknown id or for a failed read. The caller
// holds mutex_.
bool SqliteScoreStore::PlayerExists(const std::string& playerId, std::string& error) {
    Use q(statements_[kPlayerKey]);
    const int rc = q.Text(playerId).Step();
    if (rc == SQLITE_ROW) return true;
    error = rc == SQLITE_DONE ? "unknown player \"" + playerId + "\"" : Error("player");
    return false;
}

// ---- players ----

Result<std::string> SqliteScoreStore::RegisterPlayer(const std::string& publicKey, const std::string& name) {
    if (publicKey.size() != 32) return {std::nullopt, "a public key is 32 bytes"};
    std::lock_guard lock(mutex_);
    // A clash of random ids is all but impossible; a few draws make it impossible in practice.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string id = checks::NewPlayerId();
        Use q(statements_[kInsertPlayer]);
        const int rc = q.Text(id).Blob(publicKey).Text(name).Int(NowSeconds()).Step();
        if (rc == SQLITE_DONE) return {std::move(id), {}};
        // A constraint failure here means the id is taken, so another is drawn; any other code
        // ends the call. Extended result codes are not switched on, so the plain code is what
        // arrives.
        if (rc != SQLITE_CONSTRAINT) return {std::nullopt, Error("register")};
    }
    return {std::nullopt, "register: no free player id"};
}

Result<std::string> SqliteScoreStore::PublicKey(const std::string& playerId) {
    std::lock_guard lock(mutex_);
    Use q(statements_[kPlayerKey]);
    const int rc = q.Text(playerId).Step();
    if (rc == SQLITE_ROW) return {q.ColumnText(0), {}};
    return {std::nullopt, rc == SQLITE_DONE ? "unknown player \"" + playerId + "\"" : Error("public key")};
}

Result<bool> SqliteScoreStore::SetName(const std::string& playerId, const std::string& name) {
    std::lock_guard lock(mutex_);
    Use q(statements_[kSetName]);
    if (q.Text(playerId).Text(name).Step() != SQLITE_DONE) return {std::nullopt, Error("set name")};
    // An UPDATE that finds no row also ends in SQLITE_DONE, so the change count reveals an unknown
    // id. A matched row counts even when the name stays the same.
    if (sqlite3_changes(db_) == 0) return {std::nullopt, "unknown player \"" + playerId + "\""};
    return {true, {}};
}

Result<std::vector<Profile>> SqliteScoreStore::Profiles(const std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    std::vector<Profile> out;
    out.reserve(ids.size());
    for (const auto& id : ids) {
        // Declared inside the loop so the statement is reset before the next id is bound.
        Use q(statements_[kPlayerName]);
        const int rc = q.Text(id).Step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return {std::nullopt, Error("profiles")};
        // An unknown id keeps its place with an empty name, so the output lines up with ids.
        out.push_back({id, rc == SQLITE_ROW ? q.ColumnText(0) : std::string()});
    }
    return {std::move(out), {}};
}

// ---- boards ----

Result<bool> SqliteScoreStore::ReportScore(const std::string& boardId, const std::string& playerId, int64_t score,
                                           int64_t nowUnixSeconds) {
    if (auto error = checks::Board(catalogue_, boardId); !error.empty()) return {std::nullopt, error};
    if (auto error = checks::Score(score); !error.empty()) return {std::nullopt, error};
    std::lock_guard lock(mutex_);
    std::string error;
    if (!PlayerExists(playerId, error)) return {std::nullopt, error};
    const int64_t today = checks::GameDay(nowUnixSeconds);

    // IMMEDIATE takes the write lock at once, so any wait for another writer happens here and not
    // halfway through. The transaction makes both boards and the clean-up take effect together or
    // not at all.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return {std::nullopt, Error("begin")};
    bool best = false;
    bool ok = true;
    for (int64_t day : {kAllTime, today}) {
        Use q(statements_[kUpsertScore]);
        // The upsert replaces a row only when the new sort_key is lower: -500 replaces -300, while
        // an equal or worse score changes nothing and still ends in SQLITE_DONE.
        ok = q.Text(boardId).Int(day).Text(playerId).Int(-score).Int(nowUnixSeconds).Step() == SQLITE_DONE;
        if (!ok) break;
        // Must be read before the daily upsert overwrites the count: 1 for a first or better
        // all-time score, 0 when the old one stood.
        if (day == kAllTime) best = sqlite3_changes(db_) > 0;
    }
    if (ok) {
        Use q(statements_[kDropOldDays]);
        // With today 100 the bound is 99, so days up to 98 go and 99 and 100 stay. The lower bound
        // excludes kAllTime itself, without which the all-time scores would be deleted too. Only
        // the reported board is cleaned.
        ok = q.Text(boardId).Int(kAllTime).Int(today - kDaysKept + 1).Step() == SQLITE_DONE;
    }
    if (!ok) {
        // Taken before the ROLLBACK, which would replace the message.
        std::string failed = Error("report");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return {std::nullopt, failed};
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string failed = Error("commit");
        // A COMMIT that fails, for instance on a busy database, can leave the transaction open,
        // and the next BEGIN would then fail.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return {std::nullopt, failed};
    }
    return {best, {}};
}

// Finds the player's sort_key, then counts the rows ahead of it for the rank. No value with an
// empty error means no score on that day; Centred relies on this difference. The caller holds
// mutex_.
Result<BoardRow> SqliteScoreStore::RowOf(const std::string& boardId, int64_t day, const std::string& playerId) {
    int64_t key = 0;
    {
        Use q(statements_[kPlayerScore]);
        const int rc = q.Text(boardId).Int(day).Text(playerId).Step();
        if (rc == SQLITE_DONE) return {};
        if (rc != SQLITE_ROW) return {std::nullopt, Error("player score")};
        key = q.ColumnInt(0);
    }
    Use q(statements_[kCountAhead]);
    if (q.Text(boardId).Int(day).Int(key).Text(playerId).Step() != SQLITE_ROW) return {std::nullopt, Error("rank")};
    // The count takes in better scores and equal scores with a smaller id: three better and one
    // such tie make 4, so rank 5. Negating the key gives the score back.
    return {BoardRow{q.ColumnInt(0) + 1, playerId, -key}, {}};
}

Result<std::vector<BoardRow>> SqliteScoreStore::TopOf(const std::string& boardId, int64_t day, int rows) {
    Use q(statements_[kRowsFromTop]);
    // The binds go unchecked here because a failed one makes the first Step answer an error, which
    // ends the loop and is reported below.
    q.Text(boardId).Int(day).Int(rows);
    std::vector<BoardRow> out;
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW)
        out.push_back({static_cast<int64_t>(out.size()) + 1, q.ColumnText(0), -q.ColumnInt(1)});
    // Anything but SQLITE_DONE means the read broke off, so the rows gathered so far are not
    // passed off as a full answer.
    if (rc != SQLITE_DONE) return {std::nullopt, Error("top")};
    return {std::move(out), {}};
}

Result<std::vector<BoardRow>> SqliteScoreStore::Top(const std::string& boardId, Span span, int rows,
                                                    int64_t nowUnixSeconds) {
    if (auto error = checks::Board(catalogue_, boardId); !error.empty()) return {std::nullopt, error};
    if (auto error = checks::Rows(rows); !error.empty()) return {std::nullopt, error};
    std::lock_guard lock(mutex_);
    return TopOf(boardId, DayOf(span, nowUnixSeconds), rows);
}

Result<std::vector<BoardRow>> SqliteScoreStore::Centred(const std::string& boardId, Span span,
                                                        const std::string& playerId, int rows, int64_t nowUnixSeconds) {
    if (auto error = checks::Board(catalogue_, boardId); !error.empty()) return {std::nullopt, error};
    if (auto error = checks::Rows(rows); !error.empty()) return {std::nullopt, error};
    std::lock_guard lock(mutex_);
    const int64_t day = DayOf(span, nowUnixSeconds);
    auto own = RowOf(boardId, day, playerId);
    // An empty error is a player without a score and gives the top rows; any other is passed on.
    if (!own.ok())
        return own.error.empty() ? TopOf(boardId, day, rows) : Result<std::vector<BoardRow>>{std::nullopt, own.error};

    // Up to rows - 1 neighbours on each side by the index, so the window costs the same wherever
    // the player stands; the rank's count is the only walk.
    auto neighbours = [&](Statement which, std::vector<BoardRow>& out) {
        Use q(statements_[which]);
        // The stored key is the negated score, so it is negated again to match the index. Each
        // side asks for rows - 1 because the other may be empty; with 1 row the limit is 0 and
        // only the player remains.
        q.Text(boardId).Int(day).Int(-own.value->score).Text(playerId).Int(rows - 1);
        int rc;
        while ((rc = q.Step()) == SQLITE_ROW) out.push_back({0, q.ColumnText(0), -q.ColumnInt(1)});
        return rc == SQLITE_DONE;
    };
    std::vector<BoardRow> above, below;  // above: nearest first
    if (!neighbours(kRowsAbove, above) || !neighbours(kRowsBelow, below)) return {std::nullopt, Error("centred")};

    // Capping each side at rows - 1 does not alter the split, which never takes more than that
    // from a side. For 5 rows with 4 found above and 1 below it takes 3 and 1.
    const auto [takeAbove, takeBelow] = checks::CentredSplit(above.size(), below.size(), rows);
    std::vector<BoardRow> out;
    out.reserve(static_cast<size_t>(rows));
    // A player ranked 8 with 3 rows taken above starts the window at rank 5.
    const int64_t first = own.value->rank - static_cast<int64_t>(takeAbove);
    // Walks backwards because the nearest row was read first, while the output needs the best
    // first. Testing before the decrement lets the unsigned index end at 0 without entering the
    // loop again.
    for (size_t i = takeAbove; i-- > 0;) out.push_back(std::move(above[i]));
    out.push_back(std::move(*own.value));
    for (size_t i = 0; i < takeBelow; ++i) out.push_back(std::move(below[i]));
    // The neighbours were read with rank 0 as a placeholder; they are consecutive on the board, so
    // counting up from first gives the real ranks.
    for (size_t i = 0; i < out.size(); ++i) out[i].rank = first + static_cast<int64_t>(i);
    return {std::move(out), {}};
}

Result<BoardRow> SqliteScoreStore::PlayerRow(const std::string& boardId, Span span, const std::string& playerId,
                                             int64_t nowUnixSeconds) {
    if (auto error = checks::Board(catalogue_, boardId); !error.empty()) return {std::nullopt, error};
    std::lock_guard lock(mutex_);
    return RowOf(boardId, DayOf(span, nowUnixSeconds), playerId);
}

// ---- achievements ----

Result<bool> SqliteScoreStore::ReportProgress(const std::string& achievementId, const std::string& playerId,
                                              double progress) {
    if (auto error = checks::Achievement(catalogue_, achievementId); !error.empty()) return {std::nullopt, error};
    if (auto error = checks::Progress(progress); !error.empty()) return {std::nullopt, error};
    std::lock_guard lock(mutex_);
    std::string error;
    if (!PlayerExists(playerId, error)) return {std::nullopt, error};
    {
        Use q(statements_[kUpsertProgress]);
        if (q.Text(playerId).Text(achievementId).Real(progress).Step() != SQLITE_DONE)
            return {std::nullopt, Error("progress")};
    }
    // A change means this progress was inserted or raised the old one, so it is the kept value and
    // answers directly.
    if (sqlite3_changes(db_) > 0) return {progress >= 100, {}};
    // Not raised: the kept progress answers.
    Use q(statements_[kProgress]);
    q.Text(playerId);
    int rc;
    // The statement lists all of the player's achievements, so the wanted one is picked out here.
    // With 100 kept, a report of 40 changes nothing and this still answers true.
    while ((rc = q.Step()) == SQLITE_ROW)
        if (q.ColumnText(0) == achievementId) return {q.ColumnReal(1) >= 100, {}};
    return {std::nullopt, Error("progress")};
}

Result<std::vector<AchievementState>> SqliteScoreStore::Achievements(const std::string& playerId) {
    std::lock_guard lock(mutex_);
    std::map<std::string, double> kept;
    Use q(statements_[kProgress]);
    q.Text(playerId);
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) kept[q.ColumnText(0)] = q.ColumnReal(1);
    // Checked before the list is built, so a read that broke off is not shown as lost progress.
    if (rc != SQLITE_DONE) return {std::nullopt, Error("achievements")};
    std::vector<AchievementState> out;
    out.reserve(catalogue_.achievements.size());
    // Goes by the catalogue and its order: an achievement without a row counts as 0, stored ids
    // missing from the catalogue are left out, and an unknown player gets zeros throughout.
    for (const auto& a : catalogue_.achievements) {
        const auto it = kept.find(a.id);
        const double progress = it == kept.end() ? 0 : it->second;
        out.push_back({a.id, a.name, progress, progress >= 100});
    }
    return {std::move(out), {}};
}

}  // namespace services
