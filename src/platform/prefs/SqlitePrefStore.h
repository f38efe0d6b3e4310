#pragma once
// The preference store on disk: one SQLite file in WAL mode. All entries are loaded when the
// file opens; each write is its own commit (a crash of the process loses nothing written),
// and Save checkpoints the log into the database file with a sync (a power cut loses nothing
// saved). A write the disk refuses (full, read-only) stays in memory and is retried with the
// next write and at Save, all held entries in one commit.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/prefs/PrefStore.h"

struct sqlite3;
struct sqlite3_stmt;

class SqlitePrefStore final : public PrefStore {
public:
    // Why a file could not be opened: damaged files are moved aside and salvaged, a folder or
    // disk that refuses writes leaves the session in memory.
    enum class OpenFailure { None, Damaged, DiskFull, CannotWrite };

    // nullptr when the file cannot be opened or read; error then says why.
    static std::unique_ptr<SqlitePrefStore> Open(const std::string& path, std::string& error);
    static std::unique_ptr<SqlitePrefStore> Open(const std::string& path, std::string& error, OpenFailure& failure);
    // Every row that can still be read from a file (damaged, or in a folder that cannot be
    // written); complete is false when some could not.
    static PrefEntries Salvage(const std::string& path, bool& complete);

    // Salvaged rows with each table's rows in the order they were read: key order, as a scan
    // of the table gives them, so a fresh file is written from them without a sort.
    struct Salvaged {
        PrefEntries entries;
        std::vector<const PrefEntries::Table<PlainValue>::value_type*> plain;
        std::vector<const PrefEntries::Table<std::string>::value_type*> sealed, meta;
        bool complete = false;
    };
    static Salvaged SalvageInOrder(const std::string& path);
    // Writes the rows into a new file at path, a scratch name of the store's (a leftover there
    // is replaced), and syncs it once; false, with error set and nothing left behind, when
    // the disk refuses it.
    static bool WriteFresh(const std::string& path, const Salvaged& rows, std::string& error);
    // Renames a file WriteFresh made into place at path and opens it, its entries taken from
    // the rows it was written from; nullptr (and entries kept) when it cannot be opened.
    static std::unique_ptr<SqlitePrefStore> Adopt(const std::string& written, const std::string& path,
                                                  PrefEntries& entries, std::string& error);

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
    const std::string* FindMeta(std::string_view name) const override { return PrefEntries::Find(entries_.meta, name); }
    bool PutMeta(std::string_view name, std::string value) override;
    bool Checkpoint() override;
    const PrefWriteFault& writeFault() const override { return fault_; }

    // Writes salvaged rows into this (fresh) store, in one commit; held like any write.
    bool Import(PrefEntries entries);

    const std::string& path() const { return path_; }
    // The raw entries as loaded and written (tests and repair tools look at them).
    const PrefEntries& entries() const { return entries_; }
    size_t heldWrites() const { return heldPlain_.size() + heldSealed_.size() + heldMeta_.size(); }

private:
    SqlitePrefStore() = default;
    bool Prepare(std::string& error);
    bool Load(std::string& error);
    // One statement per entry, from the memory copy.
    int WritePlain(std::string_view key);
    int WritePlain(std::string_view key, const PlainValue& value);
    int WriteSealed(std::string_view key);
    int WriteSealed(std::string_view key, std::string_view value);
    int WriteMeta(const std::string& name);
    int Step(sqlite3_stmt* statement);
    // Writes every held entry in one commit.
    bool Flush();
    bool Settle(int rc);
    void NoteFault(int rc);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* putPlain_ = nullptr;
    sqlite3_stmt* putSealed_ = nullptr;
    sqlite3_stmt* putMeta_ = nullptr;
    PrefEntries entries_;
    // Entries changed in memory that the disk has not taken yet.
    std::set<std::string, std::less<>> heldPlain_, heldSealed_, heldMeta_;
    PrefWriteFault fault_;
    bool saveFailing_ = false;
};
