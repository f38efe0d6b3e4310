#pragma once
// The world: the one scene that runs, its clock and random sources, the frame loop, the
// routines and delayed calls, and the end-of-frame destruction that clears references.
//
// Sections: options · lifecycle and frame loop · scenes · lookup · internals
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"

class EventSystem;
class AudioRecorder;
struct SceneFault;
struct StagedScene;

struct WorldOptions {
    uint64_t seed = 0;
    bool manualClock = true;  // console and tests: time moves only when stepped
    UtcTime start{};          // manual clock's start instant (epoch when left at zero: now)
    int zoneOffsetMinutes = 0;
    float canvasWidth = 1080;  // reference canvas the layout is made for
    float canvasHeight = 1920;
};

struct InvokeEntry {
    Component* target = nullptr;
    std::string operation;
    double due = 0;
    uint64_t order = 0;
    int frame = 0;  // frame it was scheduled in: it fires on a later one
};

class World {
public:
    explicit World(const WorldOptions& options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static bool HasCurrent();

    Clock clock;
    Random random;         // the game's own draws
    Random effectsRandom;  // particles and other effects

    // ---- lifecycle and frame loop ----
    // One frame of dt real seconds: Start, Update, delayed calls, routines, end of frame.
    void Step(double dt);
    // Whole frames of 1/60 s adding up to `seconds`.
    void Tick(double seconds);
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    // Work other subsystems need every frame on the main thread (web results, package loads).
    int AddFrameHook(std::function<void()> hook);
    void RemoveFrameHook(int id);

    // ---- scenes ----
    // Reads Scenes/<name>.json from the resource tree (and the files it instances). Inside a
    // frame the load happens at its end; outside one, at once. A scene that cannot be read or
    // does not check logs one error, returns false and leaves the running scene as it was.
    bool LoadScene(const std::string& name);
    bool LoadSceneFromJson(const std::string& name, const Json& scene);
    const std::string& sceneName() const { return sceneName_; }
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    // Runs Awake/OnEnable for objects built by hand (TestWorld), as a scene load does.
    void Activate(GameObject* object);

    // ---- lookup ----
    GameObject* Find(std::string_view path) const;
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    Component* FindComponentOfType(const TypeInfo* type, bool includeInactive = true) const;
    std::vector<Component*> AllComponents(bool includeInactive = true) const;
    // The same into `out`, which keeps its storage.
    void CollectComponents(bool includeInactive, std::vector<Component*>& out) const;
    Rect canvasRect() const { return {0, 0, canvasWidth_, canvasHeight_}; }
    // Lays the scene out for another screen shape (a picture wider than a phone).
    void SetCanvasSize(float width, float height) {
        canvasWidth_ = width;
        canvasHeight_ = height;
    }

    std::shared_ptr<Material> FindMaterial(const std::string& name) const;
    void AddMaterial(std::shared_ptr<Material> material);

    EventSystem& events() { return *events_; }
    AudioRecorder& audio() { return *audio_; }
    RoutineScheduler& routines() { return routines_; }

    // ---- internals used by components and objects ----
    void ScheduleInvoke(Component* target, const std::string& op, float delay);
    void CancelInvokes(const Component* target, const std::string* op);
    bool IsInvoking(const Component* target, const std::string& op) const;
    void MarkForDestroy(GameObject* object);
    void MarkForDestroy(Component* component);
    void AttachRoot(std::unique_ptr<GameObject> object);
    // The tree changed (an object moved, or was added, removed, switched on or off): the
    // frame's list of components is made again, and one may be waiting for its Start.
    void TreeChanged();
    // Changes with every such change, and differs between worlds: what was found in the tree
    // is good while it stays.
    uint64_t treeVersion() const { return treeVersion_; }
    std::unique_ptr<GameObject> DetachRoot(GameObject* object);
    void ComponentAdded(Component* c);
    // Activation changes of an object: runs Awake/OnEnable or OnDisable down its subtree.
    void PropagateActive(GameObject* object, bool nowActive);
    void ComponentEnabledChanged(Component* c, bool nowEnabled);
    bool IsInWorld(const GameObject* object) const;
    bool inFrame() const { return inFrame_; }
    // Calls a registered operation by name with JSON arguments; false when it has none.
    static bool CallOperation(Component* c, const std::string& op, const std::vector<Json>& args, std::string* error);

private:
    void RunStarts();
    void RunUpdates();
    void RunInvokes();
    void EndOfFrame();
    void DestroyNow(std::vector<GameObject*>& objects, std::vector<Component*>& components);
    void DisableAndDestroy(GameObject* o, DeadSet& dead);
    void ClearReferences(const DeadSet& dead);
    void UnloadSceneObjects();
    // Composes, checks and builds a scene with no lifecycle calls (SceneLoader.cpp).
    bool BuildApart(const std::string& name, const Json& scene, StagedScene& staged, SceneFault& fault);
    // Unloads the running scene and wakes the staged one in its place.
    void SwapIn(const std::string& name, StagedScene& staged);

    float canvasWidth_, canvasHeight_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<GameObject*> pendingObjects_;
    std::vector<Component*> pendingComponents_;
    std::vector<InvokeEntry> invokes_;
    // The components of the active objects, in tree order, for Start and Update: made again
    // only after the tree changed.
    void RefreshFrameList();
    std::vector<Component*> frameList_;
    uint64_t treeVersion_ = 0, frameListVersion_ = 0;
    bool startsDue_ = true;  // a component may be waiting for its Start
    uint64_t invokeOrder_ = 0;
    RoutineScheduler routines_;
    std::map<int, std::function<void()>> frameHooks_;
    int nextHook_ = 1;
    std::string sceneName_;
    std::string pendingScene_;
    bool paused_ = false;
    bool inFrame_ = false;
    bool building_ = false;
    StagedScene* staging_ = nullptr;  // a scene being built: lookups see it, not the running one
    bool batching_ = false;           // destroying many at once: flush after the batch
    int dispatchDepth_ = 0;           // lifecycle calls under way outside a frame
    struct DispatchScope;
    void FlushDestruction();  // a scene is being built: no lifecycle calls yet
    std::map<std::string, std::shared_ptr<Material>> materials_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<AudioRecorder> audio_;
    World* previous_ = nullptr;
};

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (auto& r : roots_)
        if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (auto& r : roots_) {
        auto v = r->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}
