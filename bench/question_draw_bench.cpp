// The question database as the game meets it, at 20,000 and 200,000 questions:
//   question draw at N: drawing a question with every question seen before, so each one of
//   the rung costs a seen-count look-up (the store holds 200,000 of them); at 20,000 also
//   against a plain scan of the same list.
//   database load vs read at N: the game's load path (the package opened, its entry read,
//   the text parsed into the bank's records, the bank's old records freed) against one
//   read() of the same uncompressed bytes.
// After the runs it prints one "figure" line per result, from the medians of the repetitions.
#include <benchmark/benchmark.h>
#include <zip.h>

#include "BenchSupport.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Prefs.h"
#include "platform/questdb/QuestDatabase.h"
#include "quiz/QuestionsHolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSizes[] = {20000, 200000};
constexpr int kDrawRung = 8;

QuestionsHolder* bank = nullptr;
World* world = nullptr;
std::map<int, std::string> packagePath, jsonPath;
std::map<int, QuestJson> databases;

// Texts of the shipped databases' shape (a long question, short answers, some accents): near
// 350 bytes a question.
QuestJson MakeDatabase(int count) {
    QuestJson db;
    db.questions.reserve(size_t(count));
    const std::string stem = "Quelle est la réponse exacte à cette question de culture générale numéro ";
    const std::string words[] = {"Paris", "Lyon", "Marseille", "Toulouse", "Nice", "Nantes", "Strasbourg", "Lille"};
    for (int i = 0; i < count; ++i) {
        Quest q;
        q.id = 100000 + i;
        q.Question = stem + std::to_string(i) + ", posée à l'étape " + std::to_string(i % 15 + 1) + " ?";
        q.Answer1 = words[i % 8] + " " + std::to_string(i);
        q.Answer2 = words[(i + 1) % 8] + " (" + std::to_string(i % 97) + ")";
        q.Answer3 = "près de " + words[(i + 2) % 8];
        q.Answer4 = words[(i + 3) % 8] + "-sur-Mer";
        q.difficulty = i % 15 + 1;
        q.correctAnswer = i % 4 + 1;
        q.percent = std::to_string(i % 101);
        db.questions.push_back(std::move(q));
    }
    return db;
}

// A package as the build writes the editions' ones: one entry, databaseFR.json, stored
// uncompressed.
bool WritePackage(const std::string& path, const std::string& text) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    const zip_int64_t index = src ? zip_file_add(z, "databaseFR.json", src, ZIP_FL_OVERWRITE) : -1;
    if (index < 0 && src) zip_source_free(src);
    const bool ok = index >= 0 && zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
    return zip_close(z) == 0 && ok;
}

// Every question seen once or more, as after a long time of play. The larger database holds
// the smaller one's ids, so one store serves both.
void MarkAllSeen(const QuestJson& db) {
    for (auto& q : db.questions) PlayerPrefs::SetInt("quest" + std::to_string(q.id), 1 + q.id % 3);
}

// The bank holds the database of that size (a load benchmark may have left another one).
void UseDatabase(int size) {
    if (bank->questions.questions.size() != size_t(size)) bank->questions = databases[size];
}

void BM_QuestionDraw(benchmark::State& state, int size) {
    UseDatabase(size);
    for (auto _ : state) benchmark::DoNotOptimize(bank->GetQuestionForDifficulty(kDrawRung));
}

// The baseline: one walk over the list picking the rung's questions, and a random one of them.
void BM_PlainScan(benchmark::State& state, int size) {
    UseDatabase(size);
    std::vector<Quest*> found;
    for (auto _ : state) {
        found.clear();
        for (auto& q : bank->questions.questions)
            if (q.difficulty == kDrawRung) found.push_back(&q);
        benchmark::DoNotOptimize(found[Chance::game().Range(0, static_cast<int>(found.size()))]);
    }
}

// The game's path: package, entry, records; the bank's previous records go in the timing.
void BM_DatabaseLoad(benchmark::State& state, int size) {
    for (auto _ : state) {
        auto package = AssetBundle::LoadFromFile(packagePath[size]);
        auto text = package ? package->LoadAsset<TextAsset>("databaseFR") : nullptr;
        if (!text || !bank->LoadDatabaseText(text->text, "databaseFR") ||
            bank->questions.questions.size() != size_t(size)) {
            state.SkipWithError("database not loaded");
            return;
        }
        package->Unload(false);
    }
}

