/*
 * Converts instants to and from ISO-8601 text, runs the frame clock and draws random numbers.
 * Clock::Advance moves scaled and real time, and in manual mode the wall clock is worked out from
 * that same real time, so they move together. Random hands out queued scripted values before it
 * turns to its seeded engine, so a run of draws can be dictated or repeated.
 */
#include "platform/engine/Time.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/engine/Debug.h"

using namespace std::chrono;

std::string FormatIsoUtc(UtcTime t) {
    // floor rounds toward the past, so an instant before 1970 still gets a non-negative time of
    // day: one microsecond before the epoch prints as 1969-12-31T23:59:59.999999Z.
    auto days = floor<std::chrono::days>(t);
    year_month_day ymd{days};
    hh_mm_ss hms{t - days};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count()),
                  int(hms.subseconds().count()));
    return buf;
}

namespace {
// True when the text at `at` has the pattern's shape, 'd' standing for a digit. sscanf alone would
// take blanks, signs and short fields ("T-1:00:00" read as an hour before midnight).
bool Shaped(const std::string& text, size_t at, const char* pattern) {
    for (size_t i = 0; pattern[i]; ++i) {
        if (at + i >= text.size()) return false;
        char c = text[at + i];
        if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != pattern[i]) return false;
    }
    return true;
}
}  // namespace

std::optional<UtcTime> ParseIsoUtc(const std::string& text) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    int consumed = 0;
    if (!Shaped(text, 0, "dddd-dd-ddTdd:dd:dd")) return std::nullopt;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) < 6)
        return std::nullopt;
    size_t pos = size_t(consumed);
    long long micros = 0;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        ++pos;
        int digits = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            // Digits after the sixth are read but dropped, so the fraction is cut, not rounded.
            if (digits < 6) micros = micros * 10 + (text[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0) return std::nullopt;
        // Pads a short fraction to microseconds: ".5" gives 5, and five more steps make it 500000.
        for (int i = digits; i < 6; ++i) micros *= 10;
    }
    // Without a zone the text would be a local time, which this reader cannot place.
    if (pos >= text.size()) return std::nullopt;
    int offsetMinutes = 0;
    char c = text[pos];
    // Z must be the last character. The offset is already zero, so there is nothing to do.
    if (c == 'Z' && pos + 1 == text.size()) {
    } else if ((c == '+' || c == '-') && text.size() - pos == 6 && Shaped(text, pos + 1, "dd:dd")) {
        int oh = 0, om = 0;
        if (std::sscanf(text.c_str() + pos + 1, "%2d:%2d", &oh, &om) != 2 || oh > 23 || om > 59) return std::nullopt;
        offsetMinutes = (oh * 60 + om) * (c == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    // The shape check lets any digits through, so ranges are tested here: ok() refuses 2026-02-30,
    // and a leap second written as 60 is refused too.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    UtcTime t = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} + microseconds{micros};
    // The text shows the time at its offset, so the offset is taken away: 09:00+02:00 is 07:00
    // UTC.
    return t - minutes{offsetMinutes};
}

Clock::Clock() = default;

// A negative step moves no time but still counts as a frame. The unscaled delta is stored, so a
// scale changed during a frame alters deltaTime() at once, while scaled time already added stays.
void Clock::Advance(double realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    delta_ = realSeconds;
    realTime_ += realSeconds;
    scaledTime_ += realSeconds * timeScale_;
    ++frameCount_;
}

UtcTime Clock::UtcNow() const {
    if (!manual_) return time_point_cast<microseconds>(system_clock::now());
    // Worked out from the base each time, so rounding to the microsecond does not build up. A base
    // of 07:00:00 set at real time 12.0 and read at 13.5 gives 07:00:01.5.
    return manualBase_ + microseconds(llround((realTime_ - manualBaseReal_) * 1e6));
}

UtcTime Clock::LocalNow() const { return UtcNow() + minutes(zoneOffsetMinutes_); }

void Clock::SetManual(UtcTime start) {
    manual_ = true;
    SetUtcNow(start);
}

// Turns manual mode on as well. The two bases must change together, or real time from before the
// call would be added to the new instant.
void Clock::SetUtcNow(UtcTime now) {
    manual_ = true;
    manualBase_ = now;
    manualBaseReal_ = realTime_;
}

Random::Random(uint64_t seed) : engine_(seed) {}

void Random::Seed(uint64_t seed) {
    engine_.seed(seed);
    // Leftover scripted values would otherwise come out ahead of the newly seeded sequence.
    scripted_.clear();
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range gives its lower bound and uses up neither a scripted value nor an engine
    // draw.
    if (maxExclusive <= minInclusive) return minInclusive;
    // A value that does not fit is logged and dropped, and the next is tried. With 3, 1.5 and 2
    // queued, Range(0, 3) drops the first two and returns 2.
    while (!scripted_.empty()) {
        double v = scripted_.front();
        scripted_.pop_front();
        // Compared as a double first: converting a value outside int's range (or NaN) is undefined.
        if (v >= minInclusive && v < maxExclusive && v == std::floor(v)) return static_cast<int>(v);
        Debug::LogError("random: scripted value " + std::to_string(v) + " is outside [" + std::to_string(minInclusive) +
                        ", " + std::to_string(maxExclusive) + ")");
    }
    // The distribution includes both ends, hence the minus one, which cannot overflow because the
    // maximum is above the minimum here.
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(engine_);
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
    while (!scripted_.empty()) {
        double v = scripted_.front();
        scripted_.pop_front();
        if (v >= minInclusive && v <= maxInclusive) return static_cast<float>(v);
        Debug::LogError("random: scripted value " + std::to_string(v) + " is outside [" + std::to_string(minInclusive) +
                        ", " + std::to_string(maxInclusive) + "]");
    }
    // Drawn as a double below the maximum; narrowing to float can round up to the maximum itself.
    std::uniform_real_distribution<double> dist(minInclusive, maxInclusive);
    return static_cast<float>(dist(engine_));
}

float Random::value() { return Range(0.0f, 1.0f); }
