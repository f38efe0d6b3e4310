// The content tools against what they are made of: a merge of 20,000 questions against parsing
// and writing the same file with the JSON library alone, and a store-size picture of the game
// screen against PNG-encoding the same pixels alone.
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>

#include "BenchSupport.h"
#include "app/ScreenCaptureInstall.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Files.h"
#include "platform/engine/Json.h"
#include "platform/engine/World.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Prefs.h"
#include "tools/HiResScreenShots.h"
#include "tools/QuestionConverters.h"

namespace fs = std::filesystem;

namespace {

constexpr int kQuestions = 20000;
// Set once in main before any benchmark runs, because the benchmark functions receive only their
// state. The merge and the plain rewrite have separate output files, so neither replaces the
// other's.
std::string batchPath, outPath, rawOutPath, shotPath;
// Borrowed from an object in main's world, so it is usable only while that world lives; main
// clears it before the world goes.
HiResScreenShots* tour = nullptr;

// A batch as the maker writes it: easy, medium and hard in turn, Answer1 right.
std::string MakeBatch() {
    Json list = Json::array();
    // The difficulty cycles with the index: 0, 1, 2, 3 give 1, 2, 3, 1, which spreads the 20,000
    // questions almost evenly over the three levels.
    for (int i = 0; i < kQuestions; ++i)
        list.push_back({{"id", 0},
                        {"Question", "Which of these is question number " + std::to_string(i) + " about?"},
                        {"Answer1", "The right one " + std::to_string(i)},
                        {"Answer2", "A wrong one"},
                        {"Answer3", "Another wrong one"},
                        {"Answer4", "Yet another"},
                        {"difficulty", 1 + i % 3},
                        {"correctAnswer", 1},
                        {"percent", ""}});
    return Json{{"questions", list}}.dump(4);
}

std::string ReadAll(const std::string& path) {
    std::string text, error;
    if (!Files::Read(path, text, error)) std::fprintf(stderr, "%s\n", error.c_str());
    return text;
}

// The merge as `vantaro-tools merge` does it: read, spread and shuffle, write whole, check.
void BM_Merge(benchmark::State& state) {
    // Made once, before the timed loop, with a fixed seed, so its set-up is not part of the
    // figure.
    Random random(1);
    for (auto _ : state) {
        const std::string text = ReadAll(batchPath);
        QuestJson batch;
        if (!QuestionTools::ReadDatabase(text, batchPath, batch).ok) state.SkipWithError("unreadable batch");
        // Starts from 0 again on each pass, so a merge does not inherit the ids counted by the one
        // before.
        int newId = 0;
        auto merged = QuestionTools::MergeBatch(nullptr, batch, newId, random);
        const std::string out = QuestionTools::WriteDatabase(merged.questions);
        std::string error;
        if (!Files::WriteAtomically(outPath, out, error)) state.SkipWithError(error.c_str());
        // Checks the text still in memory, not the file read back, so the pass holds one read and
        // one write, like BM_ParseAndWrite.
        auto check = QuestionTools::CheckDatabase(out, outPath);
        benchmark::DoNotOptimize(check.kept);
    }
}

// The JSON library alone: parse the same file, write it out indented, the same way to disk.
void BM_ParseAndWrite(benchmark::State& state) {
    for (auto _ : state) {
        const std::string text = ReadAll(batchPath);
        Json j = Json::parse(text);
        const std::string out = j.dump(4, ' ', false) + "\n";
        std::string error;
        if (!Files::WriteAtomically(rawOutPath, out, error)) state.SkipWithError(error.c_str());
    }
}

void BM_HiResShot(benchmark::State& state) {
    for (auto _ : state) tour->TakeHiResShot(1);
}

// The same picture's pixels, encoded alone.
void BM_PngEncode(benchmark::State& state) {
    // The blit below converts the loaded picture to 24-bit RGB without alpha. Loading and
    // converting happen before the loop, so only the encoding and writing of the PNG are timed.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, tour->resWidth, tour->resHeight, 24, SDL_PIXELFORMAT_RGB24);
    SDL_Surface* picture = IMG_Load(HiResScreenShots::ScreenShotName(0, 0, 1).c_str());
    // The null checks come first, so the blit never sees a missing surface. Whichever step fails,
    // both frees below are still reached.
    if (!surface || !picture || SDL_BlitSurface(picture, nullptr, surface, nullptr) != 0) {
        state.SkipWithError("no picture to encode");
    } else {
        for (auto _ : state)
            if (IMG_SavePNG(surface, shotPath.c_str()) != 0) state.SkipWithError("cannot encode");
    }
    if (picture) SDL_FreeSurface(picture);
    if (surface) SDL_FreeSurface(surface);
}

// For work too long to repeat many times per measurement: each repetition is a single pass, timed
// by the wall clock. With five repetitions the median is the third slowest, so one or two outliers
// do not set it.
benchmark::internal::Benchmark* RegisterSlow(const char* name, void (*fn)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    if (!bench::InitializeInterleaved(argc, argv)) return 1;
    const fs::path dir = bench::MakeTempDir("vantaro-tools-bench");
    if (dir.empty()) return 1;
    batchPath = (dir / "batch.json").string();
    outPath = (dir / "merged.json").string();
    rawOutPath = (dir / "raw.json").string();
    shotPath = (dir / "encoded.png").string();
    {
        // This block bounds the world's life: it is destroyed at the closing brace, before the
        // temporary folder is removed.
        std::string error;
        if (!Files::WriteAtomically(batchPath, MakeBatch(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // Preferences live in memory here, so the language and tutorial values set below stay out
        // of any store on disk. They are set before the scene loads, so it can find them as it
        // starts.
        Prefs::OpenInMemory();
        Application::Configure(dir.string(), EnginePaths::DefaultStreamingAssets());
        InstallScreenCapture();
        WorldOptions options;
        options.seed = 1;
        options.manualClock = true;
        World world(options);
        PlayerPrefs::SetString("language", "EN");
        PlayerPrefs::SetInt("tutorialShown", 1);
        if (!world.LoadScene("Game")) {
            std::fprintf(stderr, "cannot load the Game scene\n");
            return 1;
        }
        // Ten steps of 1/60 s advance the scene by about 0.17 s before the first picture.
        for (int i = 0; i < 10; ++i) world.Step(1.0 / 60);
        GameObject* holder = world.CreateObject("Shots", nullptr);
        tour = holder->AddComponent<HiResScreenShots>();
        // It also leaves the file that BM_PngEncode loads, so that benchmark does not depend on
        // BM_HiResShot having run first.
        tour->TakeHiResShot(1);  // the first picture also loads the fonts and pictures once

        bench::RegisterRepeated("BM_Merge", BM_Merge, benchmark::kMillisecond);
        bench::RegisterRepeated("BM_ParseAndWrite", BM_ParseAndWrite, benchmark::kMillisecond);
        RegisterSlow("BM_HiResShot", BM_HiResShot);
        RegisterSlow("BM_PngEncode", BM_PngEncode);
        bench::MedianKeeper keeper;
        benchmark::RunSpecifiedBenchmarks(&keeper);
        benchmark::Shutdown();
        std::fflush(stdout);
        bench::PrintRatio(keeper, "merge vs parse and write", "BM_Merge", "BM_ParseAndWrite", "1.5x");
        bench::PrintRatio(keeper, "hi-res shot vs png encode", "BM_HiResShot", "BM_PngEncode", "1.5x");
        // The median is in nanoseconds, so 450,000,000 prints as 450 ms. Without a positive median
        // the line is left out.
        if (double shot = keeper.Median("BM_HiResShot"); shot > 0)
            std::printf("figure hi-res shot: %.0f ms (goal <= 600 ms)\n", shot / 1e6);
        tour = nullptr;
        Prefs::Close();
    }
    std::error_code ec;
    // The error_code form does not throw on a file system error, so a failed clean-up leaves the
    // exit status at 0.
    fs::remove_all(dir, ec);
    return 0;
}
