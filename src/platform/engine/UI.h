#pragma once
// UI widgets and the event system that turns a tap into a button's click.
//
// Sections: Graphic · Text · Image · Button · CanvasGroup · InputField · EventSystem
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/engine/Object.h"
#include "platform/engine/Registry.h"

// ---- Graphic ------------------------------------------------------------------------
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    std::shared_ptr<Material> material;
};

// ---- Text ---------------------------------------------------------------------------
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
template <>
struct EnumNames<FontStyle> {
    static constexpr const char* names[] = {"Normal", "Bold", "Italic", "BoldAndItalic"};
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
template <>
struct EnumNames<TextAnchor> {
    static constexpr const char* names[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                            "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;
    std::shared_ptr<Font> font;
    FontStyle fontStyle = FontStyle::Normal;
    int fontSize = 40;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool resizeTextForBestFit = false;  // shrink to fit the rectangle
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    float lineSpacing = 1.0f;
};

// ---- Image --------------------------------------------------------------------------
enum class ImageType { Simple, Sliced, Filled };
template <>
struct EnumNames<ImageType> {
    static constexpr const char* names[] = {"Simple", "Sliced", "Filled"};
};
enum class FillMethod { Horizontal, Vertical, Radial360 };
template <>
struct EnumNames<FillMethod> {
    static constexpr const char* names[] = {"Horizontal", "Vertical", "Radial360"};
};

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    int fillOrigin = 2;  // radial: 0 bottom, 1 right, 2 top, 3 left
    bool preserveAspect = false;
};

// ---- Button -------------------------------------------------------------------------
// A click bound in the scene: "Type.Operation" (the scene's component of that type),
// "path:Type.Operation", or "path:GameObject.SetActive", with its arguments.
struct Binding {
    std::string target;  // "", a type name, or "path:Type"
    std::string operation;
    std::vector<Json> args;
    bool Invoke(std::string* error = nullptr) const;
    static bool Parse(const Json& j, Binding& out);
    Json ToJson() const;
};
template <>
struct Convert<Binding> {
    static constexpr const char* kind = "json";
    static Json ToJson(const Binding& b) { return b.ToJson(); }
    static bool FromJson(const Json& j, Binding& out) { return Binding::Parse(j, out); }
};

enum class Transition { None, ColorTint, SpriteSwap };
template <>
struct EnumNames<Transition> {
    static constexpr const char* names[] = {"None", "ColorTint", "SpriteSwap"};
};

class Button : public Component {
public:
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    Image* targetGraphic = nullptr;  // the image on the same object when not set
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::shared_ptr<Sprite> pressedSprite;
    std::shared_ptr<Sprite> disabledSprite;
    std::vector<Binding> onClick;

    void Awake() override;
    // Scene bindings first, then listeners added at run time.
    void Click();
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    Image* graphic() const;
    // Pressed look while a pointer is down on it (the window shows it).
    bool pressed = false;

private:
    std::vector<std::function<void()>> listeners_;
};

// ---- CanvasGroup --------------------------------------------------------------------
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// ---- InputField ---------------------------------------------------------------------
class InputField : public Component {
public:
    std::string text;
    int characterLimit = 0;  // 0: none
    Text* textComponent = nullptr;
    GameObject* placeholder = nullptr;
    bool interactable = true;
    std::vector<Binding> onEndEdit;

    void Start() override;
    // Typed text replaces the content (cut at the limit in characters, not bytes).
    void SetText(const std::string& typed);
    void AppendText(const std::string& typed);
    void Backspace();
    void Refresh();
};

// ---- EventSystem --------------------------------------------------------------------
// Effective alpha and interactability of an object through the canvas groups above it.
float EffectiveAlpha(const GameObject* object);
bool GroupsAllowInteraction(const GameObject* object);
bool GroupsBlockRaycasts(const GameObject* object);

struct HitResult {
    GameObject* hit = nullptr;  // the top-most graphic under the point
    Button* button = nullptr;   // the button that takes the tap, if any
    std::string reason;         // why no button takes it
};

class EventSystem {
public:
    // The top-most raycast target under a canvas point, and the button it belongs to.
    HitResult Raycast(Vector2 point) const;
    // A tap at a canvas point; true when a button clicked.
    bool Tap(Vector2 point);
    // A click on an object's button through a tap at its centre; false with the reason
    // when the tap would not reach it.
    bool ClickObject(GameObject* object, std::string* reason);
    // The input field under a point (for typed text in the window).
    InputField* InputAt(Vector2 point) const;
    InputField* focused = nullptr;
    // Told of each button a tap or a key clicked, after the button's own bindings ran: the
    // scene's click sound listens here, so no button needs a binding for it.
    std::function<void(Button&)> clicked;
};
