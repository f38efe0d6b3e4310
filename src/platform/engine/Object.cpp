/*
 * Maintains the tree of game objects: switching them on and off, moving them between parents,
 * placing them on the canvas and attaching components. An object owns its children and components
 * through unique_ptr and refers to its parent by a plain pointer. Where a change concerns the
 * current World, the local state is set first and the World is told afterwards. Active state and
 * canvas rectangles are not stored but worked out from the parent chain on request.
 */
#include "platform/engine/Object.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"

// ---- Component ----------------------------------------------------------------------
void Component::setEnabled(bool on) {
    // Setting the same value again returns here, so the world hears about real changes only.
    if (enabled_ == on) return;
    enabled_ = on;
    if (World::HasCurrent()) World::Current().ComponentEnabledChanged(this, on);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && gameObject && gameObject->activeInHierarchy();
}

const std::string& Component::typeName() const {
    // Static because the function returns a reference, which has to outlive the call. It serves
    // components attached without a registered type.
    static const std::string unknown = "Component";
    return type_ ? type_->name : unknown;
}

// The enabled flag is not tested here: a disabled component on an active object can still start a
// routine. A refused start gives back an empty handle.
Coroutine Component::StartCoroutine(Routine routine) {
    if (!gameObject || !gameObject->activeInHierarchy() || destroyed_) {
        Debug::LogWarning("Coroutine couldn't be started because the game object '" +
                          (gameObject ? gameObject->name : std::string("?")) + "' is inactive!");
        return {};
    }
    return World::Current().routines().Start(this, std::move(routine));
}

Coroutine Component::StartCoroutine(const Coroutine& kept) {
    // Unlike a fresh start, a refused restart logs nothing and returns the handle it was given.
    if (!gameObject || !gameObject->activeInHierarchy() || destroyed_) return kept;
    return World::Current().routines().Restart(this, kept);
}

void Component::StopCoroutine(const Coroutine& routine) { World::Current().routines().Stop(routine); }

void Component::StopAllCoroutines() { World::Current().routines().StopAll(this); }

void Component::Invoke(const std::string& operation, float delay) {
    World::Current().ScheduleInvoke(this, operation, delay);
}

// Passes no name, where the overload below passes the address of one.
void Component::CancelInvoke() { World::Current().CancelInvokes(this, nullptr); }

void Component::CancelInvoke(const std::string& operation) { World::Current().CancelInvokes(this, &operation); }

bool Component::IsInvoking(const std::string& operation) const { return World::Current().IsInvoking(this, operation); }

// ---- GameObject ---------------------------------------------------------------------
GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
    // Children first, then our components, so no component outlives the object it sits on.
    children_.clear();
    // Both lists are cleared by hand because members are destroyed in reverse order of
    // declaration, which would take components_ before children_.
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (active_ == on) return;
    // Compares the effective state before and after the change. Switching on a child under an
    // inactive parent gives false both times, so just its own flag changes and nothing is
    // propagated.
    bool was = activeInHierarchy();
    active_ = on;
    bool now = activeInHierarchy();
    if (was != now && World::HasCurrent()) World::Current().PropagateActive(this, now);
}

GameObject* GameObject::AddChild(std::string childName) {
    auto child = std::make_unique<GameObject>(std::move(childName));
    child->parent_ = this;
    children_.push_back(std::move(child));
    if (World::HasCurrent()) World::Current().TreeChanged();
    return children_.back().get();
}

// Needs a current World even when both parents are ordinary objects. The walk up from newParent
// refuses this object itself and its descendants, which would otherwise form a cycle cut off from
// the roots.
void GameObject::SetParent(GameObject* newParent) {
    if (newParent == parent_) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // never under itself
    // Holds ownership while the object is between two lists.
    std::unique_ptr<GameObject> self;
    auto& world = World::Current();
    if (parent_) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [this](auto& c) { return c.get() == this; });
        if (it == sib.end()) return;
        // Moved out before the erase; erasing a slot that still owned the object would delete it
        // in the middle of its own method.
        self = std::move(*it);
        sib.erase(it);
    } else {
        self = world.DetachRoot(this);
        if (!self) return;
    }
    parent_ = newParent;
    if (newParent) newParent->children_.push_back(std::move(self));
    else world.AttachRoot(std::move(self));
    world.TreeChanged();
}

int GameObject::siblingIndex() const {
    // A root also answers 0, so the result alone does not tell it from a first child.
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return int(i);
    return 0;
}

void GameObject::SetAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& c) { return c.get() == this; });
    if (it == sib.end()) return;
    auto self = std::move(*it);
    sib.erase(it);
    sib.push_back(std::move(self));
    if (World::HasCurrent()) World::Current().TreeChanged();
}

// Takes one path part per round: "Panel/AnswerA" looks for Panel among the children, then AnswerA
// below it. The first live child with a matching name wins and there is no going back, so a second
// Panel is not tried if the first has no AnswerA. An empty path returns this object.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name == part && !c->destroyed_) {
                next = c.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

// Starts with the root's name, whereas Find expects a path that leaves out the object it is called
// on.
std::string GameObject::Path() const {
    std::string p = name;
    for (const GameObject* o = parent_; o; o = o->parent_) p = o->name + "/" + p;
    return p;
}

