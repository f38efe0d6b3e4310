/*
 * Serves preferences from memory until the database file can be opened, then hands everything over
 * to it. Each Put before that stores the value, marks its key as changed and lets TryOpen have a
 * go; TryOpen imports the marked entries and sets disk_. From then on every read and write goes to
 * disk_, and memory_ is no longer consulted.
 */
#include "platform/prefs/DeferredPrefStore.h"

#include "platform/engine/Debug.h"

// The retry clock starts here, so the first new attempt comes a second after construction at the
// earliest.
DeferredPrefStore::DeferredPrefStore(std::string path, PrefEntries entries, PrefWriteFault fault, bool allChanged)
    : path_(std::move(path)), memory_(std::move(entries)), fault_(std::move(fault)),
      lastTry_(std::chrono::steady_clock::now()) {
    if (!allChanged) return;
    for (auto& [k, v] : memory_.entries().plain) changedPlain_.insert(k);
    for (auto& [k, v] : memory_.entries().sealed) changedSealed_.insert(k);
    for (auto& [k, v] : memory_.entries().meta) changedMeta_.insert(k);
}

const PlainValue* DeferredPrefStore::FindPlain(std::string_view key) const {
    return disk_ ? disk_->FindPlain(key) : memory_.FindPlain(key);
}
const std::string* DeferredPrefStore::FindSealed(std::string_view keyDigest) const {
    return disk_ ? disk_->FindSealed(keyDigest) : memory_.FindSealed(keyDigest);
}
const std::string* DeferredPrefStore::FindMeta(std::string_view name) const {
    return disk_ ? disk_->FindMeta(name) : memory_.FindMeta(name);
}

// Memory and the mark come before TryOpen, which copies the marked entries: the write that gets
// the file open is thus imported too. False while the file stays shut means not on disk yet; the
// value can still be read.
bool DeferredPrefStore::PutPlain(std::string_view key, PlainValue value) {
    if (disk_) return disk_->PutPlain(key, std::move(value));
    memory_.PutPlain(key, std::move(value));
    changedPlain_.emplace(key);
    return TryOpen();
}

bool DeferredPrefStore::PutSealed(std::string_view keyDigest, std::string sealed) {
    if (disk_) return disk_->PutSealed(keyDigest, std::move(sealed));
    memory_.PutSealed(keyDigest, std::move(sealed));
    changedSealed_.emplace(keyDigest);
    return TryOpen();
}

bool DeferredPrefStore::PutMeta(std::string_view name, std::string value) {
    if (disk_) return disk_->PutMeta(name, std::move(value));
    memory_.PutMeta(name, std::move(value));
    changedMeta_.emplace(name);
    return TryOpen();
}

// Also false when the last attempt is under a second old: after a try at 10.0 s, a Save at 10.4 s
// fails without touching the file.
bool DeferredPrefStore::Save() { return TryOpen() && disk_->Save(); }

bool DeferredPrefStore::Checkpoint() { return TryOpen() && disk_->Checkpoint(); }

bool DeferredPrefStore::TryOpen() {
    if (disk_) return true;
    // Opening reads and checks the whole file: not for every write of a busy frame.
    auto now = std::chrono::steady_clock::now();
    if (now - lastTry_ < std::chrono::seconds(1)) return false;
    lastTry_ = now;
    std::string error;
    auto failure = SqlitePrefStore::OpenFailure::None;
    auto disk = SqlitePrefStore::Open(path_, error, failure);
    if (!disk) {
        // A disk that is still full keeps the fault already held; another cause replaces it, so
        // writeFault tells the current reason.
        if (failure != SqlitePrefStore::OpenFailure::DiskFull) fault_ = {PrefWriteFault::Kind::Other, error};
        return false;
    }
    PrefEntries changed;
    auto& all = memory_.entries();
    // at() throws for a missing key, so a key may be marked only once its entry is in memory.
    for (auto& k : changedPlain_) changed.plain.emplace(k, all.plain.at(k));
    for (auto& k : changedSealed_) changed.sealed.emplace(k, all.sealed.at(k));
    for (auto& k : changedMeta_) changed.meta.emplace(k, all.meta.at(k));
    bool written = disk->Import(std::move(changed));
    Debug::Log("prefs: " + path_ + " opens again; the " +
               std::to_string(changedPlain_.size() + changedSealed_.size() + changedMeta_.size()) +
               " entries of this session go into it");
    disk_ = std::move(disk);
    return written;
}
