#pragma once
// Small files for the resource and package tests: WAV and PNG bytes made by hand, a scratch
// folder, and a capture of the warnings logged.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"

namespace assetfixtures {

inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// 16-bit PCM. An odd-sized chunk comes before "fmt ", as some editors write, so a reader
// that ignores chunk padding loses its place.
inline std::vector<uint8_t> Wav(int frequency, int channels, int frames) {
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    PutTag(body, "LIST");
    Put32(body, 3);
    PutTag(body, "abc");  // three bytes and the pad byte
    PutTag(body, "fmt ");
    Put32(body, 16);
    Put16(body, 1);
    Put16(body, static_cast<uint16_t>(channels));
    Put32(body, static_cast<uint32_t>(frequency));
    Put32(body, static_cast<uint32_t>(frequency * channels * 2));
    Put16(body, static_cast<uint16_t>(channels * 2));
    Put16(body, 16);
    PutTag(body, "data");
    Put32(body, static_cast<uint32_t>(frames * channels * 2));
    body.resize(body.size() + static_cast<size_t>(frames * channels * 2), 0);
    std::vector<uint8_t> wav;
    PutTag(wav, "RIFF");
    Put32(wav, static_cast<uint32_t>(body.size()));
    wav.insert(wav.end(), body.begin(), body.end());
    return wav;
}

// Signature and IHDR only: enough for a reader that takes the size from the header.
inline std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) png.push_back(static_cast<uint8_t>(v >> (8 * i)));
    png.insert(png.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return png;
}

inline void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    WriteFile(file, std::vector<uint8_t>(text.begin(), text.end()));
}

// A fresh folder per test, removed afterwards.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / ("vantaro-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
};

class WarningLog {
public:
    WarningLog()
        : id_(Debug::AddSink([this](LogLevel level, const std::string& line) {
              if (level == LogLevel::Warning) lines.push_back(line);
          })) {}
    ~WarningLog() { Debug::RemoveSink(id_); }
    bool Contains(const std::string& part) const {
        for (auto& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    int id_;
};

}  // namespace assetfixtures
