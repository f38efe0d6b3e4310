#pragma once
// The services' clock: UTC seconds that start at a given moment (tests pin the day) and run on
// with the machine's steady clock, or the system's clock when no start is given.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace services {

class ServicesClock {
public:
    explicit ServicesClock(std::optional<int64_t> startUnixSeconds = std::nullopt)
        : start_(startUnixSeconds), began_(std::chrono::steady_clock::now()) {}

    int64_t NowUnixSeconds() const {
        if (!start_) {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        }
        return *start_ +
               std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began_).count();
    }

private:
    std::optional<int64_t> start_;
    std::chrono::steady_clock::time_point began_;
};

// "2026-12-25T06:59:00Z" (seconds and the zone optional; only UTC offsets of Z or +00:00) as
// Unix seconds; no value when it does not read.
std::optional<int64_t> ParseIsoUtc(const std::string& text);

}  // namespace services
