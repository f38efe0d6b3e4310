#pragma once
// The preference store on disk: one SQLite file in WAL mode. All entries are loaded when the
// file opens; each write is its own commit (a crash of the process loses nothing written),
// and Save checkpoints the log into the database file with a sync (a power cut loses nothing
// saved).
#include <memory>
#include <string>

#include "platform/prefs/PrefStore.h"

struct sqlite3;
struct sqlite3_stmt;

class SqlitePrefStore final : public PrefStore {
public:
    // nullptr when the file cannot be opened or read; error then says why.
    static std::unique_ptr<SqlitePrefStore> Open(const std::string& path, std::string& error);
    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    const PlainValue* FindPlain(std::string_view key) const override { return PrefEntries::Find(entries_.plain, key); }
    const std::string* FindSealed(std::string_view keyDigest) const override {
        return PrefEntries::Find(entries_.sealed, keyDigest);
    }
    bool PutPlain(std::string_view key, PlainValue value) override;
    bool PutSealed(std::string_view keyDigest, std::string sealed) override;
    bool Save() override;

    const std::string& path() const { return path_; }
    // The raw entries as loaded and written (tests and repair tools look at them).
    const PrefEntries& entries() const { return entries_; }

private:
    SqlitePrefStore() = default;
    bool Prepare(std::string& error);
    bool Load(std::string& error);
    bool Step(sqlite3_stmt* statement, const char* what);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* putPlain_ = nullptr;
    sqlite3_stmt* putSealed_ = nullptr;
    PrefEntries entries_;
};
