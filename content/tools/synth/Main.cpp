// vantaro-synth: renders the game's sound clips into a folder as "<asset name>.wav".
//
//   vantaro-synth <folder> [clip ...]     all clips, or only those named
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "synth/Clips.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [clip ...]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    std::vector<const synth::Clip*> clips;
    for (int i = 2; i < argc; ++i) {
        const synth::Clip* clip = synth::FindClip(argv[i]);
        if (!clip) {
            std::fprintf(stderr, "vantaro-synth: no clip named \"%s\"\n", argv[i]);
            return 2;
        }
        clips.push_back(clip);
    }
    if (clips.empty())
        for (const synth::Clip& clip : synth::Clips()) clips.push_back(&clip);

    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "vantaro-synth: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }

    // Each clip has its own seed, so rendering them side by side gives the same bytes.
    std::vector<std::vector<uint8_t>> files(clips.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < clips.size(); ++i)
        workers.emplace_back([&, i] { files[i] = synth::EncodeWav(synth::Render(*clips[i])); });
    for (std::thread& w : workers) w.join();

    for (size_t i = 0; i < clips.size(); ++i) {
        const fs::path path = folder / (std::string(clips[i]->name) + ".wav");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(files[i].data()), static_cast<std::streamsize>(files[i].size()));
        if (!out) {
            std::fprintf(stderr, "vantaro-synth: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
