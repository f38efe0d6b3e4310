/*
 * Turns relative asset paths into shared asset objects. The four typed loaders each hand
 * LoadCached a kind, a list of extensions and a lambda that fills in the asset; it checks the
 * path, asks the cache, searches the root and stores the result only when the lambda succeeds.
 * Root and cache live together in one State, which SetRoot resets and PutText writes to directly.
 * The WAV and PNG header readers work on bytes alone and touch none of that state.
 */
#include "platform/engine/Resources.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <system_error>

#include "platform/engine/Debug.h"
#include "platform/engine/EnginePaths.h"

namespace fs = std::filesystem;

namespace {
struct State {
    std::optional<std::string> root;
    // Keyed by kind and path: a text "lang" and a sprite "lang" are different assets.
    std::map<std::string, std::shared_ptr<Asset>> cache;
};

State& S() {
    static State state;
    return state;
}

// The first extension that names a regular file wins, so for "lang" a lang.json hides a lang.txt.
// The extension is appended, not substituted: "a.b" becomes "a.b.json". With the error_code
// overload, a filesystem error counts as not found instead of throwing.
std::optional<fs::path> Find(const std::string& path, std::initializer_list<const char*> extensions) {
    std::error_code ec;
    for (const char* ext : extensions) {
        fs::path file = fs::path(Resources::Root()) / (path + ext);
        if (fs::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

// Reads at most `limit` bytes (all when 0).
std::optional<std::vector<uint8_t>> ReadBytes(const fs::path& file, size_t limit = 0) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (limit) {
        bytes.resize(limit);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
        // A file shorter than the limit is no failure here: a 10-byte file read with limit 24
        // gives 10 bytes, so the caller has to check the size.
        bytes.resize(static_cast<size_t>(in.gcount()));
    } else {
        // One read of the whole file, its size asked first.
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec) return std::nullopt;
        bytes.resize(size_t(size));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A short read fails, but an empty file passes as an empty vector: zero bytes asked for,
        // zero read.
        if (in.bad() || size_t(in.gcount()) != bytes.size()) return std::nullopt;
    }
    return bytes;
}

std::string LastPart(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The top byte is widened to unsigned before the shift, because as a promoted int a value of 0x80
// or more would reach the sign bit. Reading byte by byte also works at any alignment.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Most significant byte first, as PNG stores its numbers: 00 00 01 00 gives 256.
uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The shared front half of every load: refuse a path that leaves the root, answer from the
// cache, otherwise let `make` build the asset from the file found.
template <class T, class Make>
std::shared_ptr<T> LoadCached(const char* kind, const std::string& path, std::initializer_list<const char*> extensions,
                              Make make) {
    if (!Resources::IsSafeRelativePath(path)) {
        Debug::LogWarning("Resources: refused path \"" + path + "\"");
        return nullptr;
    }
    std::string key = std::string(kind) + ':' + path;
    auto& cache = S().cache;
    // The cast has no runtime check. It holds because the kind in the key fixes the stored type,
    // so each kind string must belong to one asset type.
    if (auto it = cache.find(key); it != cache.end()) return std::static_pointer_cast<T>(it->second);

    auto file = Find(path, extensions);
    if (!file) {
        // Appended piece by piece: GCC 12 warns falsely on a chain of + here.
        std::string message = "Resources: no ";
        message.append(kind).append(" at \"").append(path).append("\"");
        Debug::LogWarning(message);
        return nullptr;
    }
    auto asset = std::make_shared<T>();
    asset->name = LastPart(path);
    asset->path = path;
    // A failed build returns before the cache is written, so the next load of this path tries the
    // disk again.
    if (!make(*file, *asset)) {
        std::string message = "Resources: unreadable ";
        message.append(kind).append(" ").append(file->string());
        Debug::LogWarning(message);
        return nullptr;
    }
    cache[key] = asset;
    return asset;
}
}  // namespace

// Assets already handed out stay valid through their shared pointers; the cache merely drops its
// own share. Texts placed by PutText go as well.
void Resources::SetRoot(const std::string& dir) {
    S().root = dir;
    S().cache.clear();
}

bool Resources::PutText(const std::string& path, std::string text) {
    if (!IsSafeRelativePath(path)) return false;
    auto asset = std::make_shared<TextAsset>();
    asset->name = LastPart(path);
    asset->path = path;
    asset->text = std::move(text);
    // This must match the key LoadCached builds for texts, so that LoadText finds the entry before
    // it looks at the disk. An earlier entry is replaced, while holders of the old object keep the
    // old text.
    S().cache["TextAsset:" + path] = std::move(asset);
    return true;
}

// The default is looked up on the first call and then kept. The reference points into the shared
// state, so a later SetRoot changes what it reads.
const std::string& Resources::Root() {
    auto& root = S().root;
    if (!root) root = EnginePaths::DefaultResourceRoot();
    return *root;
}

std::shared_ptr<TextAsset> Resources::LoadText(const std::string& path) {
    // The empty extension comes last and lets a path carry its own: "a.xml" is tried as
    // "a.xml.json", "a.xml.txt" and "a.xml.bytes", then as it stands.
    return LoadCached<TextAsset>("TextAsset", path, {".json", ".txt", ".bytes", ""},
                                 [](const fs::path& file, TextAsset& asset) {
                                     auto bytes = ReadBytes(file);
                                     if (!bytes) return false;
                                     asset.text.assign(bytes->begin(), bytes->end());
                                     return true;
                                 });
}

std::shared_ptr<Sprite> Resources::LoadSprite(const std::string& path) {
    // Only the header: the window backend decodes the pixels when it first draws the sprite.
    return LoadCached<Sprite>("Sprite", path, {".png"}, [](const fs::path& file, Sprite& sprite) {
        // 24 bytes reach exactly to the end of the height: signature 8, chunk length 4, "IHDR" 4,
        // width 4, height 4.
        auto header = ReadBytes(file, 24);
        if (!header || !ReadPngSize(*header, sprite.width, sprite.height)) return false;
        sprite.file = file.string();
        return true;
    });
}

std::shared_ptr<Font> Resources::LoadFont(const std::string& path) {
    return LoadCached<Font>("Font", path, {".ttf", ".otf"}, [](const fs::path& file, Font& font) {
        // The contents are not read here, so a font counts as loaded once its file exists.
        font.file = file.string();
        return true;
    });
}

std::shared_ptr<AudioClip> Resources::LoadAudioClip(const std::string& path) {
    return LoadCached<AudioClip>("AudioClip", path, {".wav"}, [](const fs::path& file, AudioClip& clip) {
        auto bytes = ReadBytes(file);
        if (!bytes || !ReadWavHeader(*bytes, clip)) return false;
        // Moved only after the header has been parsed; the clip keeps the whole file, header
        // included.
        clip.wav = std::move(*bytes);
        return true;
    });
}

bool Resources::IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // Whole parts are compared, so "a/../b" is refused while "..a" passes. With <= a trailing
    // slash gives one last empty part, which is accepted.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool Resources::ReadWavHeader(const std::vector<uint8_t>& wav, AudioClip& clip) {
    const uint8_t* p = wav.data();
    const size_t size = wav.size();
    // The size test comes first so that both comparisons stay inside the buffer.
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;

    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    std::optional<uint64_t> dataSize;
    for (size_t at = 12; at + 8 <= size;) {
        const uint8_t* chunk = p + at;
        uint64_t length = Le32(chunk + 4);
        uint64_t available = size - (at + 8);
        // Offsets count from the chunk's start, its 8-byte header included. Sixteen available
        // bytes cover the last field read, at 20 and 21.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16 && available >= 16) {
            channels = Le16(chunk + 10);
            rate = Le32(chunk + 12);
            blockAlign = Le16(chunk + 20);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A writer that streamed the file may leave the size unset; the file's end counts.
            dataSize = std::min(length, available);
            // The walk ends at the first data chunk, so the format chunk must come before it;
            // otherwise channels is still 0 and the file is rejected below.
            break;
        }
        at += 8 + length + (length & 1);  // chunks are padded to even sizes
    }
    // Rules out both zero divisors used below. A data chunk of zero bytes still passes and gives
    // length 0. On failure the clip is left untouched.
    if (!dataSize || channels == 0 || rate == 0 || blockAlign == 0) return false;
    clip.channels = channels;
    clip.frequency = static_cast<int>(rate);
    const auto frames = *dataSize / blockAlign;  // whole frames; a partial one at the end does not count
    // For example, 176400 bytes with a block of 4 are 44100 frames, which at a rate of 44100 last
    // 1.0 second.
    clip.length = static_cast<float>(static_cast<double>(frames) / rate);
    return true;
}

bool Resources::ReadPngSize(const std::vector<uint8_t>& png, int& width, int& height) {
    static constexpr std::array<uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 24 || std::memcmp(png.data(), kSignature.data(), kSignature.size()) != 0) return false;
    if (std::memcmp(png.data() + 12, "IHDR", 4) != 0) return false;
    uint32_t w = Be32(png.data() + 16);
    uint32_t h = Be32(png.data() + 20);
    // The results are ints, so larger values are refused before the casts. The outputs are written
    // only on success.
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}
