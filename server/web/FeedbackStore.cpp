/*
 * Keeps posted question forms in one SQLite database and writes them out again as JSON lines. The
 * static form list drives the tables, both statements and the order of the bound values, so a
 * field's position matters throughout. Open makes the folder, the connection and the tables before
 * a store object is handed out. Store and Export then share that connection and hold the mutex for
 * their statements, so a post through the same object waits while an export runs.
 */
#include "server/web/FeedbackStore.h"

#include <sqlite3.h>

#include <filesystem>

#include <nlohmann/json.hpp>

namespace services {

const std::vector<FeedbackForm>& FeedbackForms() {
    // Built once and kept for the life of the process, so references to its elements stay valid.
    // The tables are made with IF NOT EXISTS, so a field added here does not reach a table that
    // already exists.
    static const std::vector<FeedbackForm> forms = {
        {"complaint", "/call-back/soso.php", {"version", "comment", "questionId", "language"}},
        {"suggestion",
         "/call-back/userquestions.php",
         {"language", "question", "rightAnswer", "wrongAnswer1", "wrongAnswer2", "wrongAnswer3", "difficulty"}},
    };
    return forms;
}

namespace {

// Table and column names come only from the fixed form list above, never from a request.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string CreateSql(const FeedbackForm& form) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + Quoted(form.name) +
                      " (id INTEGER PRIMARY KEY AUTOINCREMENT, received INTEGER NOT NULL";
    for (const char* f : form.fields) sql += ", " + Quoted(f) + " TEXT NOT NULL";
    return sql + ")";
}

// Numbers the parameters in step with the binding in Store: the time is ?1 and the first field ?2,
// so a complaint's four fields end at ?5.
std::string InsertSql(const FeedbackForm& form) {
    std::string columns = "received", marks = "?1";
    int i = 1;
    for (const char* f : form.fields) {
        columns += ", " + Quoted(f);
        marks += ", ?" + std::to_string(++i);
    }
    return "INSERT INTO " + Quoted(form.name) + " (" + columns + ") VALUES (" + marks + ")";
}

// Owns one prepared statement for a scope. s_ must stay declared before rc_: its null is set
// first, then rc_'s initialiser prepares into it.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : rc_(sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr)) {}
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_ = nullptr;
    int rc_;
};

// Takes the length from SQLite, so text with a zero byte inside comes back whole.
std::string ColumnText(sqlite3_stmt* s, int i) {
    const auto* p = sqlite3_column_blob(s, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s, i)))
             : std::string();
}

}  // namespace

std::unique_ptr<FeedbackStore> FeedbackStore::Open(const std::string& dataDir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        error = "feedback: cannot create " + dataDir + ": " + ec.message();
        return nullptr;
    }
    const std::string path = (std::filesystem::path(dataDir) / "feedback.db").string();
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open can still leave a handle, which holds the message and must be closed; closing
    // null does nothing.
    if (rc != SQLITE_OK) {
        error = "feedback: cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    // The store owns the connection from here, so the early return below closes it through the
    // destructor.
    std::unique_ptr<FeedbackStore> store(new FeedbackStore(db));
    // The export may read while the services write.
    sqlite3_busy_timeout(db, 5000);
    std::string schema = "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;";
    for (const auto& form : FeedbackForms()) schema += CreateSql(form) + ";";
    char* message = nullptr;
    if (sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = "feedback: " + path + ": " + (message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return nullptr;
    }
    return store;
}

FeedbackStore::~FeedbackStore() { sqlite3_close(db_); }

bool FeedbackStore::Store(const FeedbackForm& form, const std::vector<std::string>& values, int64_t receivedUnixSeconds,
                          std::string& error) {
    if (values.size() != form.fields.size()) {
        error = "feedback: wrong number of fields";
        return false;
    }
    const std::lock_guard lock(mutex_);
    Statement insert(db_, InsertSql(form));
    bool bound = insert.ok() && sqlite3_bind_int64(insert.get(), 1, receivedUnixSeconds) == SQLITE_OK;
    // Stops at the first failed bind, leaving its message for the error below. Field i goes to
    // parameter i + 2.
    for (size_t i = 0; bound && i < values.size(); ++i)
        bound = sqlite3_bind_text(insert.get(), static_cast<int>(i) + 2, values[i].data(),
                                  static_cast<int>(values[i].size()), SQLITE_TRANSIENT) == SQLITE_OK;
    if (!bound || sqlite3_step(insert.get()) != SQLITE_DONE) {
        error = std::string("feedback: ") + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool FeedbackStore::Export(std::ostream& out, std::string& error) {
    const std::lock_guard lock(mutex_);
    for (const auto& form : FeedbackForms()) {
        std::string columns = "received";
        for (const char* f : form.fields) columns += ", " + Quoted(f);
        Statement select(db_, "SELECT " + columns + " FROM " + Quoted(form.name) + " ORDER BY id");
        if (!select.ok()) {
            error = std::string("feedback: ") + sqlite3_errmsg(db_);
            return false;
        }
        int rc = 0;
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            nlohmann::ordered_json line = {{"form", form.name}, {"received", sqlite3_column_int64(select.get(), 0)}};
            for (size_t i = 0; i < form.fields.size(); ++i)
                line[form.fields[i]] = ColumnText(select.get(), static_cast<int>(i) + 1);
            // Stored text that is not UTF-8 gets replacement characters; by default dump would
            // throw. Line breaks inside a value are escaped, so each post stays on one line.
            out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        }
        // The loop also ends on an error; SQLITE_DONE alone means the table was read to its end.
        // Lines already written stay in the stream.
        if (rc != SQLITE_DONE) {
            error = std::string("feedback: ") + sqlite3_errmsg(db_);
            return false;
        }
    }
    if (!out.flush()) {
        error = "feedback: cannot write the export";
        return false;
    }
    return true;
}

}  // namespace services
