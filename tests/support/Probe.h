/*
 * Writes each lifecycle event as "<object>:<event>" into one static journal, so a test can read
 * the order of events across several objects. The journal outlives the probes and the worlds, so a
 * test that compares all of it has to empty it first.
 */
#pragma once
// A component for engine tests: records its lifecycle and the calls it receives.
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

class Probe : public Component {
public:
    static std::vector<std::string>& Journal();  // "<object>:<event>", shared by all probes

    int counter = 0;
    float speed = 1.5f;
    std::string label;
    GameObject* target = nullptr;
    Probe* other = nullptr;
    std::vector<Probe*> others;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    // Counted and not journaled, so that frames do not bury the other events.
    void Update() override { ++updates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }

    void Ping() { Note("Ping"); }
    void Add(int n) { counter += n; }
    // With label "b", Describe("a", true) gives "ab!".
    std::string Describe(const std::string& prefix, bool loud) const { return prefix + label + (loud ? "!" : ""); }
    static int Twice(int n) { return n * 2; }

    int updates = 0;
    Coroutine kept;

private:
    void Note(const std::string& what) { Journal().push_back(gameObject->name + ":" + what); }
};
