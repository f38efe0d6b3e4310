/*
 * Brings a hub up in the constructor and takes it down in the destructor. The constructor listens
 * first and then starts threads that share one io_context, and Port() gives the port the hub ended
 * up on. A failed listen does not throw, so listening tells whether the hub can be used.
 */
#pragma once
// A hub on a free loopback port with its own threads and an in-memory store, for the tests.
#include <thread>
#include <vector>

#include <asio.hpp>

#include "server/CatalogueFile.h"
#include "server/MemoryScoreStore.h"
#include "server/ServicesClock.h"
#include "server/hub/Hub.h"

class LocalHub {
public:
    explicit LocalHub(services::hub::HubSettings settings = {}, std::optional<int64_t> start = std::nullopt,
                      int threads = 2)
        : clock(start), store(BuiltIn(true), BuiltIn(false)), hub(io, store, clock, settings), work(io.get_executor()) {
        std::string error;
        bool inUse = false;
        listening = hub.Listen("127.0.0.1:0", error, inUse);
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { io.run(); });
    }
    ~LocalHub() {
        hub.Close();
        work.reset();
        io.stop();
        for (auto& t : threads_) t.join();
    }
    uint16_t Port() const { return hub.Port(); }

    // The built-in catalogue's boards, or its achievements.
    static std::vector<services::CatalogueEntry> BuiltIn(bool boards) {
        std::vector<services::CatalogueEntry> b, a;
        std::string error;
        if (!services::ParseCatalogueText(services::BuiltInCatalogueText(), b, a, error)) std::abort();
        return boards ? b : a;
    }

    // The hub is built from io, store and clock, so they are declared before it and destroyed
    // after it.
    asio::io_context io;
    services::ServicesClock clock;
    services::MemoryScoreStore store;
    services::hub::Hub hub;
    bool listening = false;

private:
    // Keeps io.run() from returning while no handler is pending.
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::vector<std::thread> threads_;
};
