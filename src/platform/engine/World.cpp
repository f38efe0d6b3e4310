// The world.
//
// Sections: engine types · current world · frame loop · lifecycle · delayed calls ·
//           destruction · scenes (the swap; loading is in SceneLoader.cpp) · lookup · conversions
#include "platform/engine/World.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>

#include "platform/engine/Animator.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/UI.h"

// ---- engine types -------------------------------------------------------------------
void VantaroRegister_Graphic();
void VantaroRegister_Text();
void VantaroRegister_Image();
void VantaroRegister_Button();
void VantaroRegister_CanvasGroup();
void VantaroRegister_InputField();
void VantaroRegister_Animator();
void VantaroRegister_AudioSource();
void VantaroRegister_AudioListener();
void VantaroRegister_ParticleSystem();
void VantaroRegister_KeyShortcut();

namespace {
// Runs from each world's constructor; the flag makes the later worlds skip it.
void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    VantaroRegister_Graphic();
    VantaroRegister_Text();
    VantaroRegister_Image();
    VantaroRegister_Button();
    VantaroRegister_CanvasGroup();
    VantaroRegister_InputField();
    VantaroRegister_Animator();
    VantaroRegister_AudioSource();
    VantaroRegister_AudioListener();
    VantaroRegister_ParticleSystem();
    VantaroRegister_KeyShortcut();
}

// The innermost living world. Worlds nest: each remembers the one before it in previous_ and puts
// it back when it ends.
World* current = nullptr;
// Tolerance for due times. An invoke set at time 0 with a delay of 0.1f is due at about
// 0.1000000015; if six steps of 1/60 bring the clock to 0.1, a plain comparison would hold the
// call back one more frame.
constexpr double kSlack = 1e-7;
// Tree versions count over all worlds, so one world's never passes for another's.
std::atomic<uint64_t> treeVersions{0};
}  // namespace

// Lifecycle calls made outside a frame (adding a component, activating, loading a scene) may
// destroy objects; the destruction waits until the outermost call is done, so nothing is freed
// while the engine is still walking it.
struct World::DispatchScope {
    World& w;
    explicit DispatchScope(World& world) : w(world) { ++w.dispatchDepth_; }
    // A load reports failure by its result; a throw here would end the program, as it should.
    ~DispatchScope() {  // NOLINT(bugprone-exception-escape)
        // Only the outermost scope acts. Inside a frame EndOfFrame does the flushing, and a batch
        // is flushed by the code that opened it.
        if (--w.dispatchDepth_ != 0 || w.inFrame_ || w.batching_) return;
        w.FlushDestruction();
        if (!w.pendingScene_.empty()) {
            // Emptied before the load: a scope that closes during the load would otherwise find
            // the same name and start it again.
            std::string name = std::move(w.pendingScene_);
            w.pendingScene_.clear();
            w.LoadScene(name);
        }
    }
};

void World::FlushDestruction() {
    // Each round moves the lists out first, so what an OnDestroy marks lands in fresh lists for
    // the next round. The limit of 16 stops objects that keep creating and destroying others from
    // hanging the frame; what is left stays pending for a later flush.
    for (int round = 0; round < 16 && (!pendingObjects_.empty() || !pendingComponents_.empty()); ++round) {
        auto objs = std::move(pendingObjects_);
        auto comps = std::move(pendingComponents_);
        pendingObjects_.clear();
        pendingComponents_.clear();
        DestroyNow(objs, comps);
    }
}

// Has to follow any change to the tree. The new version makes RefreshFrameList rebuild its list,
// and startsDue_ makes RunStarts look for components that wait for their Start.
void World::TreeChanged() {
    startsDue_ = true;
    treeVersion_ = ++treeVersions;
}

// ---- current world ------------------------------------------------------------------
World::World(const WorldOptions& o)
    : random(o.seed), effectsRandom(o.seed ^ 0x9e3779b97f4a7c15ull), canvasWidth_(o.canvasWidth),
      canvasHeight_(o.canvasHeight), events_(std::make_unique<EventSystem>()),
      audio_(std::make_unique<AudioRecorder>()) {
    RegisterEngineTypes();
    TreeChanged();
    previous_ = current;
    current = this;
    // With a manual clock, a start exactly at the epoch counts as not given and becomes the
    // present time.
    if (o.manualClock)
        clock.SetManual(o.start.time_since_epoch().count() == 0
                            ? std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now())
                            : o.start);
    clock.setZoneOffsetMinutes(o.zoneOffsetMinutes);
}

