/*
 * Feeds hand-made SDL events to SdlInput and checks what reaches the buttons and the text field of
 * a small scene. The mouse helpers take canvas points and turn them into window pixels through the
 * fixture's letterbox, and SdlInput has to map them back to find what was hit. Button listeners
 * add to a click map keyed by path, which the tests compare with expected counts or with a direct
 * Tap() of the event system. Typed text goes to the field that has the focus, so a click on it
 * comes first.
 */
#include "platform/sdl/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/engine/Input.h"
#include "platform/engine/UI.h"
#include "support/TestWorld.h"

namespace {
// Two overlapping buttons (Top drawn over Under), one switched off, one in a group that
// takes no taps, a name field, and a menu button with an escape shortcut.
const char* kScene = R"({
  "objects": [
    { "name": "Canvas", "rect": {"fill": true}, "children": [
      { "name": "Under", "rect": {"anchor": [0, 0], "pivot": [0, 0], "pos": [100, 100], "size": [400, 200]},
        "components": [ {"type": "Image"}, {"type": "Button"} ] },
      { "name": "Top", "rect": {"anchor": [0, 0], "pivot": [0, 0], "pos": [300, 150], "size": [400, 200]},
        "components": [ {"type": "Image"}, {"type": "Button"} ] },
      { "name": "Off", "rect": {"anchor": [0, 0], "pivot": [0, 0], "pos": [100, 500], "size": [400, 200]},
        "components": [ {"type": "Image"}, {"type": "Button", "interactable": false} ] },
      { "name": "Locked", "rect": {"anchor": [0, 0], "pivot": [0, 0], "pos": [100, 800], "size": [400, 200]},
        "components": [ {"type": "CanvasGroup", "interactable": false} ],
        "children": [ { "name": "Inside", "rect": {"fill": true}, "components": [ {"type": "Image"}, {"type": "Button"} ] } ] },
      { "name": "Name", "rect": {"anchor": [0, 0], "pivot": [0, 0], "pos": [100, 1100], "size": [800, 120]},
        "components": [ {"type": "Image"}, {"type": "InputField", "characterLimit": 5} ] },
      { "name": "Menu", "rect": {"anchor": [0, 0], "pivot": [0, 0], "pos": [900, 40], "size": [120, 120]},
        "components": [ {"type": "Image"}, {"type": "Button"} ] },
      { "name": "Escape", "components": [ {"type": "KeyShortcut", "key": "escape", "button": "Canvas/Menu"} ] }
    ] }
  ]
})";

const char* kButtons[] = {"Canvas/Under", "Canvas/Top", "Canvas/Off", "Canvas/Locked/Inside", "Canvas/Menu"};

// A window of 540×1200: the canvas at half size with 120-pixel bars above and below.
struct InputFixture : ::testing::Test {
    TestWorld w;
    SdlInput input;
    std::map<std::string, int> clicks;
    // The scale is the smaller of 540 / 1080 and 1200 / 1920, so 0.5; the picture is 960 high and
    // the remaining 240 pixels split into two bars. Canvas (100, 100) is window (50, 170).
    Letterbox box = Letterbox::Fit(540, 1200, 1080, 1920);

    void SetUp() override {
        ASSERT_TRUE(w.Load("Input", Json::parse(kScene)));
        for (const char* path : kButtons) button(path)->AddListener([this, path] { ++clicks[path]; });
        input.SetLetterbox(box, 540, 1200);
    }
    Button* button(const std::string& path) { return w->Find(path)->GetComponent<Button>(); }
    int total() const {
        int n = 0;
        for (auto& [k, v] : clicks) n += v;
        return n;
    }
    SDL_Event Mouse(Uint32 type, Vector2 canvas) {
        Vector2 px = box.ToWindow(canvas);
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(px.x);
        e.button.y = int(px.y);
        return e;
    }
    void Click(Vector2 canvas) {
        input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, canvas));
        input.Handle(Mouse(SDL_MOUSEBUTTONUP, canvas));
    }
    void Key(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        input.Handle(e);
    }
    void Type(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        input.Handle(e);
    }
};
}  // namespace

