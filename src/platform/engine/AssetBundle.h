#pragma once
// Content packages: zip archives in the streaming-assets folder whose entries are found by
// asset name (the entry's file name without extension). A package stays open until Unload
// or until its last owner lets go; the same file cannot be open twice at a time.
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/engine/AsyncOperation.h"

struct zip;
class AssetBundle;

// A package opening on a worker thread. It is done, with `assetBundle` set (null when the
// package could not be opened), only once AssetBundle::PumpRequests has run on the main thread.
class AssetBundleCreateRequest : public AsyncOperation {
public:
    std::shared_ptr<AssetBundle> assetBundle;

private:
    friend class AssetBundle;
    void Complete(std::shared_ptr<AssetBundle> bundle);
};

class AssetBundle {
public:
    // nullptr and a warning when the file is missing, not a zip or already open.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    // Called by the frame loop: hands finished background opens to their requests.
    static void PumpRequests();

    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllLoadedObjects);

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // Spare capacity behind a text asset's bytes, for parsers that read past the end.
    static constexpr size_t kTextPadding = 64;

    // TextAsset (any entry, its raw bytes) or AudioClip (a WAVE entry). The same name gives
    // the same object again; an absent name, or a closed package, gives none.
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& name) {
        if constexpr (std::is_same_v<T, TextAsset>) return LoadTextAsset(name);
        else if constexpr (std::is_same_v<T, AudioClip>) return LoadAudioClip(name);
        else static_assert(sizeof(T) == 0, "packages hold texts and audio clips");
    }

    std::vector<std::string> GetAllAssetNames() const;  // in archive order, each once
    bool Contains(const std::string& name) const;

    // Closes the archive. With true the assets already taken out are emptied as well;
    // with false they stay as they are, owned by whoever holds them.
    void Unload(bool unloadAllLoadedObjects);
    bool isLoaded() const { return archive_ != nullptr; }
    const std::string& path() const { return path_; }

private:
    struct Entry {
        std::string assetName;  // file name without folder or extension
        std::string entryName;  // as stored in the archive
        unsigned long long index;
    };

    AssetBundle(std::string path, std::string key, zip* archive, std::vector<Entry> entries);
    static std::shared_ptr<AssetBundle> Register(const std::string& path, const std::string& key, zip* archive,
                                                 std::vector<Entry> entries);

    std::shared_ptr<TextAsset> LoadTextAsset(const std::string& name);
    std::shared_ptr<AudioClip> LoadAudioClip(const std::string& name);
    bool ReadEntry(const Entry& entry, std::vector<uint8_t>& bytes) const;
    bool ReadEntry(const Entry& entry, std::string& text) const;

    friend struct AssetBundleOpener;

    std::string path_;
    std::string key_;  // canonical file path, the key of the open-package registry
    zip* archive_ = nullptr;
    std::vector<Entry> entries_;
    std::map<std::string, std::shared_ptr<Asset>> loaded_;  // by kind and asset name
};
