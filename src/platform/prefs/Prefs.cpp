#include "platform/prefs/Prefs.h"

#include <filesystem>

#include "platform/engine/Debug.h"
#include "platform/prefs/EncryptedStore.h"
#include "platform/prefs/PrefStore.h"
#include "platform/prefs/PrefsKeys.h"
#include "platform/prefs/SqlitePrefStore.h"

namespace {
struct State {
    std::unique_ptr<PrefStore> store;
    std::unique_ptr<EncryptedStore> encrypted;
    KdfStrength strength = KdfStrength::Standard;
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
}  // namespace

bool Prefs::Install(std::unique_ptr<PrefStore> store, const PrefsKeys& keys, KdfStrength strength) {
    Close();
    auto& s = Current();
    s.store = std::move(store);
    s.encrypted = std::make_unique<EncryptedStore>(*s.store);
    s.strength = strength;
    return s.encrypted->Init(keys.password, keys.salt, strength);
}

bool Prefs::Open(const std::string& dataDir, const Settings& settings, KdfStrength strength) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    std::string path = (fs::path(dataDir) / kFileName).string();
    std::string error;
    std::unique_ptr<PrefStore> store = SqlitePrefStore::Open(path, error);
    bool opened = store != nullptr;
    if (!opened) {
        Debug::LogError("prefs: cannot open " + path + ": " + error + "; entries are kept in memory only");
        store = std::make_unique<MemoryPrefStore>();
    }
    PrefsKeys keys = PrefsKeys::Resolve(settings, dataDir);
    bool ready = Install(std::move(store), keys, strength);
    keys.Wipe();
    return opened && ready;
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
    s.store.reset();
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
