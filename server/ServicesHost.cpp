/*
 * Builds the services step by step and takes them down again. Start opens a store, puts a Hub over
 * it, binds the hub and then the web face, and last starts the threads that run the io_context, so
 * no hub handler runs while the parts are still being set up. Everything lives in State, whose hub
 * is given its io, store and clock. Stop closes the faces, lets the threads drain for a while,
 * then joins them before the hub goes.
 */
#include "server/ServicesHost.h"

#include <sodium.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "server/CatalogueFile.h"
#include "server/ServicesClock.h"
#include "server/hub/Hub.h"
#include "server/scores/RedisScoreStore.h"
#include "server/scores/SqliteScoreStore.h"
#include "server/web/WebFace.h"

namespace services {

// The order of the fields matters: they are destroyed from the last to the first, so web and hub
// go before io, store and clock, which the hub was built on.
struct ServicesHost::State {
    ServicesOptions options;
    ServicesClock clock;
    std::shared_ptr<ScoreStore> store;
    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::unique_ptr<hub::Hub> hub;
    std::unique_ptr<WebFace> web;
    std::vector<std::thread> threads;
    uint16_t port = 0;
    std::atomic<int> running{0};
    bool stopped = false;

    explicit State(const ServicesOptions& o) : options(o), clock(o.startUnixSeconds), io(std::max(o.threads, 1)) {}
};

std::string DefaultServicesDir() {
    std::filesystem::path base;
    // A variable that is set but empty counts as not set.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".local/share";
    else return {};
    return (base / "vantaro" / "services").string();
}

namespace {

// The built-in catalogue as the file the stores read, in the data folder: written whole to a
// temporary name and renamed, so a second process starting at once never reads half of it.
std::string WriteCatalogue(const std::filesystem::path& dir, std::string& error) {
    const auto path = dir / "catalogue.json";
    // The process id keeps two processes from writing to the same temporary file.
    const auto temporary = dir / ("catalogue.json." + std::to_string(::getpid()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << BuiltInCatalogueText();
        // Flushed here so that a full disk shows before the rename puts the file in place.
        if (!out.flush()) {
            error = "cannot write " + temporary.string();
            return {};
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = "cannot write " + path.string() + ": " + ec.message();
        return {};
    }
    return path.string();
}

// The store the options ask for (SQLite in the data folder, or Redis), or a reason there is none.
std::shared_ptr<ScoreStore> OpenStore(const ServicesOptions& options, std::string& error) {
    const std::string dir = options.dataDir.empty() ? DefaultServicesDir() : options.dataDir;
    if (dir.empty()) {
        error = "no data folder: give --data or set HOME";
        return nullptr;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot make the data folder " + dir + ": " + ec.message();
        return nullptr;
    }
    // The catalogue is written for Redis too, so a data folder is needed whichever store is used.
    const std::string catalogue = WriteCatalogue(dir, error);
    if (catalogue.empty()) return nullptr;
    if (!options.redis.empty()) {
        auto opened = RedisScoreStore::Open(options.redis, catalogue);
        if (!opened.ok()) {
            error = opened.error;
            return nullptr;
        }
        return std::shared_ptr<ScoreStore>(std::move(*opened.value));
    }
    auto opened = SqliteScoreStore::Open(dir, catalogue);
    if (!opened.ok()) {
        error = opened.error;
        return nullptr;
    }
    return std::shared_ptr<ScoreStore>(std::move(*opened.value));
}

}  // namespace

std::unique_ptr<ServicesHost> ServicesHost::Start(const ServicesOptions& options, std::string& error,
                                                  bool& addressInUse) {
    addressInUse = false;
    auto store = OpenStore(options, error);
    if (!store) return nullptr;
    return Start(options, std::move(store), error, addressInUse);
}

std::unique_ptr<ServicesHost> ServicesHost::Start(const ServicesOptions& options, std::shared_ptr<ScoreStore> store,
                                                  std::string& error, bool& addressInUse) {
    addressInUse = false;
    // The connections use libsodium for nonces and signatures, so it must be ready first; a result
    // of 1 means it already was, which is no failure.
    if (sodium_init() < 0) {
        error = "libsodium did not start";
        return nullptr;
    }
    if (options.threads < 1 || options.threads > 256) {
        error = "--threads must be 1 to 256";
        return nullptr;
    }
    if (!store) {
        error = "no score store";
        return nullptr;
    }
    auto state = std::make_unique<State>(options);
    state->store = std::move(store);
    state->hub = std::make_unique<hub::Hub>(state->io, *state->store, state->clock);
    if (!options.redis.empty() && !state->hub->ShareThrough({options.redis}, error)) return nullptr;
    if (!state->hub->Listen(options.listen, error, addressInUse)) return nullptr;
    state->port = state->hub->Port();
    if (!options.http.empty()) {
        WebOptions web{options.http, options.dataDir.empty() ? DefaultServicesDir() : options.dataDir, options.region};
        if (web.dataDir.empty()) {
            error = "no data folder: give --data or set HOME";
            return nullptr;
        }
        // addressInUse is passed to this bind as well, so on its own it does not tell which of the
        // two addresses was held.
        state->web = WebFace::Start(web, error, addressInUse);
        if (!state->web) {
            state->hub->Close();
            return nullptr;
        }
    }
    // Keeps io.run() from returning while the hub has nothing to do; Stop takes it away.
    state->work.emplace(state->io.get_executor());
    for (int i = 0; i < options.threads; ++i) {
        // Counted before the thread exists, so Stop cannot read 0 while one has yet to begin.
        state->running.fetch_add(1);
        state->threads.emplace_back([s = state.get()] {
            s->io.run();
            s->running.fetch_sub(1);
        });
    }
    return std::unique_ptr<ServicesHost>(new ServicesHost(std::move(state)));
}

ServicesHost::ServicesHost(std::unique_ptr<State> state) : state_(std::move(state)) {}

ServicesHost::~ServicesHost() { Stop(); }

uint16_t ServicesHost::HubPort() const { return state_->port; }

uint16_t ServicesHost::HttpPort() const { return state_->web ? state_->web->Port() : 0; }

// There is no lock and stopped is a plain bool, so two threads must not call this at once.
void ServicesHost::Stop() {
    if (state_->stopped) return;
    state_->stopped = true;
    if (state_->web) state_->web->Stop();
    state_->hub->Close();
    state_->work.reset();
    // Closed connections finish their handlers and the threads run dry; a peer that keeps a
    // write pending past the grace is cut off.
    for (int i = 0; i < 200 && state_->running.load() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // 200 waits of 10 ms make the grace about 2 seconds; stop() then ends run() even with work
    // left, so the joins do not wait on a slow peer.
    state_->io.stop();
    for (auto& t : state_->threads) t.join();
    // After the joins, as handlers on those threads may use the hub.
    state_->hub.reset();
}

}  // namespace services
