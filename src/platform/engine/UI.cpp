/*
 * Registers the widgets' fields and operations, runs the calls bound to buttons, and turns a
 * canvas point into a click. Tap asks Raycast for the top-most graphic and the button it belongs
 * to, while ClickObject checks one given object and then requires Raycast at its centre to lead
 * back to the same button. Button::Click runs the scene bindings, which look up their targets in
 * the current world at that moment, and then the listeners. Canvas groups are read up the parent
 * chain on each query, so a change to one takes effect at the next tap.
 */
#include "platform/engine/UI.h"

#include "platform/engine/Animator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"

// ---- registration -------------------------------------------------------------------
VANTARO_ENGINE_TYPE(Graphic, nullptr) {
    t.Field("color", &Graphic::color);
    t.Field("raycastTarget", &Graphic::raycastTarget);
    t.Field("material", &Graphic::material);
}

// Lists only what Text adds; color, raycastTarget and material are registered under Graphic, which
// is named here.
VANTARO_ENGINE_TYPE(Text, "Graphic") {
    t.Field("text", &Text::text);
    t.Field("font", &Text::font);
    t.Field("fontStyle", &Text::fontStyle);
    t.Field("fontSize", &Text::fontSize);
    t.Field("alignment", &Text::alignment);
    t.Field("resizeTextForBestFit", &Text::resizeTextForBestFit);
    t.Field("resizeTextMinSize", &Text::resizeTextMinSize);
    t.Field("resizeTextMaxSize", &Text::resizeTextMaxSize);
    t.Field("lineSpacing", &Text::lineSpacing);
}

VANTARO_ENGINE_TYPE(Image, "Graphic") {
    t.Field("sprite", &Image::sprite);
    t.Field("type", &Image::type);
    t.Field("imageType", &Image::type);  // "type" names the component in scene files
    t.Field("fillMethod", &Image::fillMethod);
    t.Field("fillAmount", &Image::fillAmount);
    t.Field("fillClockwise", &Image::fillClockwise);
    t.Field("fillOrigin", &Image::fillOrigin);
    t.Field("preserveAspect", &Image::preserveAspect);
}

// Run-time state, the pressed flag and the added listeners, is not among the registered fields.
VANTARO_ENGINE_TYPE(Button, nullptr) {
    t.Field("interactable", &Button::interactable);
    t.Field("transition", &Button::transition);
    t.Field("targetGraphic", &Button::targetGraphic);
    t.Field("normalColor", &Button::normalColor);
    t.Field("pressedColor", &Button::pressedColor);
    t.Field("disabledColor", &Button::disabledColor);
    t.Field("pressedSprite", &Button::pressedSprite);
    t.Field("disabledSprite", &Button::disabledSprite);
    t.Field("onClick", &Button::onClick);
    t.Op("Click", &Button::Click);
}

VANTARO_ENGINE_TYPE(CanvasGroup, nullptr) {
    t.Field("alpha", &CanvasGroup::alpha);
    t.Field("interactable", &CanvasGroup::interactable);
    t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

VANTARO_ENGINE_TYPE(InputField, nullptr) {
    t.Field("text", &InputField::text);
    t.Field("characterLimit", &InputField::characterLimit);
    t.Field("textComponent", &InputField::textComponent);
    t.Field("placeholder", &InputField::placeholder);
    t.Field("interactable", &InputField::interactable);
    t.Field("onEndEdit", &InputField::onEndEdit);
    t.Op("SetText", &InputField::SetText);
}

// ---- Binding ------------------------------------------------------------------------
bool Binding::Parse(const Json& j, Binding& out) {
    // ["Type.Operation", arg, ...] or {"call": "Type.Operation", "args": [...]}
    std::string call;
    std::vector<Json> args;
    if (j.is_array() && !j.empty() && j[0].is_string()) {
        call = j[0].get<std::string>();
        for (size_t i = 1; i < j.size(); ++i) args.push_back(j[i]);
    } else if (j.is_string()) {
        // A bare string is a call without arguments.
        call = j.get<std::string>();
    } else if (j.is_object() && j.contains("call") && j["call"].is_string()) {
        call = j["call"].get<std::string>();
        if (j.contains("args") && j["args"].is_array())
            for (auto& a : j["args"]) args.push_back(a);
    } else {
        return false;
    }
    // Split at the last dot, so dots in an object path stay in the target: "a.b:Button.Click"
    // gives "a.b:Button" and "Click". Both sides must be non-empty, and out is untouched until the
    // call has passed these checks.
    auto dot = call.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) return false;
    out.target = call.substr(0, dot);
    out.operation = call.substr(dot + 1);
    out.args = std::move(args);
    return true;
}

// Writes the array form whichever form was read; Parse accepts it again.
Json Binding::ToJson() const {
    Json a = Json::array({target + "." + operation});
    for (auto& x : args) a.push_back(x);
    return a;
}

