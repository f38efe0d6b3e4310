#include "platform/prefs/Prefs.h"

#include <algorithm>
#include <filesystem>

#include "platform/engine/Debug.h"
#include "platform/engine/Settings.h"
#include "platform/prefs/DeferredPrefStore.h"
#include "platform/prefs/EncryptedStore.h"
#include "platform/prefs/MoveAside.h"
#include "platform/prefs/PrefsKeys.h"
#include "platform/prefs/SqlitePrefStore.h"

namespace fs = std::filesystem;

namespace {
// The store keeps a copy of its pair, so losing keys.json alone loses nothing. It guards
// against casual edits of the file, not against the device's owner.
constexpr const char* kMetaPassword = "prefsPassword";
constexpr const char* kMetaSalt = "prefsSalt";
constexpr const char* kMetaKeyId = "keyId";

struct State {
    std::unique_ptr<PrefStore> store;
    // Sealed entries of a session whose stored ones no key at hand opens: they stay in memory,
    // so every stored row is kept as it was.
    std::unique_ptr<PrefStore> sealedOverlay;
    std::unique_ptr<EncryptedStore> encrypted;
    KdfStrength strength = KdfStrength::Standard;
    PrefsReport report;
};
State& Current() {
    static State state;
    return state;
}
void EnsureOpen() {
    if (Current().store) return;
    Debug::LogError("prefs: used before start-up; entries are kept in memory only");
    Prefs::OpenInMemory();
}

const std::vector<std::string> kDatabaseFiles = {"-wal", "-shm"};

// The store at path, or what can be read of it: moved aside and salvaged when damaged, in
// memory when the folder or disk refuses it.
std::unique_ptr<PrefStore> OpenStore(const std::string& path, PrefsReport& report) {
    std::string error;
    auto failure = SqlitePrefStore::OpenFailure::None;
    std::unique_ptr<SqlitePrefStore> store = SqlitePrefStore::Open(path, error, failure);
    if (store) return store;

    PrefEntries salvaged;
    bool complete = true;
    bool allChanged = false;  // salvaged rows that only memory holds now
    std::error_code ec;
    if (failure == SqlitePrefStore::OpenFailure::Damaged) {
        // What can be read is read, and written into a fresh file beside the damaged one,
        // before anything moves: until the fresh file is in place the damaged one still is.
        SqlitePrefStore::Salvaged rows = SqlitePrefStore::SalvageInOrder(path);
        const std::string fresh = path + ".fresh";
        std::string freshError;
        const bool written = SqlitePrefStore::WriteFresh(fresh, rows, freshError);
        std::string moveError;
        std::string aside = MoveAside(path, "damaged", moveError, kDatabaseFiles);
        report.damagedAside = aside.empty() ? path : aside;
        complete = rows.complete;
        report.recovered = rows.entries.size();
        report.lostSome = !complete;
        Debug::LogError("prefs: " + path + " is damaged (" + error + "); " +
                        (aside.empty() ? "could not move it aside (" + moveError + ")" : "moved it to " + aside) +
                        "; recovered " + std::to_string(rows.entries.plain.size()) + " plain, " +
                        std::to_string(rows.entries.sealed.size()) + " encrypted and " +
                        std::to_string(rows.entries.meta.size()) + " store entries" +
                        (complete ? ", all it held" : "; the rest could not be read and is lost"));
        // A log file left behind at the old name would be read into the fresh store.
        if (written && !aside.empty() && !fs::exists(path + "-wal", ec))
            store = SqlitePrefStore::Adopt(fresh, path, rows.entries, freshError);
        if (!store) {
            std::error_code ignored;
            fs::remove(fresh, ignored);
            // The slow way when the fresh file could not be made: an empty store, then the rows.
            if (!aside.empty()) store = SqlitePrefStore::Open(path, freshError, failure);
            if (store) store->Import(std::move(rows.entries));
        }
        if (store) return store;
        salvaged = std::move(rows.entries);
        allChanged = true;
        error = aside.empty() ? moveError : freshError;
    } else if (fs::exists(path, ec)) {
        salvaged = SqlitePrefStore::Salvage(path, complete);
    }
    if (failure == SqlitePrefStore::OpenFailure::DiskFull) {
        Debug::LogError("prefs: cannot write " + path + ": " + error + "; read " + std::to_string(salvaged.size()) +
                        " entries of it; this session's entries are held in memory until the disk has room");
        return std::make_unique<DeferredPrefStore>(path, std::move(salvaged),
                                                   PrefWriteFault{PrefWriteFault::Kind::DiskFull, error}, allChanged);
    }
    report.inMemory = true;
    report.inMemoryReason = error;
    Debug::LogError("prefs: cannot write " + path + ": " + error + "; read " + std::to_string(salvaged.size()) +
                    " entries of it; progress of this session will not be saved");
    return std::make_unique<MemoryPrefStore>(std::move(salvaged));
}

PrefsKeys MetaPair(const PrefStore& store) {
    const std::string* p = store.FindMeta(kMetaPassword);
    const std::string* s = store.FindMeta(kMetaSalt);
    return p && s ? PrefsKeys{*p, *s} : PrefsKeys{};
}
}  // namespace

bool Prefs::Install(std::unique_ptr<PrefStore> store, const PrefsKeys& keys, KdfStrength strength) {
    Close();
    auto& s = Current();
    s.store = std::move(store);
    s.encrypted = std::make_unique<EncryptedStore>(*s.store);
    s.strength = strength;
    return s.encrypted->Init(keys.password, keys.salt, strength);
}

