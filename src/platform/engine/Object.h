#pragma once
// The object tree: GameObjects with a RectTransform and components.
//
// Sections: RectTransform · Component · GameObject · Destroy / DontDestroyOnLoad
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"

class GameObject;
struct TypeInfo;

// ---- RectTransform ------------------------------------------------------------------
// Layout inside the parent's rectangle: anchors (0..1, y down), pivot, position relative to
// the anchors, size beyond the anchors' span. Scale and the animators' offset apply on top.
struct RectTransform {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};
    Vector2 localScale{1, 1};
    Vector2 animOffset{};  // moved by animation clips, kept apart from the layout
};

// ---- Component ----------------------------------------------------------------------
class Component {
public:
    virtual ~Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    GameObject* gameObject = nullptr;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    const TypeInfo* typeInfo() const { return type_; }
    bool destroyed() const { return destroyed_; }
    const std::string& typeName() const;

    template <class T>
    T* GetComponent() const;

    // Routines run while the object is active; deactivating it stops them.
    Coroutine StartCoroutine(Routine routine);
    Coroutine StartCoroutine(const Coroutine& kept);  // resume a stopped routine
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();

    // Delayed calls of a registered operation of this component, in scaled time.
    void Invoke(const std::string& operation, float delay);
    void CancelInvoke();
    void CancelInvoke(const std::string& operation);
    bool IsInvoking(const std::string& operation) const;

private:
    friend class GameObject;
    friend class World;
    friend struct TypeRegistrar;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed_ = false;
};

// ---- GameObject ---------------------------------------------------------------------
class GameObject {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    RectTransform rect;

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);

    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    GameObject* AddChild(std::string childName);
    // Moves this object under another parent (nullptr: a root of the world).
    void SetParent(GameObject* newParent);
    int siblingIndex() const;
    void SetAsLastSibling();

    // Finds a descendant by a relative path ("Panel/AnswerA").
    GameObject* Find(std::string_view path) const;
    std::string Path() const;

    // The rectangle on the canvas, with every scale and offset of the parents applied.
    Rect WorldRect() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* AddComponent();
    Component* AddComponent(const std::string& typeName);
    Component* GetComponent(const std::string& typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool destroyed() const { return destroyed_; }
    bool persistent() const { return persistent_; }

private:
    friend class World;
    friend void Destroy(GameObject*);
    friend void DontDestroyOnLoad(GameObject*);
    Component* Attach(std::unique_ptr<Component> c, const TypeInfo* type);
    void Transform(float& sx, float& sy, float& tx, float& ty, Rect& layout) const;
    Rect LayoutRect(const Rect& parentLayout) const;

    bool active_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- Destroy / DontDestroyOnLoad ----------------------------------------------------
// Destruction runs OnDisable/OnDestroy and removes the object at the end of the frame.
void Destroy(GameObject* object);
void Destroy(Component* component);
// Keeps a root object (and its children) across scene loads.
void DontDestroyOnLoad(GameObject* object);

// ---- templates ----------------------------------------------------------------------
template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    for (auto& ch : children_) {
        auto sub = ch->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject ? gameObject->GetComponent<T>() : nullptr;
}

const TypeInfo* FindTypeFor(const std::type_info& t);

// Outside a frame a component that removes its own object while it wakes (a duplicate
// singleton) is gone when this returns; the pointer is taken before, and not looked at after.
template <class T>
T* GameObject::AddComponent() {
    auto component = std::make_unique<T>();
    T* typed = component.get();
    Attach(std::move(component), FindTypeFor(typeid(T)));
    return typed;
}
