// vantaro-services: the rooms hub, the score service and the web face in one program.
#include <CLI/CLI.hpp>

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "server/ServicesClock.h"
#include "server/ServicesHost.h"
#include "server/web/FeedbackStore.h"

// Runs in one of two ways: feedback export prints the stored posts and ends, while a plain run
// starts the host and waits for a stop signal. It ends with 1 when something cannot be opened or
// started and with 2 for a --now that does not read; CLI11 picks the code for bad options.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a throw ends the run with its message
    services::ServicesOptions options;
    // The options leave the web face off by default; the program turns it on.
    options.http = "127.0.0.1:8787";
    std::string now;
    CLI::App app{"vantaro-services: the rooms hub, the score service and the web face"};
    app.add_option("--listen", options.listen, "the hub's HOST:PORT (port 0: any free one)")->capture_default_str();
    app.add_option("--http", options.http, "the web face's HOST:PORT")->capture_default_str();
    app.add_option("--data", options.dataDir,
                   "data folder (default: $XDG_DATA_HOME or ~/.local/share, then vantaro/services)");
    app.add_option("--redis", options.redis, "HOST:PORT of a Redis shared with other hubs");
    app.add_option("--threads", options.threads, "network threads")->capture_default_str()->check(CLI::Range(1, 256));
    app.add_option("--region", options.region, "the region answer: inside, outside or unknown (unknown asks)")
        ->capture_default_str()
        ->check(CLI::IsMember({"inside", "outside", "unknown"}));
    app.add_option("--now", now, "start the clock at this UTC moment (ISO-8601, e.g. 2026-12-25T06:59:00Z)");
    auto* feedback = app.add_subcommand("feedback", "the stored question feedback");
    auto* exportFeedback = feedback->add_subcommand("export", "print every stored post, one JSON object a line");
    feedback->require_subcommand(1);
    // Both levels need fallthrough for the program's options to follow the subcommand, as in
    // feedback export --data DIR.
    feedback->fallthrough();
    exportFeedback->fallthrough();
    CLI11_PARSE(app, argc, argv);
    if (exportFeedback->parsed()) {
        const std::string dir = options.dataDir.empty() ? services::DefaultServicesDir() : options.dataDir;
        std::string error;
        auto store = dir.empty() ? nullptr : services::FeedbackStore::Open(dir, error);
        if (!store || !store->Export(std::cout, error)) {
            std::cerr << "vantaro-services: " << (dir.empty() ? "no data folder: give --data or set HOME" : error)
                      << "\n";
            return 1;
        }
        return 0;
    }
    if (!now.empty()) {
        options.startUnixSeconds = services::ParseIsoUtc(now);
        if (!options.startUnixSeconds) {
            std::cerr << "vantaro-services: --now is not an ISO-8601 UTC time: " << now << "\n";
            return 2;
        }
    }

    // The signals are waited for, not handled, so stopping runs on this thread.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    // Blocked before the host starts, as new threads inherit the mask; otherwise a signal could
    // land on a network thread and end the process at once.
    if (pthread_sigmask(SIG_BLOCK, &stopping, nullptr) != 0) {
        std::cerr << "vantaro-services: cannot block the stop signals\n";
        return 1;
    }
    // A write to a closed peer then gives an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    bool inUse = false;
    auto host = services::ServicesHost::Start(options, error, inUse);
    if (!host) {
        std::cerr << "vantaro-services: " << error << "\n";
        return 1;
    }
    const auto colon = options.listen.rfind(':');
    std::cout << "listening on " << options.listen.substr(0, colon) << ":" << host->HubPort() << std::endl;
    if (host->HttpPort() != 0)
        std::cout << "web on " << options.http.substr(0, options.http.rfind(':')) << ":" << host->HttpPort()
                  << std::endl;
    int signal = 0;
    // Needs the signals blocked above; one that came during Start is still pending and makes this
    // return at once.
    sigwait(&stopping, &signal);
    host->Stop();
    return 0;
}
