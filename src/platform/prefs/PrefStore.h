#pragma once
// The preference store under both PlayerPrefs and EncryptedPrefs. It holds two tables that
// never meet: plain entries under their own key names, and sealed entries under key digests
// made by the encrypting layer. Every entry is kept in memory, so lookups never touch a disk.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

// A plain entry holds a 32-bit integer or a string; readers of the other type get their default.
using PlainValue = std::variant<int32_t, std::string>;

// Why writes do not reach the disk at the moment; kind None while they do.
struct PrefWriteFault {
    enum class Kind { None, DiskFull, ReadOnly, Other };
    Kind kind = Kind::None;
    std::string reason;  // for the log, e.g. "database or disk is full"
    explicit operator bool() const { return kind != Kind::None; }
};

class PrefStore {
public:
    virtual ~PrefStore() = default;

    // nullptr when absent. The pointer stays valid until the next write of the same key.
    virtual const PlainValue* FindPlain(std::string_view key) const = 0;
    virtual const std::string* FindSealed(std::string_view keyDigest) const = 0;

    // The entry is changed in memory in any case; false when it could not reach the disk.
    virtual bool PutPlain(std::string_view key, PlainValue value) = 0;
    virtual bool PutSealed(std::string_view keyDigest, std::string sealed) = 0;

    // Makes every write so far durable, against a power cut as well; false when it could not.
    virtual bool Save() = 0;

    // The store's own bookkeeping (the key check, a copy of the key pair), under plain names.
    virtual const std::string* FindMeta(std::string_view name) const = 0;
    virtual bool PutMeta(std::string_view name, std::string value) = 0;

    // Moves logged commits into the main file without waiting for readers or syncing.
    virtual bool Checkpoint() { return true; }
    // What keeps writes from the disk now; a write that fails is held and retried.
    virtual const PrefWriteFault& writeFault() const {
        static const PrefWriteFault none;
        return none;
    }
};

// The two tables as kept in memory; both stores below share it.
struct PrefEntries {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class V>
    using Table = std::unordered_map<std::string, V, Hash, std::equal_to<>>;

    Table<PlainValue> plain;
    Table<std::string> sealed;
    Table<std::string> meta;

    size_t size() const { return plain.size() + sealed.size() + meta.size(); }

    template <class V>
    static const V* Find(const Table<V>& table, std::string_view key) {
        auto it = table.find(key);
        return it == table.end() ? nullptr : &it->second;
    }
    template <class V>
    static void Put(Table<V>& table, std::string_view key, V value) {
        auto it = table.find(key);
        if (it != table.end()) it->second = std::move(value);
        else table.emplace(std::string(key), std::move(value));
    }
};

// The store for tests and for a session whose file could not be opened: nothing persists.
class MemoryPrefStore final : public PrefStore {
public:
    const PlainValue* FindPlain(std::string_view key) const override { return PrefEntries::Find(entries_.plain, key); }
    const std::string* FindSealed(std::string_view keyDigest) const override {
        return PrefEntries::Find(entries_.sealed, keyDigest);
    }
    bool PutPlain(std::string_view key, PlainValue value) override {
        PrefEntries::Put(entries_.plain, key, std::move(value));
        return true;
    }
    bool PutSealed(std::string_view keyDigest, std::string sealed) override {
        PrefEntries::Put(entries_.sealed, keyDigest, std::move(sealed));
        return true;
    }
    bool Save() override { return true; }
    const std::string* FindMeta(std::string_view name) const override { return PrefEntries::Find(entries_.meta, name); }
    bool PutMeta(std::string_view name, std::string value) override {
        PrefEntries::Put(entries_.meta, name, std::move(value));
        return true;
    }

    MemoryPrefStore() = default;
    explicit MemoryPrefStore(PrefEntries entries) : entries_(std::move(entries)) {}

    // Tests reach the raw entries to inspect or damage them.
    PrefEntries& entries() { return entries_; }

private:
    PrefEntries entries_;
};
