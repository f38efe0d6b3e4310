/*
 * Opens zip archives as packages and serves their entries as text and audio assets by bare file
 * name. Opening gathers the entry list into a private result, so it can run on a worker thread;
 * registering, logging and completing requests wait for the thread that calls LoadFromFile or
 * PumpRequests. The registry refuses a second package for a file that is still open, but callers
 * own the packages. Async loads complete only through PumpRequests. A package caches the assets it
 * loaded until it is unloaded or destroyed.
 */
#include "platform/engine/AssetBundle.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/Resources.h"

namespace fs = std::filesystem;

// What a worker thread hands back: an open archive and its entries, or why it failed.
// Log lines wait for the main thread, since the log is not shared across threads.
struct AssetBundleOpener {
    struct Opened {
        std::string path;
        std::string key;
        zip* archive = nullptr;
        std::vector<AssetBundle::Entry> entries;
        std::vector<std::string> warnings;

        Opened() = default;
        // Nulling the source's archive leaves one owner, so a moved-from object closes nothing.
        // Assignment is deleted below; it would first have to close the archive already held.
        Opened(Opened&& other) noexcept
            : path(std::move(other.path)), key(std::move(other.key)), archive(std::exchange(other.archive, nullptr)),
              entries(std::move(other.entries)), warnings(std::move(other.warnings)) {}
        Opened& operator=(Opened&&) = delete;
        ~Opened() {
            if (archive) zip_discard(archive);
        }
    };

    // Resolves symlinks and dot segments, so different spellings of one file share a key. If that
    // fails, the absolute path is tidied as text only, with symlinks left in.
    static std::string KeyOf(const std::string& path) {
        std::error_code ec;
        fs::path canonical = fs::weakly_canonical(path, ec);
        return ec ? fs::absolute(path, ec).lexically_normal().string() : canonical.string();
    }

    static std::string AssetNameOf(const std::string& entryName) {
        auto slash = entryName.rfind('/');
        std::string file = slash == std::string::npos ? entryName : entryName.substr(slash + 1);
        auto dot = file.rfind('.');
        // Drops only the last extension: "data/quiz.en.json" gives "quiz.en". A leading dot
        // doesn't start one, so ".notes" stays whole.
        return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    }

    // Async loads run this on a worker thread, so it writes only to its own result. A null archive
    // there means failure; otherwise the caller must take the archive out, or the result's
    // destructor closes it.
    static Opened Open(const std::string& path) {
        Opened result;
        result.path = path;
        result.key = KeyOf(path);
        int error = 0;
        zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (!archive) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, error);
            result.warnings.push_back("AssetBundle: cannot open " + path + ": " + zip_error_strerror(&ze));
            zip_error_fini(&ze);
            return result;
        }
        result.archive = archive;
        zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
            if (!raw) continue;
            std::string name = raw;
            if (name.empty() || name.back() == '/') continue;  // folders hold no asset
            // An entry that names a place outside the package is never served.
            if (!Resources::IsSafeRelativePath(name)) {
                result.warnings.push_back("AssetBundle: ignored entry \"" + name + "\" in " + path);
                continue;
            }
            std::string assetName = AssetNameOf(name);
            if (assetName.empty()) continue;
            // The index is the entry's position in the archive, not in this list: if "a/" is entry
            // 0 and "a/x.txt" entry 1, the first item here carries index 1.
            result.entries.push_back({assetName, name, static_cast<unsigned long long>(i)});
        }
        return result;
    }
};

namespace {
using Opened = AssetBundleOpener::Opened;

struct Pending {
    std::shared_ptr<AssetBundleCreateRequest> request;
    std::future<Opened> opened;
};

// Open packages by canonical path. Weak, so a package that nobody holds closes itself.
std::map<std::string, std::weak_ptr<AssetBundle>>& Registry() {
    static std::map<std::string, std::weak_ptr<AssetBundle>> registry;
    return registry;
}

std::vector<Pending>& PendingRequests() {
    static std::vector<Pending> pending;
    return pending;
}

bool IsOpen(const std::string& key) {
    auto it = Registry().find(key);
    return it != Registry().end() && !it->second.expired();
}

void FlushWarnings(Opened& opened) {
    for (auto& line : opened.warnings) Debug::LogWarning(line);
    opened.warnings.clear();
}

std::string AlreadyLoaded(const std::string& path) {
    return "AssetBundle: " + path + " can't be opened because it is already loaded";
}
}  // namespace