World::~World() {
    // Everything gets its OnDisable/OnDestroy, persistent objects too.
    batching_ = true;
    std::vector<GameObject*> all;
    for (auto& r : roots_) all.push_back(r.get());
    // batching_ is set, so marking only queues the roots and a single DestroyNow handles them
    // together.
    for (auto* r : all) MarkForDestroy(r);
    std::vector<GameObject*> objs = std::move(pendingObjects_);
    std::vector<Component*> comps = std::move(pendingComponents_);
    DestroyNow(objs, comps);
    roots_.clear();
    assert(current == this && "worlds end in the reverse order of their start");
    // Left until the end so that OnDisable and OnDestroy still reach this world through
    // World::Current.
    current = previous_;
}

World& World::Current() {
    assert(current && "a world exists while engine code runs");
    return *current;
}
bool World::HasCurrent() { return current != nullptr; }

Clock& Time::clock() { return World::Current().clock; }
Random& Chance::game() { return World::Current().random; }
// A separate stream: drawing numbers for effects does not shift the sequence the game draws from.
Random& Chance::effects() { return World::Current().effectsRandom; }

// ---- frame loop ---------------------------------------------------------------------
int World::AddFrameHook(std::function<void()> hook) {
    // Ids only count up, so an old id passed to RemoveFrameHook cannot hit a newer hook.
    frameHooks_[nextHook_] = std::move(hook);
    return nextHook_++;
}

void World::RemoveFrameHook(int id) { frameHooks_.erase(id); }

// Runs one frame in a fixed order: clock, input, hooks, starts, updates, delayed calls, routines,
// destruction. While inFrame_ is set, destroyed objects are only marked, so raw pointers held by
// the passes stay valid until EndOfFrame.
void World::Step(double dt) {
    clock.Advance(dt);
    inFrame_ = true;
    Input::BeginFrame();
    // A hook may remove itself or another one.
    if (!frameHooks_.empty()) {
        // The calls go through a copy, so a hook removed by an earlier one still runs this frame,
        // and one added now first runs in the next.
        auto hooks = frameHooks_;
        for (auto& [id, h] : hooks) h();
    }
    RunStarts();
    RunUpdates();
    RunInvokes();
    routines_.Step(clock.time(), clock.realtimeSinceStartup(), clock.frameCount());
    // Still inside the frame, so an object destroyed by an OnDestroy is queued for the next round
    // instead of starting a nested flush.
    EndOfFrame();
    inFrame_ = false;
    // A load asked for during the frame happens once it is over (inside it, it would only
    // be put off again).
    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        LoadScene(name);
    }
}

void World::Tick(double seconds) {
    // Rounded to whole frames of 1/60 s: 0.5 s is 30 steps, 0.01 s is one, and 0.005 s is none.
    long frames = std::lround(seconds * 60.0);
    for (long i = 0; i < frames; ++i) Step(1.0 / 60.0);
}

void World::SetPaused(bool paused) {
    // Keeps the listed components allocated even if one of the calls destroys some of them.
    DispatchScope scope(*this);
    paused_ = paused;
    for (auto* c : AllComponents(false))
        if (c->enabled() && !c->destroyed_) c->OnApplicationPause(paused);
}

// ---- lifecycle ----------------------------------------------------------------------
namespace {
// activeOnly skips children switched off themselves; the starting object is always visited
// (it is the one whose own flag just changed).
void Walk(GameObject* o, bool activeOnly, const std::function<void(GameObject*)>& fn, bool first = true) {
    if (activeOnly && !first && !o->activeSelf()) return;
    fn(o);
    // Listed after fn, so children that fn adds are visited too. The copy keeps the loop valid
    // when a callback changes the child list.
    std::vector<GameObject*> kids;
    for (auto& c : o->children()) kids.push_back(c.get());
    for (auto* k : kids) Walk(k, activeOnly, fn, false);
}

// A copy for loops that call into components: one of them may add a component to the same object
// and move the original list. The newcomer is not in the copy; ComponentAdded wakes it.
std::vector<Component*> ComponentsOf(GameObject* o) {
    std::vector<Component*> out;
    for (auto& c : o->components()) out.push_back(c.get());
    return out;
}
}  // namespace

