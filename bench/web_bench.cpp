// The web face on loopback, in the same run: a question complaint posted and stored (form read,
// checks, one SQLite insert) against a POST of the same body to an empty handler on a bare server
// of the same library. One kept-alive curl connection each; loops are bounded by the benchmark's
// time.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <sys/socket.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "server/web/WebFace.h"

namespace {

const std::string kBody = "version=1.0.4&comment=Two%20answers%20are%20right&questionId=57&language=EN";

uint16_t storedPort = 0;
uint16_t emptyPort = 0;

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Posts kBody over one connection for as long as the benchmark asks; an error ends the run.
void PostLoop(benchmark::State& state, uint16_t port, const char* path) {
    CURL* curl = curl_easy_init();
    if (!curl) return state.SkipWithError("no curl");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kBody.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
    for (auto _ : state) {
        long status = 0;
        if (curl_easy_perform(curl) != CURLE_OK ||
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            state.SkipWithError("the post failed");
            break;
        }
    }
    curl_easy_cleanup(curl);
}

void BM_StoredFeedbackPost(benchmark::State& state) { PostLoop(state, storedPort, "/call-back/soso.php"); }
void BM_EmptyHandlerPost(benchmark::State& state) { PostLoop(state, emptyPort, "/call-back/soso.php"); }

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    if (!bench::InitializeInterleaved(argc, argv)) return 1;
    const auto dir = bench::MakeTempDir("vantaro-web-bench");
    if (dir.empty()) return 1;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int status = 0;
    {
        std::string error;
        bool inUse = false;
        auto face = services::WebFace::Start({"127.0.0.1:0", dir.string(), "unknown"}, error, inUse);

        httplib::Server empty;
        empty.set_payload_max_length(services::kMaxBodyBytes);
        empty.set_tcp_nodelay(true);
        empty.Post("/call-back/soso.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("stored", "text/plain; charset=utf-8");
        });
        const int port = empty.bind_to_any_port("127.0.0.1");
        std::thread serving;
        if (port > 0) serving = std::thread([&empty] { empty.listen_after_bind(); });

        if (!face || port <= 0) {
            std::fprintf(stderr, "cannot serve on loopback: %s\n", error.c_str());
            status = 1;
        } else {
            while (!empty.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            storedPort = face->Port();
            emptyPort = static_cast<uint16_t>(port);
            bench::RegisterRepeated("BM_StoredFeedbackPost", BM_StoredFeedbackPost, benchmark::kMicrosecond);
            bench::RegisterRepeated("BM_EmptyHandlerPost", BM_EmptyHandlerPost, benchmark::kMicrosecond);
            bench::MedianKeeper keeper;
            benchmark::RunSpecifiedBenchmarks(&keeper);
            benchmark::Shutdown();
            std::fflush(stdout);
            if (keeper.Median("BM_StoredFeedbackPost") < 0 || keeper.Median("BM_EmptyHandlerPost") <= 0) status = 1;
            bench::PrintRatio(keeper, "feedback post vs empty handler", "BM_StoredFeedbackPost", "BM_EmptyHandlerPost",
                              "1.5x");
        }
        empty.stop();
        if (serving.joinable()) serving.join();
    }
    curl_global_cleanup();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}