void AssetBundleCreateRequest::Complete(std::shared_ptr<AssetBundle> bundle) {
    assetBundle = std::move(bundle);
    MarkDone();
}

AssetBundle::AssetBundle(std::string path, std::string key, zip* archive, std::vector<Entry> entries)
    : path_(std::move(path)), key_(std::move(key)), archive_(archive), entries_(std::move(entries)) {}

AssetBundle::~AssetBundle() {
    if (archive_) Unload(false);
}

// Takes over the archive, which the package closes from now on. Only a weak reference is stored,
// so the returned pointer is what keeps the package open.
std::shared_ptr<AssetBundle> AssetBundle::Register(const std::string& path, const std::string& key, zip* archive,
                                                   std::vector<Entry> entries) {
    std::shared_ptr<AssetBundle> bundle(new AssetBundle(path, key, archive, std::move(entries)));
    Registry()[key] = bundle;
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    if (IsOpen(AssetBundleOpener::KeyOf(path))) {
        Debug::LogWarning(AlreadyLoaded(path));
        return nullptr;
    }
    Opened opened = AssetBundleOpener::Open(path);
    FlushWarnings(opened);
    if (!opened.archive) return nullptr;
    return Register(path, opened.key, std::exchange(opened.archive, nullptr), std::move(opened.entries));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // launch::async is required: a deferred task would never report ready to the zero-length wait
    // in PumpRequests, and the request would hang. The path is captured by value because the
    // caller's string may be gone when the worker reads it.
    PendingRequests().push_back(
        {request, std::async(std::launch::async, [path] { return AssetBundleOpener::Open(path); })});
    return request;
}

void AssetBundle::PumpRequests() {
    auto& pending = PendingRequests();
    // Completing may start new requests from a caller's handler; take the finished ones out first.
    std::vector<Pending> finished;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            finished.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    // Ready requests complete in the order they were made. If two opened the same file, the first
    // registers its package; while that is open, the second logs a warning and completes with
    // null, and its own archive closes with `opened`.
    for (auto& done : finished) {
        Opened opened = done.opened.get();
        FlushWarnings(opened);
        std::shared_ptr<AssetBundle> bundle;
        if (opened.archive) {
            // Checked here rather than at the request: the other copy may have closed meanwhile.
            if (IsOpen(opened.key)) {
                Debug::LogWarning(AlreadyLoaded(opened.path));
            } else {
                bundle = Register(opened.path, opened.key, std::exchange(opened.archive, nullptr),
                                  std::move(opened.entries));
            }
        }
        done.request->Complete(std::move(bundle));
    }
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<std::shared_ptr<AssetBundle>> bundles;
    for (auto& [key, weak] : Registry())
        if (auto bundle = weak.lock()) bundles.push_back(std::move(bundle));
    return bundles;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllLoadedObjects) {
    // The list holds strong references, so packages can erase their registry records while the
    // loop runs. Loads still pending aren't touched and can open at a later PumpRequests.
    for (auto& bundle : GetAllLoadedAssetBundles()) bundle->Unload(unloadAllLoadedObjects);
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (auto& entry : entries_)
        if (std::find(names.begin(), names.end(), entry.assetName) == names.end()) names.push_back(entry.assetName);
    return names;
}

// Ignores the type: a name found here can still fail in LoadAudioClip if none of its entries is a
// WAVE clip. After Unload the answer is false for any name.
bool AssetBundle::Contains(const std::string& name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.assetName == name; });
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!archive_) return;
    zip_discard(archive_);
    archive_ = nullptr;
    entries_.clear();
    auto& registry = Registry();
    if (auto it = registry.find(key_); it != registry.end()) {
        // During destruction the weak reference has already expired, so lock() gives null and the
        // record goes. A record that belongs to another live package under the same key is left
        // alone.
        auto holder = it->second.lock();
        if (!holder || holder.get() == this) registry.erase(it);
    }
    if (unloadAllLoadedObjects) {
        // Callers may still share these assets, so their contents are emptied in place. Without
        // the flag, as in the destructor, the assets they hold keep their data.
        for (auto& [key, asset] : loaded_) {
            if (auto text = std::dynamic_pointer_cast<TextAsset>(asset)) {
                text->text.clear();
            } else if (auto clip = std::dynamic_pointer_cast<AudioClip>(asset)) {
                clip->wav.clear();
                clip->length = 0;
                clip->frequency = 0;
                clip->channels = 0;
            }
        }
    }
    loaded_.clear();
}