// In the square window the scale is 1080 / 1920 = 0.5625, the picture 607.5 wide and each bar
// 236.25. Pixel x = 100 is therefore (100 - 236.25) / 0.5625 = -242.2: points on a bar are not
// clamped to the canvas.
TEST(Letterbox, MapsWindowPixelsToCanvasPointsThroughTheBars) {
    struct Case {
        int w, h;
        Vector2 pixel, canvas;
    } cases[] = {
        {540, 960, {0, 0}, {0, 0}},  // exact half size: no bars
        {540, 960, {270, 480}, {540, 960}},
        {1080, 1080, {236.25f, 0}, {0, 0}},  // square: bars left and right
        {1080, 1080, {540, 540}, {540, 960}},
        {1080, 1080, {100, 540}, {-242.2f, 960}},  // on the bar: outside the canvas
        {540, 1200, {0, 120}, {0, 0}},             // tall: bars above and below
        {540, 1200, {540, 1080}, {1080, 1920}},
        {2160, 3840, {1080, 1920}, {540, 960}},  // twice the canvas
    };
    for (auto& c : cases) {
        Letterbox b = Letterbox::Fit(c.w, c.h, 1080, 1920);
        Vector2 p = b.ToCanvas(c.pixel);
        EXPECT_NEAR(p.x, c.canvas.x, 0.5f) << c.w << "x" << c.h << " at " << c.pixel.x << "," << c.pixel.y;
        EXPECT_NEAR(p.y, c.canvas.y, 0.5f) << c.w << "x" << c.h << " at " << c.pixel.x << "," << c.pixel.y;
        Vector2 back = b.ToWindow(p);
        EXPECT_NEAR(back.x, c.pixel.x, 0.5f);
        EXPECT_NEAR(back.y, c.pixel.y, 0.5f);
    }
}

TEST_F(InputFixture, AClickReachesTheSameButtonAsATapOfTheEventSystem) {
    Vector2 points[] = {
        {150, 150},    // Under alone
        {400, 200},    // where Top covers Under
        {650, 300},    // Top alone
        {300, 600},    // the switched-off button
        {300, 900},    // a button in a group that takes no taps
        {960, 100},    // the menu button
        {1000, 1800},  // nothing
    };
    for (Vector2 p : points) {
        clicks.clear();
        bool tapped = w->events().Tap(p);
        auto byTap = clicks;
        clicks.clear();
        Click(p);
        // Tap() takes the canvas point directly, while Click() goes through window pixels, a press
        // and a release; equal maps show that both hit the same button. The map is emptied before
        // each run so that neither counts the other's clicks.
        EXPECT_EQ(clicks, byTap) << "at " << p.x << "," << p.y;
        EXPECT_EQ(total(), tapped ? 1 : 0) << "at " << p.x << "," << p.y;
    }
}

TEST_F(InputFixture, AHeldButtonShowsPressedAndClicksOnlyWhenReleasedOverIt) {
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, {150, 150}));
    EXPECT_TRUE(button("Canvas/Under")->pressed);
    EXPECT_EQ(total(), 0);

    SDL_Event away = Mouse(SDL_MOUSEMOTION, {650, 300});
    // Mouse() fills the button member of the SDL_Event union, so the position is copied to the
    // motion member, through which a motion event is read.
    away.motion.x = away.button.x, away.motion.y = away.button.y;
    input.Handle(away);
    EXPECT_FALSE(button("Canvas/Under")->pressed);

    // Released over another button: neither clicks.
    input.Handle(Mouse(SDL_MOUSEBUTTONUP, {650, 300}));
    EXPECT_EQ(total(), 0);
    EXPECT_FALSE(button("Canvas/Under")->pressed);
    EXPECT_FALSE(button("Canvas/Top")->pressed);

    // A press on nothing that ends on a button does not click it either.
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, {1000, 1800}));
    input.Handle(Mouse(SDL_MOUSEBUTTONUP, {650, 300}));
    EXPECT_EQ(total(), 0);

    // A switched-off button takes no press.
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, {300, 600}));
    EXPECT_FALSE(button("Canvas/Off")->pressed);
    input.Handle(Mouse(SDL_MOUSEBUTTONUP, {300, 600}));
}

