#pragma once
// The animator: a state machine read from the scene file. States play clips that tween
// alpha, scale, offset, colour, fill and active flags of the object and its children;
// triggers move between states; animation events call operations by name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/BoundedRecord.h"
#include "platform/engine/Object.h"
#include "platform/engine/Registry.h"

struct AnimationKey {
    float time = 0;
    Json value;
};

struct AnimationTrack {
    std::string path;      // child path relative to the animator's object; "" = itself
    std::string property;  // "alpha", "scale", "offset", "color", "fill", "active"
    std::vector<AnimationKey> keys;
};

struct AnimationEvent {
    float time = 0;
    std::string function;
    std::vector<Json> args;
};

struct AnimationClip {
    std::string name;
    float length = 0;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    std::string next;  // state entered when a non-looping clip ends
    float speed = 1;
};

struct AnimatorTransition {
    std::string from;  // a state name or "any"
    std::string trigger;
    std::string to;
};

struct AnimatorController {
    std::string name;
    std::string entry;
    std::map<std::string, AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
};

// Scene files carry "clips" and "controllers". The scene loader reads each apart (refusing
// unknown keys and values of the wrong type, `error` saying where) and makes them known by
// name once the whole scene is good.
bool ReadAnimationClip(const std::string& name, const Json& j, AnimationClip& clip, std::string& error);
bool ReadAnimatorController(const std::string& name, const Json& j,
                            const std::function<std::shared_ptr<AnimationClip>(const std::string&)>& findClip,
                            AnimatorController& controller, std::string& error);
void AddAnimationClip(std::shared_ptr<AnimationClip> clip);
void AddAnimatorController(std::shared_ptr<AnimatorController> controller);
std::shared_ptr<AnimationClip> FindAnimationClip(const std::string& name);
std::shared_ptr<AnimatorController> FindAnimatorController(const std::string& name);

class Animator : public Component {
public:
    std::string controller;     // controller name from the scene file
    bool unscaledTime = false;  // runs while the game's time is stopped
    bool keepStateOnDisable = false;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void SetTrigger(const std::string& trigger);
    void ResetTrigger(const std::string& trigger);
    bool IsInState(const std::string& state) const { return state_ == state; }
    // Whether the state it is in, or the one a trigger already set leads to, ends with its own
    // object faded out: a window on its way out takes no taps, even in the frame of the trigger.
    bool Closing() const;
    const std::string& currentState() const { return state_; }
    float stateTime() const { return time_; }
    // The triggers received, in order, until read (the console and tests read them): the
    // latest ones, while recording is on (see SetRecordTriggers).
    std::vector<std::string> TakeReceivedTriggers();
    const std::deque<std::string>& receivedTriggers() const { return received_.items(); }
    // Whether animators made from now on keep their received triggers; a window nobody
    // reads switches it off.
    static void SetRecordTriggers(bool on);
    static bool recordTriggers();
    // Jumps to a state at once (scene start, tests).
    void Play(const std::string& state);

private:
    void Enter(const std::string& state);
    void Sample(float time);
    void FireEvents(float from, float to, bool inclusiveStart);
    bool TryTransitions();
    // The transition the first taker among `pending` would follow from `from`; `taken` is its index.
    const AnimatorTransition* NextTransition(const std::string& from, const std::vector<std::string>& pending,
                                             size_t& taken) const;
    std::shared_ptr<AnimatorController> ctrl_;
    std::string state_;
    float time_ = 0;
    std::vector<std::string> pending_;  // set and not yet taken, oldest first
    BoundedRecord<std::string> received_{256, recordTriggers()};
};