// Size is the anchors' span plus sizeDelta. With the default transform in a 1080 x 1920 parent
// both anchors fall on (540, 960), so the span is 0, the size 100 x 100 and the result {490, 910,
// 100, 100}. With x anchors 0 and 1 and sizeDelta.x = -40 the width is 1040 and x is 20.
Rect GameObject::LayoutRect(const Rect& parent) const {
    const auto& r = rect;
    float ax0 = parent.x + r.anchorMin.x * parent.width;
    float ay0 = parent.y + r.anchorMin.y * parent.height;
    float ax1 = parent.x + r.anchorMax.x * parent.width;
    float ay1 = parent.y + r.anchorMax.y * parent.height;
    float w = (ax1 - ax0) + r.sizeDelta.x;
    float h = (ay1 - ay0) + r.sizeDelta.y;
    float px = Lerp(ax0, ax1, r.pivot.x) + r.anchoredPosition.x + r.animOffset.x;
    float py = Lerp(ay0, ay1, r.pivot.y) + r.anchoredPosition.y + r.animOffset.y;
    return {px - r.pivot.x * w, py - r.pivot.y * h, w, h};
}

// Accumulates the affine map (scale, then translate) from this object's layout space to the
// canvas; `layout` receives the object's own unscaled layout rectangle.
void GameObject::Transform(float& sx, float& sy, float& tx, float& ty, Rect& layout) const {
    // The recursion reaches the root first, so the parent's map and unscaled layout are complete
    // before this object's are computed.
    Rect parentLayout;
    if (parent_) {
        parent_->Transform(sx, sy, tx, ty, parentLayout);
    } else {
        sx = sy = 1;
        tx = ty = 0;
        parentLayout = World::HasCurrent() ? World::Current().canvasRect() : Rect{0, 0, 1080, 1920};
    }
    layout = LayoutRect(parentLayout);
    // Scale about our pivot, composed under the parent's map.
    float pivotX = layout.x + rect.pivot.x * layout.width;
    float pivotY = layout.y + rect.pivot.y * layout.height;
    // The offset keeps the pivot in place while scaling. With the pivot at x = 540 and scale 2 it
    // is 540 - 1080 = -540, so a layout x of 490 maps to 980 - 540 = 440 and a width of 100 to
    // 200, still centred on 540.
    float ox = pivotX - pivotX * rect.localScale.x;
    float oy = pivotY - pivotY * rect.localScale.y;
    // The offset is in the parent's space, so it must be multiplied by the parent's scale before
    // the next lines fold in our own.
    tx += sx * ox;
    ty += sy * oy;
    sx *= rect.localScale.x;
    sy *= rect.localScale.y;
}

Rect GameObject::WorldRect() const {
    float sx, sy, tx, ty;
    Rect layout;
    Transform(sx, sy, tx, ty, layout);
    Rect r{layout.x * sx + tx, layout.y * sy + ty, layout.width * sx, layout.height * sy};
    // A negative scale mirrors the rectangle and makes its size negative, which Rect::Contains
    // could not match. Moving the origin by that size and flipping its sign covers the same area.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

Component* GameObject::Attach(std::unique_ptr<Component> c, const TypeInfo* type) {
    assert(c && !c->gameObject && "a component sits on one object");
    Component* raw = c.get();
    raw->gameObject = this;
    if (type) raw->type_ = type;
    components_.push_back(std::move(c));
    // Comes last, so the world finds the owner, the type and the list entry already in place.
    if (World::HasCurrent()) World::Current().ComponentAdded(raw);
    return raw;
}

Component* GameObject::AddComponent(const std::string& typeName) {
    const TypeInfo* t = Registry::Get().Find(typeName);
    // Types without a factory, such as plain classes, are refused like unknown names.
    if (!t || !t->factory) {
        Debug::LogWarning("no component type '" + typeName + "'");
        return nullptr;
    }
    return Attach(t->factory(), t);
}

// Matches through registered base names, so asking for a base type finds a derived component. A
// component without type information is skipped here, though the template version can find it by
// dynamic_cast.
Component* GameObject::GetComponent(const std::string& typeName) const {
    const TypeInfo* want = Registry::Get().Find(typeName);
    if (!want) return nullptr;
    for (auto& c : components_)
        if (!c->destroyed_ && c->typeInfo() && c->typeInfo()->IsA(want)) return c.get();
    return nullptr;
}

// Lets the AddComponent template in Object.h reach the registry, which that header cannot include
// because Registry.h includes it.
const TypeInfo* FindTypeFor(const std::type_info& t) { return Registry::Get().Find(t); }

// ---- Destroy / DontDestroyOnLoad ----------------------------------------------------
void Destroy(GameObject* object) {
    // The object is marked here, not deleted, and without a current World the call does nothing.
    if (object && World::HasCurrent()) World::Current().MarkForDestroy(object);
}

void Destroy(Component* component) {
    if (component && World::HasCurrent()) World::Current().MarkForDestroy(component);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // Only a root can be kept; a child is kept with its root, as engines do.
    GameObject* root = object;
    while (root->parent_) root = root->parent_;
    root->persistent_ = true;
}