TEST_F(InputFixture, AButtonDestroyedWhileHeldIsForgotten) {
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, {650, 300}));
    ASSERT_NE(input.held(), nullptr);
    Destroy(w->Find("Canvas/Top"));
    w.Frames(1);
    // The input holds on to the pressed button between events, so it has to let go once the object
    // is destroyed; the release that follows must not reach it.
    EXPECT_EQ(input.held(), nullptr);
    input.Handle(Mouse(SDL_MOUSEBUTTONUP, {650, 300}));
    EXPECT_EQ(total(), 0);
}

TEST_F(InputFixture, TouchesDriveThePointerAndTheirMouseCopiesAreDropped) {
    Vector2 px = box.ToWindow({650, 300});
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window: canvas (650, 300) is window (325,
    // 270), so about 0.60 and 0.225.
    e.tfinger.x = px.x / 540;
    e.tfinger.y = px.y / 1200;
    input.Handle(e);
    EXPECT_TRUE(button("Canvas/Top")->pressed);
    SDL_Event copy = Mouse(SDL_MOUSEBUTTONUP, {650, 300});
    copy.button.which = SDL_TOUCH_MOUSEID;
    // If this copied release were handled, the button would click while the finger is still down.
    EXPECT_FALSE(input.Handle(copy));
    e.type = SDL_FINGERUP;
    input.Handle(e);
    EXPECT_EQ(clicks["Canvas/Top"], 1);
    EXPECT_EQ(total(), 1);
}

TEST_F(InputFixture, EscapeClicksTheMenuButtonOnlyWhileItIsInteractable) {
    Key(SDLK_ESCAPE);
    // The shortcut is a component of the scene and acts when the world runs a frame, so the click
    // is looked for only after one.
    w.Frames(1);
    EXPECT_EQ(clicks["Canvas/Menu"], 1);

    button("Canvas/Menu")->interactable = false;
    Key(SDLK_ESCAPE);
    w.Frames(1);
    EXPECT_EQ(clicks["Canvas/Menu"], 1);
}

TEST(SdlInputKeys, KeyNamesAreTheEngineLowerCaseNames) {
    struct Case {
        SDL_Keycode code;
        const char* name;
    } cases[] = {
        {SDLK_ESCAPE, "escape"},       {SDLK_k, "k"},         {SDLK_RETURN, "return"}, {SDLK_KP_ENTER, "return"},
        {SDLK_BACKSPACE, "backspace"}, {SDLK_SPACE, "space"}, {SDLK_F1, "f1"},         {SDLK_AC_BACK, "escape"}};
    // Some keys share a name: the keypad's enter counts as return and Android's back key as
    // escape, so a shortcut on "escape" answers to both.
    for (auto& c : cases) EXPECT_EQ(SdlInput::KeyName(c.code), c.name);
}

TEST_F(InputFixture, TypedTextGoesIntoTheFocusedFieldOnly) {
    auto* field = w->Find("Canvas/Name")->GetComponent<InputField>();
    Type("x");
    EXPECT_EQ(field->text, "");  // nothing focused yet

    Click({300, 1150});
    ASSERT_EQ(w->events().focused, field);
    Type("Γει");
    Type("ά");
    Key(SDLK_BACKSPACE);
    // The accented letter takes more than one byte in UTF-8, so backspace has to remove a whole
    // character. The limit counts characters too: these three plus σ and ο make five, though they
    // take ten bytes.
    EXPECT_EQ(field->text, "Γει");
    Type("σου!");  // cut at the five-character limit
    EXPECT_EQ(field->text, "Γεισο");

    // A tap elsewhere takes the focus away.
    Click({1000, 1800});
    Type("z");
    EXPECT_EQ(field->text, "Γεισο");
}