// Holds no pointer to its target: names are resolved on each call, so a binding stays usable when
// objects are replaced. Each failure is logged, and error may be null.
bool Binding::Invoke(std::string* error) const {
    auto fail = [&](const std::string& why) {
        Debug::LogWarning("click binding " + target + "." + operation + ": " + why);
        if (error) *error = why;
        return false;
    };
    auto& world = World::Current();
    std::string path, typeName = target;
    // The first colon ends the path, so a path cannot contain one. "Menu/Play:Button" gives
    // "Menu/Play" and "Button"; without a colon the path stays empty and the whole target is the
    // type name.
    if (auto colon = target.find(':'); colon != std::string::npos) {
        path = target.substr(0, colon);
        typeName = target.substr(colon + 1);
    }
    // Handled before the registry lookup, since the target is the object itself and not a
    // component on it. SetActive with exactly one boolean is the one operation accepted.
    if (typeName == "GameObject") {
        GameObject* o = world.Find(path);
        if (!o) return fail("no object " + path);
        if (operation == "SetActive" && args.size() == 1 && args[0].is_boolean()) {
            o->SetActive(args[0].get<bool>());
            return true;
        }
        return fail("GameObject has no operation " + operation);
    }
    const TypeInfo* type = Registry::Get().Find(typeName);
    if (!type) return fail("no component type " + typeName);
    Component* c = nullptr;
    if (!path.empty()) {
        GameObject* o = world.Find(path);
        // A missing object is not an error yet: c stays null, and a static operation can still
        // run.
        c = o ? o->GetComponent(typeName) : nullptr;
    } else {
        c = world.FindComponentOfType(type, true);
    }
    const OpInfo* op = type->FindOp(operation);
    if (!op) return fail(typeName + " has no operation " + operation);
    // Comes after the operation lookup because only the operation tells whether a component is
    // needed.
    if (!c && !op->isStatic) return fail("no " + typeName + " in the scene");
    std::string err;
    // The operation reports failure by filling err, so an empty err counts as success.
    op->call(c, args, err);
    if (!err.empty()) return fail(err);
    return true;
}

// ---- Button -------------------------------------------------------------------------
void Button::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Image>();
}

// Looks up the image again when none is set, so it also works before Awake has run.
Image* Button::graphic() const { return targetGraphic ? targetGraphic : GetComponent<Image>(); }

void Button::Click() {
    // Copies, both taken first: a handler may rebind the button while it runs, or load a
    // scene at once and so destroy it.
    auto bindings = onClick;
    auto listeners = listeners_;
    // From here on only the local copies are used, because the button may be gone. A binding that
    // fails has logged its reason and does not stop the ones after it.
    for (auto& b : bindings) b.Invoke();
    for (auto& l : listeners) l();
}

// ---- InputField ---------------------------------------------------------------------
namespace {
// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per code point:
// "é" is two bytes and counts as 1. A letter with a separate combining accent counts as 2.
size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
// Cuts just before the lead byte of the first character too many, so no sequence is split. For
// "aéb" and 2, the count reaches 2 after "é", and "b" at byte 3 ends the prefix at "aé".
std::string Utf8Prefix(const std::string& s, size_t chars) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == chars) return s.substr(0, i);
            ++n;
        }
    }
    return s;
}
}  // namespace

// Shows the text the field starts with; characterLimit is not applied to it until SetText runs.
void InputField::Start() { Refresh(); }

void InputField::SetText(const std::string& typed) {
    // A limit of zero or less means no cut, and testing the sign first keeps a negative limit from
    // becoming a huge size_t.
    text = characterLimit > 0 && Utf8Length(typed) > size_t(characterLimit) ? Utf8Prefix(typed, size_t(characterLimit))
                                                                            : typed;
    Refresh();
}

// Goes through SetText so the limit covers old and new text together; what exceeds it is dropped
// from the end.
void InputField::AppendText(const std::string& typed) { SetText(text + typed); }

void InputField::Backspace() {
    if (text.empty()) return;
    // Steps back from the last byte to the lead byte of its character, so the whole character
    // goes: in "aé", i moves from 2 to 1 and "a" is left.
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    text.erase(i);
    Refresh();
}

// Must follow each change of text, or the shown text and the placeholder no longer match it. Both
// pointers are optional.
void InputField::Refresh() {
    if (textComponent) textComponent->text = text;
    if (placeholder) placeholder->SetActive(text.empty());
}

// ---- EventSystem --------------------------------------------------------------------
float EffectiveAlpha(const GameObject* object) {
    // Alphas multiply from the object up to its root: 0.5 inside 0.5 gives 0.25. A disabled group
    // has no effect.
    float a = 1;
    for (const GameObject* o = object; o; o = o->parent())
        if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) a *= g->alpha;
    return a;
}

