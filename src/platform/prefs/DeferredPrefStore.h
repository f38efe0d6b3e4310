#pragma once
// The store of a session that started on a full disk: the file could not be opened for
// writing, so entries live in memory and the file is tried again at writes and at Save (at
// most once a second). Once it opens, what this session changed is written into it.
#include <chrono>
#include <memory>
#include <set>
#include <string>

#include "platform/prefs/SqlitePrefStore.h"

class DeferredPrefStore final : public PrefStore {
public:
    // entries: what could be read of the file; fault: why it could not be opened. allChanged:
    // the entries are not in the file (salvaged from a damaged one), so all of them go into it.
    DeferredPrefStore(std::string path, PrefEntries entries, PrefWriteFault fault, bool allChanged = false);

    const PlainValue* FindPlain(std::string_view key) const override;
    const std::string* FindSealed(std::string_view keyDigest) const override;
    const std::string* FindMeta(std::string_view name) const override;
    bool PutPlain(std::string_view key, PlainValue value) override;
    bool PutSealed(std::string_view keyDigest, std::string sealed) override;
    bool PutMeta(std::string_view name, std::string value) override;
    bool Save() override;
    bool Checkpoint() override;
    const PrefWriteFault& writeFault() const override { return disk_ ? disk_->writeFault() : fault_; }

private:
    bool TryOpen();

    std::string path_;
    MemoryPrefStore memory_;
    std::unique_ptr<SqlitePrefStore> disk_;
    // Only what this session wrote goes into the file: the rest of memory may be older than
    // the file's log, which a read on a full disk could not see.
    std::set<std::string, std::less<>> changedPlain_, changedSealed_, changedMeta_;
    PrefWriteFault fault_;
    std::chrono::steady_clock::time_point lastTry_;
};