namespace {
// Every component under `o` into `out`, in tree order; only reads the tree, so it walks it in
// place (no callback, no list per object).
void Collect(const GameObject* o, bool activeOnly, std::vector<Component*>& out) {
    // An object's own components come before those of its children, and a whole subtree comes
    // before the next sibling.
    for (auto& c : o->components()) out.push_back(c.get());
    for (auto& child : o->children())
        if (!activeOnly || child->activeSelf()) Collect(child.get(), activeOnly, out);
}
}  // namespace

void World::CollectComponents(bool includeInactive, std::vector<Component*>& out) const {
    // Clearing keeps the capacity, so the frame list is refilled without a new allocation as long
    // as it fits.
    out.clear();
    for (auto& r : roots_)
        if (includeInactive || r->activeSelf()) Collect(r.get(), !includeInactive, out);
}

// Components marked for destruction are still listed until they are freed, so callers have to
// check destroyed_ themselves.
std::vector<Component*> World::AllComponents(bool includeInactive) const {
    std::vector<Component*> out;
    CollectComponents(includeInactive, out);
    return out;
}

void World::ComponentAdded(Component* c) {
    assert(c && c->gameObject && "a component is added to an object");
    TreeChanged();
    // Objects of a scene under construction are woken together by SwapIn. Components on an
    // inactive object, or on a tree outside the world, wait in the same way for PropagateActive.
    if (building_) return;
    if (!c->gameObject->activeInHierarchy()) return;
    if (!IsInWorld(c->gameObject)) return;
    DispatchScope scope(*this);
    // Set before the call, so an activation triggered from inside Awake does not run Awake again.
    c->awoken_ = true;
    c->Awake();
    // Awake may have disabled or destroyed the component, or switched its object off, so the state
    // is read again.
    if (c->enabled_ && !c->destroyed_ && c->gameObject->activeInHierarchy()) {
        c->onEnableCalled_ = true;
        c->OnEnable();
    }
}

bool World::IsInWorld(const GameObject* o) const {
    while (o->parent()) o = o->parent();
    // The top ancestor has to be one of this world's roots. Staged scenes and detached trees fail
    // this test and get no lifecycle calls.
    return std::any_of(roots_.begin(), roots_.end(), [o](auto& r) { return r.get() == o; });
}

// Brings the subtree in line with an object's new active state. Each component gets Awake once in
// its life, then OnEnable and OnDisable in turn, paired by onEnableCalled_. Start is not called
// here; RunStarts does that in a frame.
void World::PropagateActive(GameObject* object, bool nowActive) {
    TreeChanged();
    if (building_ || !IsInWorld(object)) return;
    DispatchScope scope(*this);
    Walk(object, true, [&](GameObject* o) {
        if (o->destroyed()) return;
        for (auto* c : ComponentsOf(o)) {
            if (c->destroyed_) continue;
            if (nowActive) {
                // An Awake or OnEnable just called may have switched the object off again; its
                // remaining components then wait for the next activation.
                if (!o->activeInHierarchy()) return;
                if (!c->awoken_) {
                    c->awoken_ = true;
                    c->Awake();
                }
                if (c->enabled_ && !c->onEnableCalled_ && !c->destroyed_ && o->activeInHierarchy()) {
                    c->onEnableCalled_ = true;
                    c->OnEnable();
                }
            } else {
                // Deactivation stops the object's routines, as engines do.
                routines_.StopAll(c);
                if (c->onEnableCalled_) {
                    // Cleared before the call, so a change made inside OnDisable cannot trigger it
                    // a second time.
                    c->onEnableCalled_ = false;
                    c->OnDisable();
                }
            }
        }
    });
}

