// Opening the preference stores at start-up: a damaged 1 MB store (moved aside, its rows read
// back into a fresh one) against the same store undamaged. Both use the cheapest key
// derivation, so the figure is the store's own work. Prints one "figure" line at the end.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/Settings.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Prefs.h"

namespace fs = std::filesystem;

namespace {

fs::path root;
fs::path cleanCopy, damagedCopy;

bool MakeStore(const fs::path& dir) {
    if (!Prefs::Open(dir.string(), Settings(), KdfStrength::Minimum)) return false;
    // About as many entries as a long-played store: seen-counts of every question and totals.
    for (int i = 0; i < 30000; ++i) PlayerPrefs::SetInt("quest" + std::to_string(i), i % 7);
    for (int i = 0; i < 4000; ++i) EncryptedPrefs::SetString("total" + std::to_string(i), "4000000000");
    bool saved = PlayerPrefs::Save();
    Prefs::Close();
    return saved;
}

// A zeroed page in the middle of the file: the damage a failing disk leaves.
bool Damage(const fs::path& file) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    auto size = fs::file_size(file);
    f.seekp(std::streamoff(size / 2 / 4096 * 4096));
    std::string zeros(4096, '\0');
    f.write(zeros.data(), std::streamsize(zeros.size()));
    return bool(f);
}

void StartFrom(benchmark::State& state, const fs::path& source) {
    const fs::path data = root / "data";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(data, ec);
        fs::copy(source, data, fs::copy_options::recursive, ec);
        if (ec) state.SkipWithError("cannot copy the store");
        state.ResumeTiming();
        Prefs::Open(data.string(), Settings(), KdfStrength::Minimum);
        state.PauseTiming();
        Prefs::Close();
        state.ResumeTiming();
    }
}

void BM_StartClean(benchmark::State& state) { StartFrom(state, cleanCopy); }
void BM_StartDamaged(benchmark::State& state) { StartFrom(state, damagedCopy); }

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    if (!bench::InitializeInterleaved(argc, argv)) return 1;
    root = bench::MakeTempDir("vantaro-store-start-bench");
    if (root.empty()) return 1;
    cleanCopy = root / "clean";
    damagedCopy = root / "damaged";
    if (!MakeStore(cleanCopy)) {
        std::fprintf(stderr, "cannot make the store\n");
        return 1;
    }
    std::error_code ec;
    fs::copy(cleanCopy, damagedCopy, fs::copy_options::recursive, ec);
    if (ec || !Damage(damagedCopy / Prefs::kFileName)) {
        std::fprintf(stderr, "cannot make the damaged store\n");
        return 1;
    }
    std::printf("store: %ju bytes\n", uintmax_t(fs::file_size(cleanCopy / Prefs::kFileName)));
    // Every damaged start logs its recovery; the figure is not about the log.
    Debug::SetEcho(false, LogLevel::Error);

    bench::RegisterRepeated("BM_StartClean", BM_StartClean, benchmark::kMillisecond);
    bench::RegisterRepeated("BM_StartDamaged", BM_StartDamaged, benchmark::kMillisecond);
    bench::MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    std::fflush(stdout);
    bench::PrintRatio(keeper, "start with damaged store vs clean start", "BM_StartDamaged", "BM_StartClean", "3x");
    fs::remove_all(root, ec);
    return 0;
}
