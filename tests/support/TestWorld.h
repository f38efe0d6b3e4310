/*
 * Sets up the shared services a World needs in a test and takes them down in reverse order. Time
 * moves only when a test asks for it, through Frames or Seconds, and what is logged meanwhile
 * collects in logs for the checks to search.
 */
#pragma once
// A small world for unit tests: the headless backend, a fixed clock and seed, in-memory
// preference stores, and the log captured.
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/prefs/Prefs.h"

struct LogLine {
    LogLevel level;
    std::string text;
};

class TestWorld {
public:
    explicit TestWorld(uint64_t seed = 1, const std::string& startUtc = "2026-12-23T12:00:00Z", int zoneMinutes = 0,
                       bool openPrefs = true)
        : ownsPrefs_(openPrefs && !Prefs::IsOpen()) {
        // Stores that are already open stay in use and are left open at the end.
        if (ownsPrefs_) Prefs::OpenInMemory();
        // Added before the world is built, so that messages from its construction are caught too.
        sink_ = Debug::AddSink([this](LogLevel l, const std::string& t) { logs.push_back({l, t}); });
        WorldOptions o;
        o.seed = seed;
        o.manualClock = true;
        // The start time is dereferenced unchecked, so it must be a valid ISO time.
        o.start = *ParseIsoUtc(startUtc);
        o.zoneOffsetMinutes = zoneMinutes;
        world_ = std::make_unique<World>(o);
    }
    ~TestWorld() {
        // The world goes first, while objects being destroyed can still log and reach the
        // preferences.
        world_.reset();
        Debug::RemoveSink(sink_);
        if (ownsPrefs_) Prefs::Close();
    }

    World& world() { return *world_; }
    World* operator->() { return world_.get(); }

    // A root (or child) object; call Wake once the tree is built to run Awake/OnEnable.
    GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
        return world_->CreateObject(name, parent);
    }
    void Wake(GameObject* o) { world_->Activate(o); }
    bool Load(const std::string& name, const Json& scene) { return world_->LoadSceneFromJson(name, scene); }

    void Frames(int n) {
        // Sixty frames make one second of world time.
        for (int i = 0; i < n; ++i) world_->Step(1.0 / 60.0);
    }
    void Seconds(double s) { world_->Tick(s); }

    bool Logged(const std::string& part, LogLevel level) const {
        for (auto& l : logs)
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    int CountLogs(LogLevel level) const {
        int n = 0;
        for (auto& l : logs) n += l.level == level;
        return n;
    }

    std::vector<LogLine> logs;

private:
    bool ownsPrefs_;
    int sink_ = 0;
    std::unique_ptr<World> world_;
};