void World::ComponentEnabledChanged(Component* c, bool nowEnabled) {
    // A component that is not awake yet, or whose object is inactive, is left alone:
    // PropagateActive reads enabled_ when the object becomes active.
    if (building_ || !c->gameObject || !c->gameObject->activeInHierarchy() || !c->awoken_ || c->destroyed_) return;
    DispatchScope scope(*this);
    // Enough without TreeChanged: the frame list holds disabled components as well, and the passes
    // check the flag themselves.
    if (nowEnabled) startsDue_ = true;
    if (nowEnabled && !c->onEnableCalled_) {
        c->onEnableCalled_ = true;
        c->OnEnable();
    } else if (!nowEnabled && c->onEnableCalled_) {
        c->onEnableCalled_ = false;
        c->OnDisable();
    }
}

void World::Activate(GameObject* object) {
    if (!object) return;
    if (!IsInWorld(object)) return;
    // Passes the state the object already has, so a tree attached while active is woken, and an
    // inactive one has nothing woken.
    PropagateActive(object, object->activeInHierarchy());
}

// The list is taken before the calls and kept while the tree stays as it is: a call that
// adds, moves or removes objects marks it, and the next pass makes it again (nothing is freed
// inside a frame, so the pointers of this pass stay good).
void World::RefreshFrameList() {
    if (frameListVersion_ == treeVersion_) return;
    CollectComponents(false, frameList_);
    frameListVersion_ = treeVersion_;
}

void World::RunStarts() {
    // Only a component woken or enabled since the last pass can be waiting for its Start.
    if (!startsDue_) return;
    // Cleared before the calls, so a Start that adds or enables something sets it again for the
    // next frame's pass.
    startsDue_ = false;
    RefreshFrameList();
    for (auto* c : frameList_) {
        if (c->started_ || c->destroyed_ || !c->awoken_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
}

void World::RunUpdates() {
    RefreshFrameList();
    const uint64_t listed = frameListVersion_;
    for (auto* c : frameList_) {
        // A component added or first enabled during this pass has not had its Start, so its first
        // Update comes in the next frame, after RunStarts.
        if (!c->started_ || c->destroyed_ || !c->enabled_) continue;
        // While the tree is as listed, every listed object is active; after a change, ask.
        if (treeVersion_ != listed && !c->isActiveAndEnabled()) continue;
        c->Update();
    }
}

// ---- delayed calls ------------------------------------------------------------------
void World::ScheduleInvoke(Component* target, const std::string& op, float delay) {
    if (!target || !target->typeInfo() || !target->typeInfo()->FindOp(op)) {
        Debug::LogError("Trying to Invoke method: " + (target ? target->typeName() : std::string("?")) + "." + op +
                        " couldn't be called.");
        return;
    }
    // A negative delay counts as zero. The order number breaks ties between equal due times and
    // also identifies the entry in RunInvokes.
    invokes_.push_back({target, op, clock.time() + std::max(0.0f, delay), invokeOrder_++});
    // RunInvokes takes only entries from earlier frames, so a zero-delay call made in an Update
    // runs in the next frame, not later in this one.
    invokes_.back().frame = clock.frameCount();
}

void World::CancelInvokes(const Component* target, const std::string* op) {
    // A null op cancels all delayed calls of the target.
    std::erase_if(invokes_, [&](const InvokeEntry& e) { return e.target == target && (!op || e.operation == *op); });
}

bool World::IsInvoking(const Component* target, const std::string& op) const {
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](const InvokeEntry& e) { return e.target == target && e.operation == op; });
}