bool AssetBundle::ReadEntry(const Entry& entry, std::vector<uint8_t>& bytes) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, entry.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    zip_file_t* file = zip_fopen_index(archive_, entry.index, 0);
    if (!file) return false;
    bytes.resize(static_cast<size_t>(st.size));
    // An empty entry skips the read and succeeds with 0 == 0. A read error gives -1 and a short
    // read a smaller count, so both return false, and the buffer must not be used then.
    zip_int64_t read = bytes.empty() ? 0 : zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    return read == static_cast<zip_int64_t>(bytes.size());
}

// Straight into the text, with spare room behind it: a parser that reads a few bytes past
// the end (the question database's) works on it in place instead of copying it.
bool AssetBundle::ReadEntry(const Entry& entry, std::string& text) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, entry.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    zip_file_t* file = zip_fopen_index(archive_, entry.index, 0);
    if (!file) return false;
    // Reserving first means the resize needn't allocate again: an entry of 100 bytes gets size 100
    // with at least kTextPadding more of capacity behind it. A copy of the string may lose that
    // room.
    text.reserve(static_cast<size_t>(st.size) + kTextPadding);
    text.resize(static_cast<size_t>(st.size));
    zip_int64_t read = text.empty() ? 0 : zip_fread(file, text.data(), text.size());
    zip_fclose(file);
    return read == static_cast<zip_int64_t>(text.size());
}

// The first entry with the name wins, whatever its extension, and a failed read doesn't try the
// next one. An unknown name gives null without a log line. Repeated calls share one cached asset.
std::shared_ptr<TextAsset> AssetBundle::LoadTextAsset(const std::string& name) {
    if (!archive_) {
        Debug::LogWarning("AssetBundle: " + path_ + " is unloaded; no asset " + name);
        return nullptr;
    }
    // The type prefix keeps a text and a clip of the same name apart in the one cache, which is
    // what makes the static cast below valid.
    std::string key = "TextAsset:" + name;
    if (auto it = loaded_.find(key); it != loaded_.end()) return std::static_pointer_cast<TextAsset>(it->second);
    for (auto& entry : entries_) {
        if (entry.assetName != name) continue;
        auto text = std::make_shared<TextAsset>();
        if (!ReadEntry(entry, text->text)) {
            Debug::LogWarning("AssetBundle: cannot read " + entry.entryName + " in " + path_);
            return nullptr;
        }
        text->name = name;
        text->path = entry.entryName;
        loaded_[key] = text;
        return text;
    }
    return nullptr;
}

std::shared_ptr<AudioClip> AssetBundle::LoadAudioClip(const std::string& name) {
    if (!archive_) {
        Debug::LogWarning("AssetBundle: " + path_ + " is unloaded; no asset " + name);
        return nullptr;
    }
    std::string key = "AudioClip:" + name;
    if (auto it = loaded_.find(key); it != loaded_.end()) return std::static_pointer_cast<AudioClip>(it->second);
    // Several entries may share a name ("x.json" beside "x.wav"): the first WAVE one is the clip.
    bool found = false;
    for (auto& entry : entries_) {
        if (entry.assetName != name) continue;
        found = true;
        auto clip = std::make_shared<AudioClip>();
        // The header is parsed only after a complete read. A clip that fails is dropped and the
        // next entry gets a new one, so no half-filled data carries over or reaches the cache.
        if (!ReadEntry(entry, clip->wav) || !Resources::ReadWavHeader(clip->wav, *clip)) continue;
        clip->name = name;
        clip->path = entry.entryName;
        loaded_[key] = clip;
        return clip;
    }
    if (found) Debug::LogWarning("AssetBundle: " + name + " in " + path_ + " is not a WAVE clip");
    return nullptr;
}
