/*
 * Plays keyframe clips on scene objects through a small state machine. Clips and controllers are
 * read from JSON, checked, and put into two registries keyed by name; a controller's states point
 * straight at their clips, so clips have to be findable before the controller is read, and the
 * controller registered before an Animator awakes. Triggers wait in pending_ until Update, which
 * takes transitions first, then advances time_, writes the sampled values into the target objects
 * and fires the clip's events. Events can call back into the same animator, which is why several
 * steps copy state or recheck it.
 */
#include "platform/engine/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"

// Operations are looked up by name when a clip event fires, so the ones listed here let a clip
// drive its own animator, for example with Play.
VANTARO_ENGINE_TYPE(Animator, nullptr) {
    t.Field("controller", &Animator::controller);
    t.Field("unscaledTime", &Animator::unscaledTime);
    t.Field("keepStateOnDisable", &Animator::keepStateOnDisable);
    t.Op("SetTrigger", &Animator::SetTrigger);
    t.Op("ResetTrigger", &Animator::ResetTrigger);
    t.Op("IsInState", &Animator::IsInState);
    t.Op("Play", &Animator::Play);
}

namespace {
// A function-local static is built on first use, so code that registers clips during static
// initialisation still finds a constructed map.
std::map<std::string, std::shared_ptr<AnimationClip>>& Clips() {
    static std::map<std::string, std::shared_ptr<AnimationClip>> clips;
    return clips;
}
std::map<std::string, std::shared_ptr<AnimatorController>>& Controllers() {
    static std::map<std::string, std::shared_ptr<AnimatorController>> controllers;
    return controllers;
}

// Arrays blend element by element when their sizes match: [0, 10] to [10, 30] at 0.5 gives [5,
// 20]. Strings blend when both parse as hex colours. Everything else holds the first value until t
// reaches 1.
Json Interpolate(const Json& a, const Json& b, float t) {
    if (a.is_number() && b.is_number()) return Lerp(a.get<float>(), b.get<float>(), t);
    if (a.is_array() && b.is_array() && a.size() == b.size()) {
        Json out = Json::array();
        for (size_t i = 0; i < a.size(); ++i) out.push_back(Interpolate(a[i], b[i], t));
        return out;
    }
    if (a.is_string() && b.is_string()) {
        Color ca, cb;
        if (Color::FromHex(a.get<std::string>(), ca) && Color::FromHex(b.get<std::string>(), cb))
            return Color{Lerp(ca.r, cb.r, t), Lerp(ca.g, cb.g, t), Lerp(ca.b, cb.b, t), Lerp(ca.a, cb.a, t)}.ToHex();
    }
    return t < 1 ? a : b;  // steps: booleans and anything else
}

// Relies on the keys being sorted by time. Before the first key and after the last the end values
// hold; a track without keys gives null, which Apply skips.
Json SampleTrack(const AnimationTrack& tr, float time) {
    if (tr.keys.empty()) return Json();
    if (time <= tr.keys.front().time) return tr.keys.front().value;
    if (time >= tr.keys.back().time) return tr.keys.back().value;
    for (size_t i = 1; i < tr.keys.size(); ++i) {
        auto& k0 = tr.keys[i - 1];
        auto& k1 = tr.keys[i];
        if (time <= k1.time) {
            float span = k1.time - k0.time;
            // On and off cannot be blended: a value halfway between 0 and 1 would count as on in
            // Apply. The earlier key therefore holds through the segment.
            if (tr.property == "active") return k0.value;
            // With keys 0 at time 0 and 1 at time 2, time 0.5 gives t = 0.25 and so the value
            // 0.25.
            return Interpolate(k0.value, k1.value, span > 0 ? (time - k0.time) / span : 1);
        }
    }
    return tr.keys.back().value;
}

// A null object, as when a track's path matches nothing, is passed over quietly, and so is a
// component the property needs but the object lacks.
void Apply(GameObject* o, const std::string& property, const Json& v) {
    if (!o || v.is_null()) return;
    if (property == "active") {
        o->SetActive(v.is_boolean() ? v.get<bool>() : v.get<float>() != 0);
    } else if (property == "scale") {
        Vector2 s;
        // A single number scales both axes alike: 1.5 becomes (1.5, 1.5).
        if (v.is_number()) s = {v.get<float>(), v.get<float>()};
        else if (!Convert<Vector2>::FromJson(v, s)) return;
        o->rect.localScale = s;
    } else if (property == "offset") {
        Vector2 p;
        if (Convert<Vector2>::FromJson(v, p)) o->rect.animOffset = p;
    } else if (property == "alpha") {
        if (!v.is_number()) return;
        // A CanvasGroup takes precedence; the object's own graphic is faded just when there is no
        // group, and then its red, green and blue stay as they are.
        if (auto* g = o->GetComponent<CanvasGroup>()) g->alpha = v.get<float>();
        else if (auto* gr = o->GetComponent<Graphic>()) gr->color.a = v.get<float>();
    } else if (property == "color") {
        Color c;
        if (!Convert<Color>::FromJson(v, c)) return;
        // This replaces alpha too, so when an alpha track drives the same graphic, whichever track
        // comes later in the clip decides the alpha.
        if (auto* gr = o->GetComponent<Graphic>()) gr->color = c;
    } else if (property == "fill") {
        if (auto* im = o->GetComponent<Image>(); im && v.is_number()) im->fillAmount = v.get<float>();
    }
}
}  // namespace

