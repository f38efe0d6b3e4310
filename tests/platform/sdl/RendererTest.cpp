/*
 * Draws small scenes through the fixture's renderer and checks the result by pixels and by the
 * renderer's own counters. Objects are placed in 1080×1920 canvas units, woken, and drawn at half
 * size by Frame(); Count() takes rectangles in canvas units while At() takes output pixels, which
 * is why positions are halved for it. Some tests then edit the live objects, draw again and read
 * stats() to see how much was redrawn or scaled. Two of them also repaint the output with a fresh
 * renderer to compare the kept frame with a full drawing.
 */
#include "platform/sdl/Renderer.h"

#include <cmath>

#include "platform/engine/Particles.h"
#include "platform/sdl/RenderFixture.h"

namespace {
const Rgb kBlue{20, 40, 160}, kOrange{240, 140, 20}, kGreen{30, 180, 60}, kGrey{128, 128, 128}, kRed{200, 30, 30};

// A ring of the given colour on a transparent square.
std::shared_ptr<Sprite> RingSprite(Rgb c, int size = 200) {
    auto s = std::make_shared<Sprite>();
    s->width = s->height = size;
    s->rgba = std::make_shared<std::vector<uint8_t>>(size_t(size) * size_t(size) * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distances run from the centre of the square to the centre of each pixel, hence the
            // 0.5. At size 200 the ring lies between radius 70 and 96, about 13,500 pixels; the
            // rest keeps the zero bytes of the new buffer and is fully transparent.
            float d = std::hypot(float(x) + 0.5f - size / 2.f, float(y) + 0.5f - size / 2.f);
            if (d < size * 0.35f || d > size * 0.48f) continue;
            uint8_t* p = &(*s->rgba)[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
        }
    return s;
}

struct QuestionScreen {
    std::vector<Rect> answers;
    Rect question;
};

// Question box and four answer buttons (with their texts as children), as the game lays them out.
QuestionScreen BuildQuestionScreen(RenderFixture& f) {
    QuestionScreen q;
    GameObject* canvas = f.Place("Canvas", {0, 0, 1080, 1920});
    f.AddImage(canvas, nullptr, {0.05f, 0.05f, 0.15f, 1});
    q.question = {60, 700, 960, 300};
    GameObject* box = f.Place("Question", q.question, canvas);
    f.AddImage(box, SolidSprite(kBlue));
    GameObject* qt = f.Place("Text", {100, 720, 880, 260}, box);
    Text* t = f.AddText(qt, "Which planet is known as the red planet of our solar system?");
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 20;
    t->resizeTextMaxSize = 56;
    const char* answers[] = {"A: Venus", "B: Mars", "C: Jupiter", "D: Mercury"};
    for (int i = 0; i < 4; ++i) {
        int column = i % 2, row = i / 2;
        Rect r{float(60 + column * 500), float(1100 + row * 180), 460, 150};
        q.answers.push_back(r);
        GameObject* b = f.Place(std::string("Answer") + char('A' + i), r, canvas);
        f.AddImage(b, SolidSprite(kBlue));
        b->AddComponent<Button>();
        GameObject* label = f.Place("Text", {r.x + 20, r.y + 10, r.width - 40, r.height - 20}, b);
        f.AddText(label, answers[i]);
    }
    f.w.Wake(canvas);
    return q;
}

// All three channels have to pass, because kBlue alone has a blue of 160; its red and green of 20
// and 40 keep the button pictures out of the count.
bool Whitish(Rgb c) { return c.r > 150 && c.g > 150 && c.b > 150; }
}  // namespace

TEST_F(RenderFixture, QuestionAndEachAnswerShowTheirTextInsideTheirBoxes) {
    QuestionScreen q = BuildQuestionScreen(*this);
    Frame();
    EXPECT_GT(Count(q.question, Whitish), 400);
    for (const Rect& r : q.answers) {
        EXPECT_GT(Count(r, Whitish), 150) << "answer at " << r.x << "," << r.y;
        // The button's own picture surrounds the text: its corner is plain blue.
        EXPECT_TRUE(Near(At(int(r.x / 2) + 3, int(r.y / 2) + 3), kBlue));
    }
    // Nothing white between the buttons.
    EXPECT_EQ(Count({525, 1100, 30, 330}, Whitish), 0);
}

TEST_F(RenderFixture, RadialFillCoversItsShareOfTheRingFromItsOrigin) {
    GameObject* o = Place("Timer", {340, 760, 400, 400});
    Image* ring = AddImage(o, RingSprite(kGreen));
    ring->type = ImageType::Filled;
    w.Wake(o);
    auto green = [](Rgb c) { return Near(c, kGreen, 40); };
    Frame();
    int full = Count({340, 760, 400, 400}, green);
    ASSERT_GT(full, 10000);

    struct Case {
        float amount;
        int origin;
        bool clockwise;
        Rect quarter;  // the quarter of the ring the first 0.25 lies in
    } cases[] = {
        {0.25f, 2, true, {540, 760, 200, 200}},   // from the top, clockwise: top right
        {0.25f, 2, false, {340, 760, 200, 200}},  // from the top, anticlockwise: top left
        {0.25f, 0, true, {340, 960, 200, 200}},   // from the bottom, clockwise: bottom left
        {0.25f, 1, true, {540, 960, 200, 200}},   // from the right, clockwise: bottom right
        {0.5f, 2, true, {540, 760, 200, 400}},   {0.75f, 3, true, {340, 760, 400, 400}},
    };
    for (const Case& c : cases) {
        ring->fillAmount = c.amount;
        ring->fillOrigin = c.origin;
        ring->fillClockwise = c.clockwise;
        Frame();
        int shown = Count({340, 760, 400, 400}, green);
        // Shares are taken of the full ring as drawn, not of a computed area, so the test does not
        // depend on how its edges round. With some 13,500 pixels, 0.02 leaves room for about 270.
        EXPECT_NEAR(double(shown) / full, c.amount, 0.02) << c.amount << " from " << c.origin;
        // The 0.75 case lists the whole timer as its rectangle, so a check of where the pixels lie
        // would prove nothing there.
        if (c.amount <= 0.5f) {
            EXPECT_NEAR(double(Count(c.quarter, green)) / shown, 1.0, 0.02) << c.amount << " from " << c.origin;
        }
    }
    ring->fillAmount = 0;
    Frame();
    EXPECT_EQ(Count({340, 760, 400, 400}, green), 0);
}

TEST_F(RenderFixture, LinearFillsShowThePartFromTheirOrigin) {
    GameObject* o = Place("Bar", {140, 900, 800, 100});
    Image* bar = AddImage(o, SolidSprite(kOrange));
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.25f;
    w.Wake(o);
    auto orange = [](Rgb c) { return Near(c, kOrange); };
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillOrigin = 0;
    Frame();
    EXPECT_EQ(Count({140, 900, 200, 100}, orange), 100 * 50);
    EXPECT_EQ(Count({340, 900, 600, 100}, orange), 0);
    bar->fillMethod = FillMethod::Vertical;  // origin 0: from the bottom
    Frame();
    // A quarter of 100 is 25 units, from y = 975 to 1000, or output rows 487.5 to 500. Row 487 is
    // half covered, so the two counts leave it out: the filled part starts at 976 and the empty
    // part ends at 974.
    EXPECT_EQ(Count({140, 976, 800, 24}, orange), 400 * 12);
    EXPECT_EQ(Count({140, 900, 800, 74}, orange), 0);
}

// The answer buttons show their state by the picture: pressed while held, the disabled
// picture (which the game sets to the selected, right or wrong look) once locked.
TEST_F(RenderFixture, ButtonsShowThePictureAndTintOfTheirState) {
    GameObject* o = Place("Answer", {100, 100, 400, 120});
    AddImage(o, SolidSprite(kBlue));
    auto* b = o->AddComponent<Button>();
    b->transition = Transition::SpriteSwap;
    b->pressedSprite = SolidSprite(kOrange);
    w.Wake(o);
    struct Case {
        Transition transition;
        bool pressed, interactable;
        std::shared_ptr<Sprite> disabled;
        Rgb expected;
    } cases[] = {
        {Transition::SpriteSwap, false, true, nullptr, kBlue},
        {Transition::SpriteSwap, true, true, nullptr, kOrange},
        {Transition::SpriteSwap, false, false, SolidSprite(kGreen), kGreen},
        {Transition::SpriteSwap, true, false, SolidSprite(kRed), kRed},  // locked wins over held
        {Transition::SpriteSwap, false, false, nullptr, kBlue},
        {Transition::ColorTint, false, false, nullptr, {8, 16, 62}},  // × 0.78, half transparent
        {Transition::ColorTint, true, true, SolidSprite(kGreen), {16, 31, 125}},
    };
    // The tint multiplies the picture: blue (20, 40, 160) × 0.78 gives about (16, 31, 125) for the
    // pressed case, and half of that over black gives (8, 16, 62) for the disabled one. The orange
    // pressedSprite is still set under ColorTint and must not show.
    for (const Case& c : cases) {
        b->transition = c.transition;
        b->pressed = c.pressed;
        b->interactable = c.interactable;
        b->disabledSprite = c.disabled;
        Frame();
        Rgb got = At(150, 80);
        EXPECT_TRUE(Near(got, c.expected, 3))
            << int(c.transition) << c.pressed << c.interactable << ": " << got.r << "," << got.g << "," << got.b;
    }
}

TEST_F(RenderFixture, CanvasGroupsFadeAndHideWhatIsInsideThem) {
    GameObject* panel = Place("Panel", {0, 0, 1080, 1920});
    auto* group = panel->AddComponent<CanvasGroup>();
    GameObject* o = Place("White", {100, 100, 200, 200}, panel);
    AddImage(o, nullptr, {1, 1, 1, 0.5f});
    w.Wake(panel);
    group->alpha = 0.5f;
    Frame();
    // The two alphas multiply: 255 × 0.5 × 0.5 is about 64 over black. With the group disabled
    // only the image's own 0.5 counts, which gives the 128 of kGrey.
    EXPECT_TRUE(Near(At(100, 100), {64, 64, 64}, 3));
    group->setEnabled(false);
    Frame();
    EXPECT_TRUE(Near(At(100, 100), kGrey, 3));
    o->SetActive(false);
    Frame();
    EXPECT_TRUE(Near(At(100, 100), {0, 0, 0}, 0));
}

TEST_F(RenderFixture, ParticlesDrawWhereTheyAre) {
    GameObject* o = Place("Confetti", {500, 900, 80, 80});
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->colors = {{1, 0, 0, 1}};
    // With no speed, gravity or steady emission, the five particles of Emit() are the only ones
    // and stay where they started, so a position read after the drawing is the one that was drawn.
    ps->speedMin = ps->speedMax = 0;
    ps->gravity = {0, 0};
    ps->sizeMin = ps->sizeMax = 30;
    ps->emissionRate = 0;
    w.Wake(o);
    ps->Emit(5);
    Frame();
    for (const Particle& p : ps->particles())
        EXPECT_TRUE(Near(At(int(p.position.x / 2), int(p.position.y / 2)), {255, 0, 0}, 10));
    EXPECT_EQ(Count({0, 0, 1080, 850}, [](Rgb c) { return c.r > 0; }), 0);
}

// Only what changed is drawn again, and the kept frame matches a full drawing exactly.
TEST_F(RenderFixture, RedrawingOnlyTheChangesGivesTheSamePictureAsAFullDrawing) {
    QuestionScreen q = BuildQuestionScreen(*this);
    GameObject* timer = Place("Timer", {440, 600, 200, 200}) /* over the question box */;
    Image* ring = AddImage(timer, RingSprite(kGreen));
    ring->type = ImageType::Filled;
    w.Wake(timer);
    Frame();
    EXPECT_TRUE(renderer->stats().fullRedraw);
    Frame();
    EXPECT_EQ(renderer->stats().drawn, 0) << "an unchanged frame is the kept one";

    // Reads the kept frame first, because the fresh renderer then clears and paints the same SDL
    // target. The fresh one has no earlier frame to lean on, so a pixel that the partial redraw
    // left stale shows up as a difference. The top byte is masked off and only colour is compared.
    auto compare = [&](const char* what) {
        auto partial = Pixels();
        Renderer fresh(sdl);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        fresh.DrawDirect(0, 0, 540, 960);
        auto full = Pixels();
        size_t differing = 0;
        for (size_t i = 0; i < full.size(); ++i) differing += (full[i] & 0xFFFFFF) != (partial[i] & 0xFFFFFF);
        EXPECT_EQ(differing, 0u) << what;
    };
    ring->fillAmount = 0.6f;
    Frame();
    EXPECT_FALSE(renderer->stats().fullRedraw);
    EXPECT_LT(renderer->stats().drawn, renderer->stats().items);
    compare("timer fill changed");

    Frame();
    w->Find("Canvas/AnswerB/Text")->GetComponent<Text>()->text = "B: Saturn";
    // The button goes from x 60–520 to 30–490, so its old place is stale as well as its new one:
    // the strip from 490 to 520 has to show the canvas again.
    w->Find("Canvas/AnswerC")->rect.animOffset = {-30, 0};
    Frame();
    compare("answer text changed and a button moved");

    // A change after a long still spell finds every picture still scaled.
    for (int i = 0; i < 300; ++i) Frame();
    ring->fillAmount = 0.3f;
    Frame();
    // Filling changes which part of the ring is shown, not its scaled picture, so zero here means
    // that 300 idle frames did not drop it from the cache.
    EXPECT_EQ(renderer->stats().scaled, 0);
    compare("after a still spell");

    w->Find("Canvas/AnswerD")->SetActive(false);
    Frame();
    compare("a button hidden");
    // Moving A to the end changes the drawing order of the siblings, which the renderer is
    // expected to answer with a full redraw instead of patches.
    w->Find("Canvas/AnswerA")->SetAsLastSibling();
    Frame();
    EXPECT_TRUE(renderer->stats().fullRedraw);
    compare("order changed");
    (void)q;
}

TEST_F(RenderFixture, TheFocusedInputFieldShowsACaretAfterItsText) {
    GameObject* o = Place("Field", {100, 100, 800, 120});
    AddImage(o, SolidSprite(kBlue));
    Text* t = AddText(Place("Text", {120, 110, 760, 100}, o), "Anna");
    t->alignment = TextAnchor::MiddleLeft;
    auto* field = o->AddComponent<InputField>();
    field->textComponent = t;
    w.Wake(o);
    // Scans the field's area in output pixels, x 50 to 449 and y 50 to 109, for the last whitish
    // column; -1 means none was found. The text box starts at output x = 60, hence the check
    // against 60 before the result serves as a baseline.
    auto rightmost = [&] {
        int right = -1;
        for (int y = 50; y < 110; ++y)
            for (int x = 50; x < 450; ++x)
                if (Whitish(At(x, y))) right = std::max(right, x);
        return right;
    };
    Frame();
    int textEnd = rightmost();
    ASSERT_GT(textEnd, 60);
    w->events().focused = field;
    Frame();
    int caret = rightmost();
    EXPECT_GT(caret, textEnd);
    EXPECT_LT(caret, textEnd + 12);
}

TEST_F(RenderFixture, AColourAnimationKeepsTheScaledPicturesWithinTheirBudget) {
    GameObject* back = Place("Back", {0, 0, 1080, 1920});
    AddImage(back, SolidSprite(kGrey));
    GameObject* o = Place("Flash", {40, 40, 1000, 1000});
    Image* flash = AddImage(o, SolidSprite({255, 255, 255}));
    w.Wake(back);
    w.Wake(o);
    for (int i = 0; i < 200; ++i) {
        // Two hundred frames with a different tint each: green climbs from 0 to 0.99, first with
        // blue at 0 and then with blue at 1. A tinted 500×500 copy takes 1,000,000 bytes, so
        // keeping them all would need about 200 MB against the limit of 24 MiB.
        flash->color = {1, float(i % 100) / 100.f, i < 100 ? 0.f : 1.f, 1};
        Frame();
    }
    EXPECT_LE(renderer->cachedPictureBytes(), size_t(24) << 20);
    // The background behind it stays cached all along: only the resized picture is scaled.
    flash->color = Color::White();
    o->rect.sizeDelta = {500, 500};
    Frame();
    EXPECT_EQ(renderer->stats().scaled, 1);
}

// Scaling filters with premultiplied colour: a transparent pixel's colour never bleeds into
// the edge of what is shown.
TEST_F(RenderFixture, ScaledPicturesKeepCleanEdges) {
    auto half = std::make_shared<Sprite>();
    half->width = half->height = 64;
    half->rgba = std::make_shared<std::vector<uint8_t>>(64 * 64 * 4, 0);
    for (size_t y = 0; y < 64; ++y)
        for (size_t x = 0; x < 32; ++x)
            for (size_t c = 0; c < 4; ++c) (*half->rgba)[(y * 64 + x) * 4 + c] = 255;
    GameObject* back = Place("Back", {0, 0, 1080, 1920});
    AddImage(back, nullptr, {1, 0, 0, 1});
    // The odd position and size put the picture at output 50.5 to 89, off the pixel grid, with its
    // white half ending near 69.75.
    GameObject* o = Place("Half", {101, 101, 77, 77});
    AddImage(o, half);
    w.Wake(back);
    w.Wake(o);
    Frame();
    int mixed = 0;
    for (int x = 50; x < 92; ++x) {
        Rgb c = At(x, 70);
        // White over red and plain red both have full red, so a mix of the two keeps it at 255 and
        // moves green and blue together. A lower red would mean that the black stored under the
        // transparent half got into the filter.
        EXPECT_GE(c.r, 253) << x;
        EXPECT_EQ(c.g, c.b) << x;
        mixed += c.g > 5 && c.g < 250;
    }
    EXPECT_LE(mixed, 2);  // the edge is sharp, one pixel or two
    EXPECT_TRUE(Near(At(55, 70), {255, 255, 255}, 2));
    EXPECT_TRUE(Near(At(85, 70), {255, 0, 0}, 2));
}

// A pop animation stretches the unscaled picture and text instead of making new ones.
TEST_F(RenderFixture, AScaleAnimationReusesTheUnscaledPicture) {
    GameObject* o = Place("Window", {240, 660, 600, 600});
    AddImage(o, SolidSprite(kOrange));
    AddText(Place("Title", {260, 680, 560, 100}, o), "Ladder");
    // With the pivot moved to the middle, the position has to become the window's centre, 240 +
    // 300 and 660 + 300, or the window would jump. localScale then works around that point.
    o->rect.pivot = {0.5f, 0.5f};
    o->rect.anchoredPosition = {540, 960};
    w.Wake(o);
    Frame();
    for (float s = 0.5f; s <= 1.0f; s += 0.05f) {
        o->rect.localScale = {s, s};
        Frame();
        EXPECT_EQ(renderer->stats().scaled, 0) << s;
        EXPECT_LE(renderer->text().cachedCount(), 1u) << s;
        // The window covers its scaled rectangle around the centre, and nothing beyond.
        float half = 300 * s;
        // The probes sit 6 units either side of the left edge on the centre row. At s = 0.5 the
        // edge is at 390, so output x = 198 must be orange and 192 black.
        EXPECT_TRUE(Near(At(int((540 - half + 6) / 2), 480), kOrange)) << s;
        EXPECT_TRUE(Near(At(int((540 - half - 6) / 2), 480), {0, 0, 0})) << s;
    }
}

// The menu's falling money goes on under the game panel: nobody sees it, so it costs nothing.
TEST_F(RenderFixture, WhatAnOpaquePanelCoversIsNeitherDrawnNorWatched) {
    GameObject* menu = Place("Menu", {0, 0, 1080, 1920});
    auto* money = Place("Money", {0, 0, 1080, 100}, menu)->AddComponent<ParticleSystem>();
    money->colors = {{0, 1, 0, 1}};
    money->emissionRate = 0;
    money->speedMin = money->speedMax = 200;
    money->gravity = {0, 0};
    money->lifetimeMin = money->lifetimeMax = 100;
    GameObject* panel = Place("Game", {0, 0, 1080, 1920});
    AddImage(panel, SolidSprite(kBlue));
    w.Wake(menu);
    w.Wake(panel);
    money->Emit(20);
    Frame();
    for (int i = 0; i < 3; ++i) {
        // w.Frames() moves the world on, Frame() draws it. The particles keep moving at speed 200,
        // and a renderer that watched them would report work here.
        w.Frames(1);
        Frame();
        EXPECT_EQ(renderer->stats().drawn, 0);
        EXPECT_FALSE(renderer->stats().fullRedraw);
    }
    panel->SetActive(false);
    Frame();
    EXPECT_GT(Count({0, 0, 1080, 1920}, [](Rgb c) { return c.g > 200 && c.r < 50; }), 50);
}

// Falling money over the menu redraws only around each coin, and the result is exact.
TEST_F(RenderFixture, AFewMovingParticlesRedrawOnlyAroundThemselves) {
    GameObject* menu = Place("Menu", {0, 0, 1080, 1920});
    AddImage(menu, SolidSprite(kBlue));
    auto* money = Place("Money", {0, 0, 1080, 1200}, menu)->AddComponent<ParticleSystem>();
    money->colors = {{1, 0.8f, 0.1f, 1}};
    money->emissionRate = 0;
    money->speedMin = money->speedMax = 120;
    money->lifetimeMin = money->lifetimeMax = 100;
    w.Wake(menu);
    money->Emit(12);
    Frame();
    for (int i = 0; i < 5; ++i) {
        w.Frames(1);
        Frame();
        EXPECT_FALSE(renderer->stats().fullRedraw);
        // A single rectangle around all twelve particles would count as one; more than one shows
        // that separate areas are redrawn.
        EXPECT_GT(renderer->stats().dirtyRects, 1);
    }
    auto partial = Pixels();
    Renderer fresh(sdl);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    fresh.DrawDirect(0, 0, 540, 960);
    auto full = Pixels();
    size_t differing = 0;
    for (size_t i = 0; i < full.size(); ++i) differing += (full[i] & 0xFFFFFF) != (partial[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u);
}