bool GroupsAllowInteraction(const GameObject* object) {
    // Starts at the object itself. One refusing group is enough, and a group further down cannot
    // allow what one above refuses. An alpha of zero refuses as well.
    for (const GameObject* o = object; o; o = o->parent()) {
        if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled() && (!g->interactable || g->alpha <= 0))
            return false;
        // A window fading out still shows, but what it offers is already gone.
        if (auto* a = o->GetComponent<Animator>(); a && a->Closing()) return false;
    }
    return true;
}

bool GroupsBlockRaycasts(const GameObject* object) {
    for (const GameObject* o = object; o; o = o->parent())
        if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled() && !g->blocksRaycasts) return false;
    return true;
}

namespace {
// Walks depth first, a parent before its children, and each hit overwrites top. The last one in
// that order wins, so a child beats its parent and a later sibling beats an earlier one.
void CollectHits(GameObject* o, Vector2 p, GameObject*& top) {
    // Returning here leaves out the whole subtree, so children of an inactive object are not hit.
    if (!o->activeSelf() || o->destroyed()) return;
    for (auto& c : o->components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled() || !g->raycastTarget) continue;
        if (!GroupsBlockRaycasts(o)) continue;
        // A fully transparent graphic takes no tap.
        if (EffectiveAlpha(o) * g->color.a <= 0) continue;
        if (o->WorldRect().Contains(p)) top = o;
    }
    // Children are visited even when the parent was missed, so a child reaching outside its
    // parent's rectangle can still be hit.
    for (auto& ch : o->children()) CollectHits(ch.get(), p, top);
}
}  // namespace

HitResult EventSystem::Raycast(Vector2 point) const {
    HitResult r;
    // The same result is passed through all roots, so a hit in a later root replaces one from an
    // earlier root.
    for (auto& root : World::Current().roots()) CollectHits(root.get(), point, r.hit);
    if (!r.hit) {
        r.reason = "nothing under the point";
        return r;
    }
    // The hit may be a picture or label inside a button, so the search climbs to the nearest
    // enabled one. A disabled button component is passed over, but one that is not interactable
    // ends the search: the tap does not fall through to a button above it.
    for (GameObject* o = r.hit; o; o = o->parent()) {
        if (auto* b = o->GetComponent<Button>(); b && b->enabled()) {
            if (!b->interactable) {
                r.reason = o->Path() + " is not interactable";
            } else if (!GroupsAllowInteraction(o)) {
                r.reason = o->Path() + " is in a group that is not interactable";
            } else {
                r.button = b;
            }
            return r;
        }
        // An input field keeps its taps from a button further up. The button test comes first, so
        // a button on the same object as the field still wins.
        if (o->GetComponent<InputField>()) break;
    }
    if (r.reason.empty()) r.reason = "covered by " + r.hit->Path();
    return r;
}

bool EventSystem::Tap(Vector2 point) {
    HitResult r = Raycast(point);
    // Set before the click, because a handler may change or destroy what lies under the point. A
    // tap that finds no usable field sets the focus to null.
    focused = InputAt(point);
    if (!r.button) return false;
    r.button->Click();
    if (clicked) clicked(*r.button);
    return true;
}

// The object's own state is tested before the raycast, so the reason names the closest cause and
// not just whatever the tap would have met.
bool EventSystem::ClickObject(GameObject* object, std::string* reason) {
    auto say = [&](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    if (!object) return say("no such object");
    if (!object->activeInHierarchy()) return say(object->Path() + " is not active");
    auto* own = object->GetComponent<Button>();
    if (!own) return say(object->Path() + " has no button");
    if (!own->enabled()) return say(object->Path() + " has its button disabled");
    if (!own->interactable) return say(object->Path() + " is not interactable");
    if (!GroupsAllowInteraction(object)) return say(object->Path() + " is in a group that is not interactable");
    // The centre must lead back to this very button: a window on top of it, or another button
    // nested at its centre, makes the click fail.
    HitResult r = Raycast(object->WorldRect().center());
    if (r.button != own) {
        if (r.button) return say("covered by " + r.button->gameObject->Path());
        return say(r.reason.empty() ? "the tap does not reach it" : r.reason);
    }
    own->Click();
    if (clicked) clicked(*own);
    return true;
}

// Climbs from the same hit as Raycast, but looks for a field, and a button met first ends the
// search. The field is tested before the button, so a tap on an object with both can focus the
// field and click the button.
InputField* EventSystem::InputAt(Vector2 point) const {
    HitResult r = Raycast(point);
    for (GameObject* o = r.hit; o; o = o->parent()) {
        if (auto* f = o->GetComponent<InputField>(); f && f->interactable && f->enabled()) return f;
        if (o->GetComponent<Button>()) break;
    }
    return nullptr;
}
