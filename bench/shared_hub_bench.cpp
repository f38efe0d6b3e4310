// The round trip of a match message across two hubs sharing one Redis (A on one hub, B on the
// other: A → hub → Redis → hub → B and back) against the same round trip through one hub alone,
// in the same run. The hubs run in this process on threads of their own, over a private
// redis-server; every loop is bounded in count and time.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "BenchSupport.h"
#include "HubRooms.h"
#include "server/CatalogueFile.h"
#include "server/HubClient.h"
#include "server/MemoryScoreStore.h"
#include "server/ServicesHost.h"
#include "support/RedisServer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<services::ServicesHost> StartHub(std::shared_ptr<services::ScoreStore> store,
                                                 const std::string& redis) {
    services::ServicesOptions options;
    options.listen = "127.0.0.1:0";
    options.threads = 1;
    options.redis = redis;
    std::string error;
    bool inUse = false;
    auto host = services::ServicesHost::Start(options, std::move(store), error, inUse);
    if (!host) std::fprintf(stderr, "shared hub bench: %s\n", error.c_str());
    return host;
}

using bench::Echoer;
using bench::kMessage;
using bench::MakeRoom;
using bench::Room;

Room acrossHubs, oneHub;

void RoundTrips(benchmark::State& state, Room& room) {
    Echoer echo(*room.b);
    for (auto _ : state)
        if (!room.a->SendMessage(kMessage) || !room.a->NextRelay(2000)) {
            state.SkipWithError("round trip failed");
            break;
        }
}

void BM_TwoHubsRoundTrip(benchmark::State& state) { RoundTrips(state, acrossHubs); }
void BM_OneHubRoundTrip(benchmark::State& state) { RoundTrips(state, oneHub); }

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    if (!bench::InitializeInterleaved(argc, argv)) return 1;
    ::signal(SIGPIPE, SIG_IGN);
    testsupport::RedisServer redis;
    if (auto error = redis.Start(); !error.empty()) {
        std::fprintf(stderr, "shared hub bench: %s\n", error.c_str());
        return 1;
    }
    std::vector<services::CatalogueEntry> boards, achievements;
    std::string error;
    if (!services::ParseCatalogueText(services::BuiltInCatalogueText(), boards, achievements, error)) return 1;
    // One store for all: player ids stay distinct across the hubs.
    auto store = std::make_shared<services::MemoryScoreStore>(boards, achievements);
    auto first = StartHub(store, redis.Address());
    auto second = StartHub(store, redis.Address());
    auto alone = StartHub(store, {});
    if (!first || !second || !alone) return 1;
    acrossHubs = MakeRoom(first->HubPort(), second->HubPort(), 1);
    oneHub = MakeRoom(alone->HubPort(), alone->HubPort(), 1);
    if (!acrossHubs.a || !oneHub.a) {
        std::fprintf(stderr, "shared hub bench: cannot make the rooms\n");
        return 1;
    }
    bench::RegisterRepeated("BM_TwoHubsRoundTrip", BM_TwoHubsRoundTrip, benchmark::kMicrosecond);
    bench::RegisterRepeated("BM_OneHubRoundTrip", BM_OneHubRoundTrip, benchmark::kMicrosecond);
    bench::MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    acrossHubs = {};
    oneHub = {};
    std::fflush(stdout);
    bench::PrintRatio(keeper, "two hubs vs one hub", "BM_TwoHubsRoundTrip", "BM_OneHubRoundTrip", "2x");
    return 0;
}