void World::RunInvokes() {
    double now = clock.time();
    int frame = clock.frameCount();
    std::vector<InvokeEntry> due;
    for (auto& e : invokes_)
        if (e.due <= now + kSlack && e.frame < frame) due.push_back(e);
    // Earliest due time first, then the order of scheduling: a call due at 0.40 runs before one
    // due at 0.45 even if it was scheduled later.
    std::sort(due.begin(), due.end(),
              [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& e : due) {
        // It may have been cancelled by an earlier call of this frame.
        auto it = std::find_if(invokes_.begin(), invokes_.end(), [&](auto& x) { return x.order == e.order; });
        if (it == invokes_.end()) continue;
        // Removed before the call, so the operation may schedule itself again, and IsInvoking no
        // longer counts the call that is running.
        invokes_.erase(it);
        if (e.target->destroyed_) continue;
        std::string err;
        CallOperation(e.target, e.operation, {}, &err);
        if (!err.empty()) Debug::LogError("Invoke " + e.operation + ": " + err);
    }
}

// Returns false when the operation does not exist or reports an error. On success *error is set to
// empty, so an old message does not linger.
bool World::CallOperation(Component* c, const std::string& op, const std::vector<Json>& args, std::string* error) {
    const OpInfo* info = c && c->typeInfo() ? c->typeInfo()->FindOp(op) : nullptr;
    if (!info) {
        if (error) *error = (c ? c->typeName() : std::string("?")) + " has no operation " + op;
        return false;
    }
    std::string err;
    info->call(c, args, err);
    if (error) *error = err;
    return err.empty();
}

// ---- destruction --------------------------------------------------------------------
void World::MarkForDestroy(GameObject* object) {
    if (!object || object->destroyed_) return;
    // Inactive children are marked too. The flags take effect at once, so the passes skip these
    // components long before they are freed.
    Walk(object, false, [](GameObject* o) {
        o->destroyed_ = true;
        for (auto& c : o->components()) c->destroyed_ = true;
    });
    // Only the top object is queued; DisableAndDestroy reaches the rest of the subtree by walking
    // it.
    pendingObjects_.push_back(object);
    if (!inFrame_ && !building_ && !batching_ && dispatchDepth_ == 0) FlushDestruction();
}

// Takes one component away and leaves its object in place.
void World::MarkForDestroy(Component* component) {
    if (!component || component->destroyed_) return;
    component->destroyed_ = true;
    pendingComponents_.push_back(component);
    if (!inFrame_ && !building_ && !batching_ && dispatchDepth_ == 0) FlushDestruction();
}

// Parents come before their children, and OnDisable before OnDestroy. A component that never woke
// gets neither call, but is still added to dead so that references to it are cleared.
void World::DisableAndDestroy(GameObject* o, DeadSet& dead) {
    Walk(o, false, [&](GameObject* g) {
        dead.insert(g);
        for (auto* c : ComponentsOf(g)) {
            assert(c->gameObject == g && c->destroyed_);
            dead.insert(c);
            routines_.StopAll(c);
            CancelInvokes(c, nullptr);
            if (c->onEnableCalled_) {
                c->onEnableCalled_ = false;
                c->OnDisable();
            }
            if (c->awoken_) c->OnDestroy();
        }
    });
}

// Works in three phases: first all callbacks, then the clearing of references, then the freeing.
// During the callbacks the doomed objects are therefore all still allocated, and an OnDestroy can
// reach a sibling that goes with it.
void World::DestroyNow(std::vector<GameObject*>& objects, std::vector<Component*>& components) {
    // Freeing changes the tree: never while a lifecycle walk or a scene build is under way.
    assert(dispatchDepth_ == 0 && !building_ && "the tree is not changed while it is walked");
    assert(std::all_of(objects.begin(), objects.end(), [](GameObject* o) { return o->destroyed_; }));
    assert(std::all_of(components.begin(), components.end(), [](Component* c) { return c->destroyed_; }));
    // Makes the frame list stale before the objects it points to are freed.
    TreeChanged();
    DeadSet dead;
    // An object whose ancestor also goes is handled with that ancestor.
    std::vector<GameObject*> tops;
    // If a child is marked first and its parent later, both are in the list. Keeping just the
    // parent avoids calling OnDestroy on the child twice and touching the child after the parent
    // has freed it.
    for (auto* o : objects) {
        bool covered = false;
        for (GameObject* p = o->parent(); p && !covered; p = p->parent())
            covered = std::find(objects.begin(), objects.end(), p) != objects.end();
        if (!covered) tops.push_back(o);
    }
    for (auto* o : tops) DisableAndDestroy(o, dead);
    for (auto* c : components) {
        // Already handled with its object, when both the component and the object were marked.
        if (dead.count(c)) continue;
        dead.insert(c);
        routines_.StopAll(c);
        CancelInvokes(c, nullptr);
        if (c->onEnableCalled_) {
            c->onEnableCalled_ = false;
            c->OnDisable();
        }
        if (c->awoken_) c->OnDestroy();
    }
    // The event system holds a plain pointer, which ClearReferences does not reach.
    if (events_->focused && dead.count(events_->focused)) events_->focused = nullptr;
    ClearReferences(dead);
    // Has to come before the objects are freed: a component may belong to one of them, and
    // c->gameObject is read here.
    for (auto* c : components) {
        if (!c->gameObject) continue;
        auto& list = c->gameObject->components_;
        std::erase_if(list, [c](auto& p) { return p.get() == c; });
    }
    for (auto* o : tops) {
        if (o->parent()) {
            auto& sib = o->parent()->children_;
            // Erasing the owning pointer frees the whole subtree.
            std::erase_if(sib, [o](auto& p) { return p.get() == o; });
        } else {
            std::erase_if(roots_, [o](auto& p) { return p.get() == o; });
        }
    }
}

void World::ClearReferences(const DeadSet& dead) {
    if (dead.empty()) return;
    // Inactive components are included, since they may hold references and be switched on later.
    // The dead are skipped because they are about to be freed anyway.
    for (auto* c : AllComponents(true)) {
        if (dead.count(c) || !c->typeInfo()) continue;
        for (auto* f : c->typeInfo()->AllFields())
            if (f->clearDead) f->clearDead(c, dead);
    }
}

void World::EndOfFrame() {
    // Destruction may destroy more (OnDestroy of one object destroying another).
    FlushDestruction();
}

// Takes ownership but calls nothing on the components; waking them is a separate step, as SwapIn
// does with PropagateActive.
void World::AttachRoot(std::unique_ptr<GameObject> object) {
    assert(object && !object->parent() && "a root has no parent");
    roots_.push_back(std::move(object));
    TreeChanged();
}

// Hands ownership to the caller without any lifecycle call, or returns null when the object is not
// a root.
std::unique_ptr<GameObject> World::DetachRoot(GameObject* object) {
    TreeChanged();
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
        if (it->get() == object) {
            auto p = std::move(*it);
            roots_.erase(it);
            return p;
        }
    return nullptr;
}

GameObject* World::CreateObject(const std::string& name, GameObject* parent) {
    if (parent) return parent->AddChild(name);
    roots_.push_back(std::make_unique<GameObject>(name));
    TreeChanged();
    // The world keeps ownership. The pointer stays valid when roots_ grows, because the vector
    // moves the owners and not the objects.
    return roots_.back().get();
}

// ---- scenes -------------------------------------------------------------------------
// Reading, composing and building live in SceneLoader.cpp; here the running scene is swapped.
void World::UnloadSceneObjects() {
    // While this is set, marking a root does not flush, so the old scene goes in one DestroyNow
    // together with anything that was already pending.
    batching_ = true;
    std::vector<GameObject*> doomed;
    for (auto& r : roots_)
        if (!r->persistent_) doomed.push_back(r.get());
    for (auto* r : doomed) MarkForDestroy(r);
    batching_ = false;
    auto objs = std::move(pendingObjects_);
    auto comps = std::move(pendingComponents_);
    pendingObjects_.clear();
    pendingComponents_.clear();
    DestroyNow(objs, comps);
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](auto& e) { return e.target->destroyed_; }),
                   invokes_.end());
}

