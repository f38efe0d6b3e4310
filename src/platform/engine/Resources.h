#pragma once
// The build's resource tree: assets loaded by a path relative to its root, without extension
// ("Localisation/DictionaryEN", "Sprites/answer_normal", "lang"). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Assets.h"

class Resources {
public:
    // Changing the root forgets every cached asset. Until set, the root is the one found
    // beside the program (EnginePaths::DefaultResourceRoot).
    static void SetRoot(const std::string& dir);
    static const std::string& Root();

    // Each tries the extensions of its kind in order and caches by path: a second load of the
    // same path gives the same object. Missing or unreadable: nullptr and a warning.
    static std::shared_ptr<TextAsset> LoadText(const std::string& path);       // .json .txt .bytes, none
    static std::shared_ptr<Sprite> LoadSprite(const std::string& path);        // .png (size from its header)
    static std::shared_ptr<Font> LoadFont(const std::string& path);            // .ttf .otf
    static std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path);  // .wav

    // A text standing in for the resource at `path` until the root changes (the console's
    // `fixture resource`, the tools' input files). False for a path that leaves the root.
    static bool PutText(const std::string& path, std::string text);

    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        if constexpr (std::is_same_v<T, TextAsset>) return LoadText(path);
        else if constexpr (std::is_same_v<T, Sprite>) return LoadSprite(path);
        else if constexpr (std::is_same_v<T, Font>) return LoadFont(path);
        else if constexpr (std::is_same_v<T, AudioClip>) return LoadAudioClip(path);
        else static_assert(sizeof(T) == 0, "no resource loader for this asset type");
    }

    // Shared with the package loader.
    // A relative path that stays below its root: not empty, no leading "/", no ".." part,
    // no backslash (a separator elsewhere) and no NUL (it would cut the name short).
    static bool IsSafeRelativePath(std::string_view path);
    // Fills frequency, channels and length from RIFF/WAVE bytes; false when they are not one.
    static bool ReadWavHeader(const std::vector<uint8_t>& wav, AudioClip& clip);
    // Width and height from a PNG's IHDR; false when the bytes are not a PNG.
    static bool ReadPngSize(const std::vector<uint8_t>& png, int& width, int& height);
};