// ---- reading ------------------------------------------------------------------------
namespace {
// Reads a scene-file record field by field: a key not in `known`, or a value of the wrong
// type, is an error that names it.
struct Reader {
    const Json& j;
    // Where the record sits in the file, such as "tracks[2]"; empty for the top level. It prefixes
    // error messages.
    std::string where;
    std::string& error;

    // Returns false so that a caller can report and leave in one statement. With where "tracks[2]"
    // and key "property" the message starts "tracks[2].property: "; an empty key blames the record
    // itself.
    bool Fail(const std::string& key, const std::string& what) {
        error = where + (key.empty() ? "" : (where.empty() ? "" : ".") + key) + ": " + what;
        return false;
    }
    // Call this before the getters. They accept a missing key, so without this check a misspelt
    // one would pass unnoticed and leave its default in place.
    bool Known(std::initializer_list<const char*> known) {
        if (!j.is_object()) return Fail("", "not an object");
        for (auto& item : j.items()) {
            const std::string& k = item.key();
            if (std::none_of(known.begin(), known.end(), [&](const char* n) { return k == n; }))
                return Fail(k, "unknown key");
        }
        return true;
    }
    // As in the other getters, an absent key succeeds and leaves out untouched, so whatever the
    // caller put there serves as the default.
    bool Number(const char* key, float& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        return Convert<float>::FromJson(*it, out) || Fail(key, "not a number: " + it->dump());
    }
    bool Bool(const char* key, bool& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_boolean()) return Fail(key, "not true or false: " + it->dump());
        out = it->get<bool>();
        return true;
    }
    bool String(const char* key, std::string& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_string()) return Fail(key, "not a string: " + it->dump());
        out = it->get<std::string>();
        return true;
    }
    // A missing array yields a shared empty one, so callers can loop at once; null means the value
    // had the wrong type and the error is already set. The pointer refers into j and is valid only
    // as long as j is.
    const Json* Array(const char* key) {
        static const Json kEmpty = Json::array();
        auto it = j.find(key);
        if (it == j.end()) return &kEmpty;
        if (!it->is_array()) return Fail(key, "not an array"), nullptr;
        return &*it;
    }
};

// A key's value must be one the property can apply.
bool KeyValueFits(const std::string& property, const Json& v) {
    // Scratch targets: just the success of a conversion counts here, and the key keeps its
    // original JSON for Apply to convert again.
    float f;
    Vector2 p;
    Color c;
    if (property == "active") return v.is_boolean() || Convert<float>::FromJson(v, f);
    if (property == "alpha" || property == "fill") return Convert<float>::FromJson(v, f);
    if (property == "scale") return Convert<float>::FromJson(v, f) || Convert<Vector2>::FromJson(v, p);
    if (property == "offset") return Convert<Vector2>::FromJson(v, p);
    if (property == "color") return Convert<Color>::FromJson(v, c);
    return false;
}
}  // namespace