// The baseline: the same bytes, uncompressed, with one read.
void BM_DatabaseRead(benchmark::State& state, int size) {
    const std::string& path = jsonPath[size];
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            state.SkipWithError("cannot open the database");
            if (fd >= 0) ::close(fd);
            return;
        }
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        if (::read(fd, bytes.data(), bytes.size()) != st.st_size) state.SkipWithError("short read");
        ::close(fd);
        benchmark::DoNotOptimize(bytes);
    }
}

// "<name>/<size>", as the figures look it up.
void Register(const char* name, void (*fn)(benchmark::State&, int), int size, benchmark::TimeUnit unit) {
    benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(size)).c_str(), fn, size)
        ->Unit(unit)
        ->UseRealTime()
        ->MinTime(bench::kMinSeconds)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    // Each figure and its baseline take turns, so a slow patch of the machine falls on both.
    if (!bench::InitializeInterleaved(argc, argv)) return 1;

    const fs::path dir = bench::MakeTempDir("vantaro-question-bench");
    if (dir.empty()) return 1;
    {
        WorldOptions options;
        options.seed = 1;
        World w(options);
        world = &w;
        // The seen-counts live in the store the game uses, on disk.
        Settings settings;
        if (!Prefs::Open((dir / "store").string(), settings, KdfStrength::Minimum)) {
            std::fprintf(stderr, "cannot open the preference store\n");
            return 1;
        }
        // Each load says so in the log; the figures are not about the log.
        Debug::SetEcho(false, LogLevel::Error);
        for (int size : kSizes) {
            databases[size] = MakeDatabase(size);
            const std::string text = Json(databases[size]).dump(2);
            jsonPath[size] = (dir / ("database" + std::to_string(size) + ".json")).string();
            packagePath[size] = (dir / ("data" + std::to_string(size))).string();
            std::ofstream(jsonPath[size], std::ios::binary) << text;
            if (!WritePackage(packagePath[size], text)) {
                std::fprintf(stderr, "cannot write the package %s\n", packagePath[size].c_str());
                return 1;
            }
            std::printf("database: %d questions, %.1f MB, package %.1f MB\n", size, double(text.size()) / 1e6,
                        double(fs::file_size(packagePath[size])) / 1e6);
        }

        MarkAllSeen(databases[kSizes[1]]);
        GameObject* holder = w.CreateObject("Bank", nullptr);
        bank = holder->AddComponent<QuestionsHolder>();
        w.Activate(holder);

        for (int size : kSizes) {
            Register("BM_QuestionDraw", BM_QuestionDraw, size, benchmark::kMicrosecond);
            Register("BM_DatabaseLoad", BM_DatabaseLoad, size, benchmark::kMillisecond);
            Register("BM_DatabaseRead", BM_DatabaseRead, size, benchmark::kMillisecond);
        }
        Register("BM_PlainScan", BM_PlainScan, kSizes[0], benchmark::kMicrosecond);

        bench::MedianKeeper keeper;
        benchmark::RunSpecifiedBenchmarks(&keeper);
        benchmark::Shutdown();
        std::fflush(stdout);

        auto at = [](const char* name, int size) { return std::string(name) + "/" + std::to_string(size); };
        const std::string draw20 = at("BM_QuestionDraw", kSizes[0]), scan20 = at("BM_PlainScan", kSizes[0]);
        bench::PrintRatio(keeper, "question draw vs scan", draw20.c_str(), scan20.c_str(), "12x");
        for (int size : kSizes) {
            if (double d = keeper.Median(at("BM_QuestionDraw", size)); d > 0)
                std::printf("figure question draw at %d: %.3f ms (goal <= 1 ms)\n", size, d / 1e6);
            const std::string figure = "database load vs read at " + std::to_string(size);
            bench::PrintRatio(keeper, figure.c_str(), at("BM_DatabaseLoad", size).c_str(),
                              at("BM_DatabaseRead", size).c_str(), "10x");
        }
        bank = nullptr;
        world = nullptr;
        Prefs::Close();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