bool Prefs::Open(const std::string& dataDir, const Settings& settings, KdfStrength strength, bool resetProgress) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    std::string path = (fs::path(dataDir) / kFileName).string();
    PrefsReport report;
    if (resetProgress && fs::exists(path, ec)) {
        std::string error;
        report.resetAside = MoveAside(path, "reset", error, kDatabaseFiles);
        if (report.resetAside.empty())
            Debug::LogError("prefs: --reset-progress: cannot move " + path + " aside: " + error);
        else Debug::LogWarning("prefs: --reset-progress: moved the old store to " + report.resetAside);
    }
    std::unique_ptr<PrefStore> store = OpenStore(path, report);
    PrefStore& disk = *store;
    bool hasCheck = disk.FindMeta(EncryptedStore::kKeyCheckName) != nullptr;

    // Candidates in order: the settings' pair alone when they give one; else keys.json, the
    // store's own copy, and key files kept aside earlier.
    std::vector<PrefsKeys> candidates;
    auto configured = PrefsKeys::Configured(settings);
    bool damagedFile = false;
    bool keptFile = false;
    if (configured) candidates.push_back(*configured);
    else {
        if (auto kept = PrefsKeys::ReadKept(dataDir, damagedFile)) {
            candidates.push_back(*kept);
            keptFile = true;
        }
        PrefsKeys meta = MetaPair(disk);
        if (meta.IsValid()) candidates.push_back(meta);
        if (hasCheck)
            for (auto& [name, keys] : PrefsKeys::ReadAside(dataDir)) candidates.push_back(keys);
    }
    if (!hasCheck && candidates.empty()) candidates.push_back(PrefsKeys::Random());

    std::unique_ptr<EncryptedStore> encrypted;
    const PrefsKeys* chosen = nullptr;
    std::vector<std::string> tried;
    for (const auto& c : candidates) {
        // The same pair twice (keys.json and the copy agree) costs one derivation.
        if (std::find(tried.begin(), tried.end(), c.Id()) != tried.end()) continue;
        tried.push_back(c.Id());
        encrypted = std::make_unique<EncryptedStore>(disk);
        if (!encrypted->Init(c.password, c.salt, strength)) continue;
        if (!hasCheck || encrypted->KeyCheckOpens(disk).value_or(false)) {
            chosen = &c;
            break;
        }
    }

    auto& s = Current();
    Close();
    s.strength = strength;
    bool ready = chosen != nullptr;
    if (chosen) {
        if (!hasCheck) {
            encrypted->WriteKeyCheck(disk);
            disk.PutMeta(kMetaKeyId, chosen->Id());
        }
        if (!configured) {
            const bool hadMetaPair = MetaPair(disk).IsValid();
            if (MetaPair(disk).password != chosen->password || MetaPair(disk).salt != chosen->salt) {
                disk.PutMeta(kMetaPassword, chosen->password);
                disk.PutMeta(kMetaSalt, chosen->salt);
            }
            bool fromFile = keptFile && chosen == &candidates.front();
            if (!fromFile && hadMetaPair)
                Debug::LogWarning("prefs: keys.json does not open the encrypted entries; the pair " + chosen->Id() +
                                  " kept beside them does, and restored keys.json holds it again");
            if (!report.inMemory && !PrefsKeys::Keep(dataDir, *chosen))
                Debug::LogError("prefs: the pair stays in " + path + " only");
        }
    } else {
        const std::string* id = disk.FindMeta(kMetaKeyId);
        report.keysLocked = true;
        report.lockedKeyId = id ? *id : "unknown";
        Debug::LogError("prefs: the encrypted entries of " + path +
                        " open with no key file at hand (keys.json, the store's copy or one kept aside); they are "
                        "kept untouched and open with the key file whose keyId is " +
                        report.lockedKeyId + ": put it back as " + (fs::path(dataDir) / PrefsKeys::kFileName).string() +
                        ", or start with --reset-progress to start a new player (the old store is kept aside)");
        // This session's totals live in memory beside the untouched rows.
        s.sealedOverlay = std::make_unique<MemoryPrefStore>();
        encrypted = std::make_unique<EncryptedStore>(*s.sealedOverlay);
        PrefsKeys session = PrefsKeys::Random();
        encrypted->Init(session.password, session.salt, strength);
        session.Wipe();
    }
    for (auto& c : candidates) c.Wipe();
    s.store = std::move(store);
    s.encrypted = std::move(encrypted);
    s.report = report;
    return ready && !report.inMemory;
}

bool Prefs::OpenInMemory(KdfStrength strength) {
    PrefsKeys keys = PrefsKeys::Random();
    bool ready = Install(std::make_unique<MemoryPrefStore>(), keys, strength);
    keys.Wipe();
    return ready;
}

void Prefs::Close() {
    auto& s = Current();
    s.encrypted.reset();
    s.sealedOverlay.reset();
    s.store.reset();
    s.report = {};
}

bool Prefs::IsOpen() { return Current().store != nullptr; }

PrefStore& Prefs::Store() {
    EnsureOpen();
    return *Current().store;
}

EncryptedStore& Prefs::Encrypted() {
    EnsureOpen();
    return *Current().encrypted;
}

KdfStrength Prefs::Strength() { return Current().strength; }

const PrefsReport& Prefs::Report() { return Current().report; }

const PrefWriteFault& Prefs::WriteFault() { return Store().writeFault(); }

bool Prefs::Checkpoint() { return Store().Checkpoint(); }
