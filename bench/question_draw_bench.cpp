// Drawing a question from a 20,000-question database, worst case (every question of the
// rung already shown, so every one costs a seen-count look-up), against a plain scan of the
// same list; and reading the database file into records against reading its bytes.
// After the runs it prints one "figure" line per result, from the medians of the repetitions.
#include <benchmark/benchmark.h>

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

#include "platform/engine/Debug.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Prefs.h"
#include "platform/questdb/QuestDatabase.h"
#include "quiz/QuestionsHolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kQuestions = 20000;
constexpr int kDrawRung = 8;

QuestionsHolder* bank = nullptr;
std::string databasePath;

// Texts of the shipped databases' shape (a long question, short answers, some accents), so
// the file is near 7 MB.
QuestJson MakeDatabase() {
    QuestJson db;
    db.questions.reserve(kQuestions);
    const std::string stem = "Quelle est la réponse exacte à cette question de culture générale numéro ";
    const std::string words[] = {"Paris", "Lyon", "Marseille", "Toulouse", "Nice", "Nantes", "Strasbourg", "Lille"};
    for (int i = 0; i < kQuestions; ++i) {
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

void BM_QuestionDraw(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bank->GetQuestionForDifficulty(kDrawRung));
}

// The baseline: one walk over the list picking the rung's questions, and a random one of them.
void BM_PlainScan(benchmark::State& state) {
    std::vector<Quest*> found;
    for (auto _ : state) {
        found.clear();
        for (auto& q : bank->questions.questions)
            if (q.difficulty == kDrawRung) found.push_back(&q);
        benchmark::DoNotOptimize(found[Chance::game().Range(0, static_cast<int>(found.size()))]);
    }
}

// Reads a database file with one read into a string with room for the parser's padding, and
// parses it into records.
void LoadAndParse(benchmark::State& state, const std::string& path, size_t expected) {
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            state.SkipWithError("cannot open the database");
            if (fd >= 0) ::close(fd);
            return;
        }
        std::string text;
        text.reserve(static_cast<size_t>(st.st_size) + QuestDatabase::kPadding);
        text.resize(static_cast<size_t>(st.st_size));
        if (::read(fd, text.data(), text.size()) != st.st_size) state.SkipWithError("short read");
        ::close(fd);
        auto r = std::make_unique<QuestDatabaseResult>(QuestDatabase::Parse(text));
        if (!r->parsed || r->questions.questions.size() != expected) state.SkipWithError("database not read");
        benchmark::DoNotOptimize(r);
        // Dropping the records is the next load's business, not this one's.
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
}

// The baseline: the same bytes with one read.
void ReadBytes(benchmark::State& state, const std::string& path) {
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

void BM_DatabaseLoadAndParse(benchmark::State& state) { LoadAndParse(state, databasePath, kQuestions); }
void BM_DatabaseRead(benchmark::State& state) { ReadBytes(state, databasePath); }

// The largest database the game ships, read the same way.
const std::string shippedPath = VANTARO_SOURCE_DIR "/content/questions/databaseEN.json";
size_t shippedCount = 0;
void BM_ShippedLoadAndParse(benchmark::State& state) { LoadAndParse(state, shippedPath, shippedCount); }
void BM_ShippedRead(benchmark::State& state) { ReadBytes(state, shippedPath); }

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    // The draw and its baseline take turns, so a slow patch of the machine falls on both.
    if (!bench::InitializeInterleaved(argc, argv)) return 1;

    const fs::path dir = bench::MakeTempDir("vantaro-question-bench");
    if (dir.empty()) return 1;
    {
        WorldOptions options;
        options.seed = 1;
        World world(options);
        // The seen-counts live in the store the game uses, on disk, so a draw pays its write.
        Settings settings;
        if (!Prefs::Open((dir / "store").string(), settings, KdfStrength::Minimum)) {
            std::fprintf(stderr, "cannot open the preference store\n");
            return 1;
        }

        const QuestJson db = MakeDatabase();
        databasePath = (dir / "databaseFR.json").string();
        std::ofstream(databasePath, std::ios::binary) << Json(db).dump(2);
        std::printf("database: %d questions, %.1f MB\n", kQuestions, double(fs::file_size(databasePath)) / 1e6);

        GameObject* holder = world.CreateObject("Bank", nullptr);
        bank = holder->AddComponent<QuestionsHolder>();
        world.Activate(holder);
        bank->questions = db;
        // Worst case: every question of the rung has been shown before.
        for (auto& q : bank->questions.questions)
            if (q.difficulty == kDrawRung) PlayerPrefs::SetInt("quest" + std::to_string(q.id), 1 + q.id % 3);

        bench::RegisterRepeated("BM_QuestionDraw", BM_QuestionDraw, benchmark::kMicrosecond);
        bench::RegisterRepeated("BM_PlainScan", BM_PlainScan, benchmark::kMicrosecond);
        bench::RegisterRepeated("BM_DatabaseLoadAndParse", BM_DatabaseLoadAndParse, benchmark::kMillisecond);
        bench::RegisterRepeated("BM_DatabaseRead", BM_DatabaseRead, benchmark::kMillisecond);
        {
            std::ifstream in(shippedPath, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const QuestDatabaseResult shipped = QuestDatabase::Parse(text);
            if (!shipped.parsed) {
                std::fprintf(stderr, "cannot read %s\n", shippedPath.c_str());
                return 1;
            }
            shippedCount = shipped.questions.questions.size();
            std::printf("shipped database EN: %zu questions\n", shippedCount);
        }
        bench::RegisterRepeated("BM_ShippedLoadAndParse", BM_ShippedLoadAndParse, benchmark::kMicrosecond);
        bench::RegisterRepeated("BM_ShippedRead", BM_ShippedRead, benchmark::kMicrosecond);

        bench::MedianKeeper keeper;
        benchmark::RunSpecifiedBenchmarks(&keeper);
        benchmark::Shutdown();
        std::fflush(stdout);

        bench::PrintRatio(keeper, "question draw vs scan", "BM_QuestionDraw", "BM_PlainScan", "12x");
        if (auto it = keeper.medians.find("BM_QuestionDraw"); it != keeper.medians.end())
            std::printf("figure question draw: %.3f ms (goal <= 0.25 ms)\n", it->second / 1e6);
        bench::PrintRatio(keeper, "database parse vs read", "BM_DatabaseLoadAndParse", "BM_DatabaseRead", "10x");
        // The shipped database may cost no more per byte read than the large one does.
        {
            const double lp = keeper.Median("BM_DatabaseLoadAndParse"), lr = keeper.Median("BM_DatabaseRead");
            const double sp = keeper.Median("BM_ShippedLoadAndParse"), sr = keeper.Median("BM_ShippedRead");
            const double large = lp / lr, shipped = sp / sr;
            if (lp > 0 && lr > 0 && sp > 0 && sr > 0)
                std::printf("figure shipped EN database parse vs read: %.2fx (goal <= %.2fx)\n", shipped, large);
        }
        bank = nullptr;
        Prefs::Close();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
