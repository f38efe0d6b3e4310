#pragma once
// Loaded assets. They are shared: a scene field, a cache and a package may all hold one.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Asset {
public:
    virtual ~Asset() = default;
    std::string name;  // asset name: file name without folder or extension
    std::string path;  // where it came from (resource path, package entry or file)
};

class TextAsset : public Asset {
public:
    std::string text;  // the raw bytes, UTF-8 for text
};

class Sprite : public Asset {
public:
    std::string file;  // PNG file on disk (empty for a sprite made in memory)
    int width = 0;
    int height = 0;
    std::shared_ptr<std::vector<uint8_t>> rgba;  // decoded pixels when made in memory or loaded
    std::shared_ptr<std::vector<uint8_t>> png;   // a PNG file's bytes held in memory (a download), decoded when drawn
};

class Font : public Asset {
public:
    std::string file;  // TTF/OTF on disk
};

class AudioClip : public Asset {
public:
    std::vector<uint8_t> wav;  // RIFF/WAVE bytes as stored
    float length = 0;          // seconds
    int frequency = 0;
    int channels = 0;
};

// A small material: a name and named float properties (for example "_Level").
class Material : public Asset {
public:
    std::map<std::string, float> floats;
    float GetFloat(const std::string& key) const {
        auto it = floats.find(key);
        return it == floats.end() ? 0.0f : it->second;
    }
    void SetFloat(const std::string& key, float v) { floats[key] = v; }
    bool HasProperty(const std::string& key) const { return floats.count(key) != 0; }
};
