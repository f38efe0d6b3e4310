// The push scheduler's due check, run each frame, with 10,000 requests waiting against none.
// After the runs it prints one "figure" line, from the medians of the repetitions.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdio>
#include <memory>

#include "platform/engine/World.h"
#include "platform/push/LocalPushService.h"
#include "platform/push/SendAfter.h"

namespace {

constexpr int kPending = 10000;
constexpr const char* kAppId = "3c1d6a40-5b2e-4f0a-9d11-0a5e7c2b1e01";

// A world of its own whose only frame work is one scheduler's pump.
struct Scheduled {
    std::unique_ptr<World> world;
    std::unique_ptr<LocalPushService> push;

    explicit Scheduled(int pending) {
        WorldOptions o;
        o.manualClock = true;
        o.start = *ParseIsoUtc("2026-12-23T12:00:00Z");
        world = std::make_unique<World>(o);
        push = std::make_unique<LocalPushService>("", nullptr);  // in memory: the file is not weighed
        push->StartInit(kAppId, nullptr);
        push->UserDidProvideConsent(true);
        LocalPushService* p = push.get();
        world->AddFrameHook([p] { p->Pump(); });
        for (int i = 0; i < pending; ++i) {
            // Spread over the coming weeks, none due while the benchmark runs.
            UtcTime due = o.start + std::chrono::days(1) + std::chrono::minutes(i);
            Json request = {{"contents", {{"en", "Come back"}}},
                            {"include_player_ids", Json::array({p->userId()})},
                            {"send_after", SendAfter::Format(due)}};
            p->PostNotification(request, nullptr, nullptr);
        }
        world->Step(1.0 / 60);  // the answers of the posts
    }
};

Scheduled* none = nullptr;
Scheduled* many = nullptr;

void Frames(benchmark::State& state, Scheduled& s) {
    for (auto _ : state) s.world->Step(1.0 / 60);
}
void BM_DueCheckNone(benchmark::State& state) { Frames(state, *none); }
void BM_DueCheck10000(benchmark::State& state) { Frames(state, *many); }

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    if (!bench::InitializeInterleaved(argc, argv)) return 1;
    Scheduled empty(0), full(kPending);
    if (full.push->pendingCount() != size_t(kPending)) {
        std::fprintf(stderr, "the scheduler kept %zu of %d requests\n", full.push->pendingCount(), kPending);
        return 1;
    }
    none = &empty;
    many = &full;
    bench::RegisterRepeated("BM_DueCheckNone", BM_DueCheckNone);
    bench::RegisterRepeated("BM_DueCheck10000", BM_DueCheck10000);
    bench::MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    std::fflush(stdout);
    bench::PrintRatio(keeper, "due check at 10000 vs none", "BM_DueCheck10000", "BM_DueCheckNone", "1.1x");
    return 0;
}