void World::SwapIn(const std::string& name, StagedScene& staged) {
    assert(!building_ && !staging_ && !inFrame_ && dispatchDepth_ == 0 && "a scene is swapped between frames");
    // The old scene goes first, so its OnDestroy calls cannot find objects of the new one, and
    // lookups by name do not mix the two.
    UnloadSceneObjects();
    // Added before any object wakes, so an Awake can already look them up. A material with the
    // same name as an existing one takes its place.
    for (auto& [mname, m] : staged.materials) AddMaterial(m);
    for (auto& clip : staged.clips) AddAnimationClip(clip);
    for (auto& ctrl : staged.controllers) AddAnimatorController(ctrl);
    sceneName_ = name;
    Debug::Log("Loaded scene: " + name);
    std::vector<GameObject*> fresh;
    // All roots are attached before the first one wakes, so an Awake in the first root can find an
    // object under the last.
    for (auto& r : staged.roots) {
        fresh.push_back(r.get());
        AttachRoot(std::move(r));
    }
    // Holds back destruction until the loop is done; an Awake that destroys a later root would
    // otherwise leave a dangling pointer in fresh.
    DispatchScope scope(*this);
    for (auto* r : fresh) PropagateActive(r, r->activeInHierarchy());
}

// ---- lookup -------------------------------------------------------------------------
namespace {
GameObject* FindUnder(const std::vector<std::unique_ptr<GameObject>>& roots, std::string_view path, bool keptOnly) {
    auto slash = path.find('/');
    // For "Canvas/Menu/Play" the head is "Canvas" and the root searches for "Menu/Play". Without a
    // slash the head is the whole path.
    auto head = path.substr(0, slash);
    for (auto& r : roots) {
        if (!r || r->name != head || r->destroyed() || (keptOnly && !r->persistent())) continue;
        if (slash == std::string_view::npos) return r.get();
        // Several roots may share a name, so a miss under one goes on to the next.
        if (auto* o = r->Find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}
}  // namespace

GameObject* World::Find(std::string_view path) const {
    if (path.empty()) return nullptr;
    // "/Canvas" and "Canvas" mean the same object.
    if (path.front() == '/') path.remove_prefix(1);
    // While a scene is built apart, the scene it replaces is already gone for it.
    if (staging_) {
        // Persistent roots survive the swap, so they are searched first and win over a staged
        // object with the same path.
        if (auto* kept = FindUnder(roots_, path, true)) return kept;
        return FindUnder(staging_->roots, path, false);
    }
    return FindUnder(roots_, path, false);
}

Component* World::FindComponentOfType(const TypeInfo* type, bool includeInactive) const {
    for (auto* c : AllComponents(includeInactive))
        if (!c->destroyed_ && c->typeInfo() && c->typeInfo()->IsA(type)) return c;
    return nullptr;
}

std::shared_ptr<Material> World::FindMaterial(const std::string& name) const {
    // The staged scene's materials hide those of the same name already in the world, as they will
    // after the swap.
    if (staging_)
        if (auto it = staging_->materials.find(name); it != staging_->materials.end()) return it->second;
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

void World::AddMaterial(std::shared_ptr<Material> material) { materials_[material->name] = std::move(material); }

// ---- conversions --------------------------------------------------------------------
GameObject* convert::FindObject(const std::string& path) {
    return World::HasCurrent() ? World::Current().Find(path) : nullptr;
}

// Resolves "path" or "path:Type": "Canvas/Menu:Button" looks for a Button on the object
// Canvas/Menu. Without a type name, the type asked for by the caller decides.
Component* convert::FindComponent(const std::string& ref, const std::type_info& type) {
    if (!World::HasCurrent()) return nullptr;
    std::string path = ref, typeName;
    if (auto colon = ref.find(':'); colon != std::string::npos) {
        path = ref.substr(0, colon);
        typeName = ref.substr(colon + 1);
    }
    GameObject* o = World::Current().Find(path);
    if (!o) return nullptr;
    const TypeInfo* want = typeName.empty() ? Registry::Get().Find(type) : Registry::Get().Find(typeName);
    for (auto& owned : o->components()) {
        Component& c = *owned;
        if (c.destroyed()) continue;
        // With a registered type, derived components match too; without one, the component's exact
        // C++ type has to be the one asked for.
        if (want ? (c.typeInfo() && c.typeInfo()->IsA(want)) : typeid(c) == type) return &c;
    }
    return nullptr;
}

std::string convert::RefOf(const GameObject* object) { return object ? object->Path() : std::string(); }

std::shared_ptr<Asset> convert::LoadAsset(const std::string& path, const std::type_info& type) {
    // Materials are looked up by name in the current world; the other types are loaded through
    // Resources. The type has to match exactly, and one not listed here gives null.
    if (type == typeid(Material)) return World::HasCurrent() ? World::Current().FindMaterial(path) : nullptr;
    if (type == typeid(Sprite)) return Resources::LoadSprite(path);
    if (type == typeid(Font)) return Resources::LoadFont(path);
    if (type == typeid(AudioClip)) return Resources::LoadAudioClip(path);
    if (type == typeid(TextAsset)) return Resources::LoadText(path);
    return nullptr;
}