// Appends to the clip as it reads, so pass a fresh one and discard it when this returns false,
// since it may be half filled.
bool ReadAnimationClip(const std::string& name, const Json& j, AnimationClip& clip, std::string& error) {
    Reader r{j, "", error};
    clip.name = name;
    if (!r.Known({"length", "loop", "tracks", "events"}) || !r.Number("length", clip.length) ||
        !r.Bool("loop", clip.loop))
        return false;
    const Json* tracks = r.Array("tracks");
    const Json* events = r.Array("events");
    if (!tracks || !events) return false;
    for (size_t i = 0; i < tracks->size(); ++i) {
        AnimationTrack tr;
        Reader t{(*tracks)[i], "tracks[" + std::to_string(i) + "]", error};
        if (!t.Known({"path", "property", "keys"}) || !t.String("path", tr.path) || !t.String("property", tr.property))
            return false;
        static const char* known[] = {"alpha", "scale", "offset", "color", "fill", "active"};
        if (std::find(std::begin(known), std::end(known), tr.property) == std::end(known))
            return t.Fail("property", "unknown property '" + tr.property + "'");
        const Json* keys = t.Array("keys");
        if (!keys) return false;
        for (size_t k = 0; k < keys->size(); ++k) {
            const Json& kj = (*keys)[k];
            float time = 0;
            if (!kj.is_array() || kj.size() != 2 || !Convert<float>::FromJson(kj[0], time))
                return t.Fail("keys[" + std::to_string(k) + "]", "a key is [time, value]");
            if (!KeyValueFits(tr.property, kj[1]))
                return t.Fail("keys[" + std::to_string(k) + "]", tr.property + " cannot take " + kj[1].dump());
            tr.keys.push_back({time, kj[1]});
        }
        // Sampling walks neighbouring keys, and the length below and Animator::Closing take the
        // last key as the latest, so file order cannot be kept.
        std::sort(tr.keys.begin(), tr.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
        // A clip lasts at least until its last key: length 1 with a key at 1.5 becomes 1.5. Event
        // times do not stretch it, and playback fires nothing beyond the length.
        clip.length = std::max(clip.length, tr.keys.empty() ? 0.0f : tr.keys.back().time);
        clip.tracks.push_back(std::move(tr));
    }
    for (size_t i = 0; i < events->size(); ++i) {
        AnimationEvent ev;
        Reader e{(*events)[i], "events[" + std::to_string(i) + "]", error};
        if (!e.Known({"time", "function", "args"}) || !e.Number("time", ev.time) || !e.String("function", ev.function))
            return false;
        const Json* args = e.Array("args");
        if (!args) return false;
        for (auto& a : *args) ev.args.push_back(a);
        clip.events.push_back(std::move(ev));
    }
    return true;
}

bool ReadAnimatorController(const std::string& name, const Json& j,
                            const std::function<std::shared_ptr<AnimationClip>(const std::string&)>& findClip,
                            AnimatorController& c, std::string& error) {
    Reader r{j, "", error};
    c.name = name;
    if (!r.Known({"entry", "states", "transitions"}) || !r.String("entry", c.entry)) return false;
    // A named static because the loop below refers to it through items(); a temporary could be
    // gone before the first pass.
    static const Json kNone = Json::object();
    auto states = j.find("states");
    if (states != j.end() && !states->is_object()) return r.Fail("states", "not an object");
    for (auto& [sname, sj] : (states != j.end() ? *states : kNone).items()) {
        AnimatorState st;
        st.name = sname;
        std::string clip;
        Reader s{sj, "states." + sname, error};
        if (!s.Known({"clip", "next", "speed"}) || !s.String("next", st.next) || !s.Number("speed", st.speed) ||
            !s.String("clip", clip))
            return false;
        // A state may leave out its clip, and then merely waits for triggers; a clip that is named
        // has to exist.
        if (sj.contains("clip") && !(st.clip = findClip(clip))) return s.Fail("clip", "unknown clip " + clip);
        c.states[sname] = std::move(st);
    }
    const Json* transitions = r.Array("transitions");
    if (!transitions) return false;
    for (size_t i = 0; i < transitions->size(); ++i) {
        // A transition without "from" applies in any state.
        AnimatorTransition tr{"any", "", ""};
        Reader t{(*transitions)[i], "transitions[" + std::to_string(i) + "]", error};
        if (!t.Known({"from", "trigger", "to"}) || !t.String("from", tr.from) || !t.String("trigger", tr.trigger) ||
            !t.String("to", tr.to))
            return false;
        // Checked after the states are read, so the order of the sections in the file does not
        // matter.
        if (!c.states.count(tr.to)) return t.Fail("to", "unknown state " + tr.to);
        c.transitions.push_back(std::move(tr));
    }
    if (!c.entry.empty() && !c.states.count(c.entry)) return r.Fail("entry", "unknown state " + c.entry);
    // The container's first state, which need not be the first one written in the file.
    if (c.entry.empty() && !c.states.empty()) c.entry = c.states.begin()->first;
    return true;
}

// Registering a name again replaces the entry, but controllers already read go on holding the clip
// they resolved.
void AddAnimationClip(std::shared_ptr<AnimationClip> clip) { Clips()[clip->name] = std::move(clip); }

void AddAnimatorController(std::shared_ptr<AnimatorController> controller) {
    // std::move is merely a cast here; the pointer is emptied inside the assignment, after its
    // name has been read for the key.
    Controllers()[controller->name] = std::move(controller);
}

std::shared_ptr<AnimationClip> FindAnimationClip(const std::string& name) {
    auto it = Clips().find(name);
    return it == Clips().end() ? nullptr : it->second;
}

std::shared_ptr<AnimatorController> FindAnimatorController(const std::string& name) {
    auto it = Controllers().find(name);
    return it == Controllers().end() ? nullptr : it->second;
}

// An empty controller name is allowed and gives no warning; the animator then stays idle, as the
// other methods test ctrl_ first.
void Animator::Awake() {
    ctrl_ = FindAnimatorController(controller);
    if (!ctrl_ && !controller.empty())
        Debug::LogWarning("animator on " + gameObject->Path() + ": no controller " + controller);
}

void Animator::OnEnable() {
    // An animator that comes back to life starts again from its entry state, as engines do.
    if (ctrl_ && (state_.empty() || !keepStateOnDisable)) {
        // Triggers set before this point are dropped, so an old wish cannot pull the animator out
        // of its entry state at once.
        pending_.clear();
        Enter(ctrl_->entry);
    }
}

// Jumps without needing a transition and restarts the state if it is the current one. Waiting
// triggers are kept and can still move the animator on in the next Update.
void Animator::Play(const std::string& state) {
    if (!ctrl_ || !ctrl_->states.count(state)) {
        Debug::LogWarning("animator on " + gameObject->Path() + ": no state " + state);
        return;
    }
    Enter(state);
}

namespace {
bool keepTriggers = true;
}  // namespace

void Animator::SetRecordTriggers(bool on) { keepTriggers = on; }
bool Animator::recordTriggers() { return keepTriggers; }

void Animator::SetTrigger(const std::string& trigger) {
    if (received_.on()) received_.Push(trigger);
    // Set again, a trigger is the latest wish: it moves behind the others instead of
    // being taken before one set after its first setting.
    std::erase(pending_, trigger);
    // Setting Hide, Show, Hide leaves Show, Hide: a name is in the queue at most once, at its
    // latest place.
    pending_.push_back(trigger);
}

void Animator::ResetTrigger(const std::string& trigger) { std::erase(pending_, trigger); }

std::vector<std::string> Animator::TakeReceivedTriggers() { return received_.Take(); }

// Sample and FireEvents read state_, so it is set first. Sampling at 0 shows the new pose at once,
// and the inclusive call fires events at time 0, which the later windows leave out. Such an event
// may enter yet another state before this returns.
void Animator::Enter(const std::string& state) {
    state_ = state;
    time_ = 0;
    Sample(0);
    FireEvents(0, 0, true);
}

// Works on the state and queue passed in, not on the members, so that Closing can look ahead on
// copies. taken is written only when a transition is found.
const AnimatorTransition* Animator::NextTransition(const std::string& from, const std::vector<std::string>& pending,
                                                   size_t& taken) const {
    if (!ctrl_) return nullptr;
    // Triggers are taken in the order they were set, each by the first transition from the
    // current state; one that no transition takes stays for a later state. Taken in the
    // controller's order instead, a "Show" set after a "Hide" in one frame would be spent by
    // a Stay-to-Stay loop before the Hide and lost.
    for (size_t i = 0; i < pending.size(); ++i) {
        for (auto& tr : ctrl_->transitions) {
            if (tr.trigger != pending[i] || (tr.from != "any" && tr.from != from)) continue;
            // An any-state transition does not restart the state it leads to.
            if (tr.from == "any" && tr.to == from) continue;
            taken = i;
            return &tr;
        }
    }
    return nullptr;
}

bool Animator::TryTransitions() {
    size_t taken = 0;
    const AnimatorTransition* tr = NextTransition(state_, pending_, taken);
    if (!tr) return false;
    std::string to = tr->to;
    // Removed before Enter, because events fired there may change pending_ and make the index
    // stale.
    pending_.erase(pending_.begin() + std::ptrdiff_t(taken));
    Enter(to);
    return true;
}

// Tells whether the object is about to fade out: it follows the waiting triggers on copies, then
// looks at the alpha track for the object itself in the state reached. Keys [0, 1] and [0.3, 0]
// end at 0 and give true. Events are not run, so their effects are not foreseen.
bool Animator::Closing() const {
    if (!ctrl_ || !enabled()) return false;
    // Where the triggers set so far will have taken it by the next frame (as Update does).
    std::string state = state_;
    std::vector<std::string> pending = pending_;
    size_t taken = 0;
    for (int guard = 0; guard < 8; ++guard) {
        const AnimatorTransition* tr = NextTransition(state, pending, taken);
        if (!tr) break;
        state = tr->to;
        pending.erase(pending.begin() + std::ptrdiff_t(taken));
    }
    auto it = ctrl_->states.find(state);
    if (it == ctrl_->states.end() || !it->second.clip) return false;
    for (auto& tr : it->second.clip->tracks) {
        // Tracks aimed at children do not count; the first alpha track on the object itself that
        // has keys decides.
        if (!tr.path.empty() || tr.property != "alpha" || tr.keys.empty()) continue;
        const Json& last = tr.keys.back().value;
        return last.is_number() && last.get<float>() <= 0;
    }
    return false;
}

void Animator::Update() {
    if (!ctrl_ || state_.empty()) return;
    // Triggers act on the frame after they were set, one transition per trigger.
    for (int guard = 0; guard < 8 && TryTransitions(); ++guard) {
    }
    auto& st = ctrl_->states[state_];
    float dt = (unscaledTime ? Time::clock().unscaledDeltaTime() : Time::deltaTime()) * st.speed;
    // With time stopped or a speed of zero or less the pose stays and no event fires.
    if (dt <= 0) return;
    float before = time_;
    time_ += dt;
    // A pointer of its own keeps the clip alive while events run.
    auto clip = st.clip;
    if (!clip) return;
    if (clip->loop && clip->length > 0) {
        // With length 1, a step from 0.9 to 1.2 wraps to about 0.2: events after 0.9 up to 1 fire,
        // then those from 0 to 0.2. The second window includes its start so that an event at 0
        // fires again on the new pass.
        float wrapped = std::fmod(time_, clip->length);
        FireEvents(before, std::min(time_, clip->length), false);
        if (time_ >= clip->length) FireEvents(0, wrapped, true);
        time_ = wrapped;
        Sample(time_);
        return;
    }
    // Past the end the last pose is applied again, while the event window from before to t becomes
    // empty, so an event at the very end fires once.
    float t = std::min(time_, clip->length);
    Sample(t);
    FireEvents(before, t, false);
    // An event above may already have changed the state, and then next must not override it. Time
    // beyond the end is not carried over; the next state starts at 0.
    if (time_ >= clip->length && !st.next.empty() && state_ == st.name) Enter(st.next);
}

void Animator::Sample(float time) {
    if (!ctrl_) return;
    auto it = ctrl_->states.find(state_);
    if (it == ctrl_->states.end() || !it->second.clip) return;
    for (auto& tr : it->second.clip->tracks) {
        // Looked up on each sample, so an object that appears at the path later is picked up.
        GameObject* target = tr.path.empty() ? gameObject : gameObject->Find(tr.path);
        Apply(target, tr.property, SampleTrack(tr, time));
    }
}

void Animator::FireEvents(float from, float to, bool inclusiveStart) {
    // The placeholder iterator just gives the expression a type; the next line tests ctrl_ first
    // and so does not compare it.
    auto it = ctrl_ ? ctrl_->states.find(state_) : decltype(ctrl_->states.end()){};
    if (!ctrl_ || it == ctrl_->states.end() || !it->second.clip) return;
    auto clip = it->second.clip;
    std::string state = state_;
    for (auto& ev : clip->events) {
        // Normal windows leave out their start, so that with steps 0 to 0.5 and 0.5 to 1 an event
        // at 0.5 fires once.
        bool hit = inclusiveStart ? (ev.time >= from && ev.time <= to) : (ev.time > from && ev.time <= to);
        if (!hit) continue;
        // Events go to every component of the object that has the operation.
        bool handled = false;
        for (auto& c : gameObject->components()) {
            if (c->typeInfo() && c->typeInfo()->FindOp(ev.function)) {
                std::string err;
                World::CallOperation(c.get(), ev.function, ev.args, &err);
                // A failed call is logged and still counts as handled, and the remaining
                // components get the event too.
                if (!err.empty()) Debug::LogWarning("animation event " + ev.function + ": " + err);
                handled = true;
            }
        }
        if (!handled) Debug::LogWarning("animation event " + ev.function + " has no receiver on " + gameObject->Path());
        // Checked after the components have had the event; the old clip's remaining events are
        // dropped, as they belong to a state already left.
        if (state_ != state) return;  // the event moved the animator on
    }
}
