// The real game screen drawn with no display: what the player sees of a question, its answer
// states and the timer, and a series of pictures of the main moments kept for review
// (screenshots/render/ in the build folder).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ads/AdsFake.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/RenderFixture.h"
#include "quiz/GameLogic.h"
#include "quiz/GameUI.h"
#include "quiz/QuestionsHolder.h"

namespace fs = std::filesystem;

namespace {
// One letter for each answer button, in the order the scene names them; Answer() indexes this with
// 0 to 3.
const char* kLetters[] = {"A", "B", "C", "D"};

// Realistic lengths, the right answer always second so the test knows it.
QuestJson Bank() {
    // All three questions begin with "Wh", which the first test uses to tell that a question from
    // this bank is on the screen.
    const char* questions[] = {
        "Which planet is known as the red planet?",
        "Which ocean lies between Africa and Australia?",
        "Who painted the ceiling of the Sistine Chapel in the early sixteenth century?",
    };
    const char* answers[][4] = {{"Venus", "Mars", "Jupiter", "Mercury"},
                                {"Atlantic", "Indian", "Arctic", "Pacific"},
                                {"Raphael", "Michelangelo", "Leonardo da Vinci", "Donatello"}};
    QuestJson db;
    // Ids run from 100 to 129: two questions for each of the 15 difficulties, none repeated.
    int id = 100;
    for (int d = 1; d <= 15; ++d)
        for (int k = 0; k < 2; ++k, ++id) {
            Quest q;
            q.id = id;
            // The two questions of one difficulty always have different texts, as k moves the
            // remainder by one. Difficulty 1 gives n = 1 (the ocean) and n = 2 (the painter);
            // difficulty 2 gives n = 2 and n = 0.
            int n = (d + k) % 3;
            q.Question = questions[n];
            q.Answer1 = answers[n][0];
            q.Answer2 = answers[n][1];
            q.Answer3 = answers[n][2];
            q.Answer4 = answers[n][3];
            q.difficulty = d;
            // Counted from one, so 2 means Answer2, which is answers[n][1]. AnswerButton() knows
            // the right answers by their words, so a change to that column has to be made there
            // too.
            q.correctAnswer = 2;
            q.percent = "62";
            db.questions.push_back(q);
        }
    return db;
}

// Loads the real scene with fake services and a known question bank, then lets a test play it by
// clicking object paths and letting time pass. Rectangles are given in canvas units, 1080 across;
// the pixel helpers turn them into positions on the drawn surface.
struct GameScreens : RenderFixture {
    GameLogic* logic = nullptr;
    GameUI* ui = nullptr;

    void SetUp() override {
        RenderFixture::SetUp();
        // Assets, language and fakes are in place before the scene loads, so that whatever it
        // reads on starting finds them. The tests compare English texts, hence the fixed language.
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        PlayerPrefs::SetString("language", "EN");
        AdsFake::Install();
        GameServicesFake::Install();
        ASSERT_TRUE(w->LoadScene("Game"));
        w.Frames(2);
        logic = w->FindObjectOfType<GameLogic>(true);
        ui = w->FindObjectOfType<GameUI>(true);
        auto* bank = w->FindObjectOfType<QuestionsHolder>(true);
        ASSERT_TRUE(logic && ui && bank);
        // The bank is swapped after loading and before any test starts a game. The second
        // container is emptied with it, so that nothing put there before the swap can still be
        // served.
        bank->questions = Bank();
        bank->questionsForDiff.clear();
    }

    bool Click(const std::string& path) {
        std::string reason;
        // A refused click fails the test with its reason but does not stop it. Callers that cannot
        // go on without the click wrap the result in ASSERT_TRUE.
        bool ok = w->events().ClickObject(w->Find(path), &reason);
        EXPECT_TRUE(ok) << path << ": " << reason;
        return ok;
    }
    bool Active(const std::string& path) {
        auto* o = w->Find(path);
        // A path that finds nothing counts as inactive, so a window that may or may not be there
        // can be asked about without a check first.
        return o && o->activeInHierarchy();
    }
    void Start(const std::string& mode) {
        Click("Canvas/Menu/Play");
        w.Seconds(0.5);
        // Only "classic" picks the classic button; any other word starts the timed mode.
        Click("Canvas/Menu/Modes/" + std::string(mode == "classic" ? "Classic" : "Time"));
        w.Seconds(0.5);
        // The tutorial would lie over the question, so it is closed when it is shown. When it is
        // not, clicking its button would record a failure.
        if (Active("Canvas/Game/Tutorial")) Click("Canvas/Game/Tutorial/Close");
        w.Seconds(1.5);  // the panel's entry animation
    }
    std::string Answer(int i) { return std::string("Canvas/Game/Quest/Answer") + kLetters[i]; }
    // The answers are shuffled: the button showing the right (or a wrong) answer.
    std::string AnswerButton(bool right) {
        for (int i = 0; i < 4; ++i) {
            const std::string& t = w->Find(Answer(i) + "/Text")->GetComponent<Text>()->text;
            // Comparing with `right` serves both uses: true returns the button holding one of the
            // three right words, false the first button holding none of them. This works because
            // no wrong answer in the bank is spelled like a right one.
            if ((t == "Mars" || t == "Indian" || t == "Michelangelo") == right) return Answer(i);
        }
        return "";
    }
    Rect RectOf(const std::string& path) { return w->Find(path)->WorldRect(); }

    // Pixels of a canvas rectangle that differ between two drawings.
    int Differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b, const Rect& r) {
        // Canvas units to pixels: on a surface 540 wide s is 0.5, so a rectangle from x = 40 to
        // 1040 covers columns 20 to 519.
        float s = float(surface->w) / 1080.f;
        // The pitch is in bytes and may include padding at the end of a row, so rows are stepped
        // by it and not by the width.
        int stride = surface->pitch / 4, n = 0;
        // Nothing is clamped here: the rectangle has to lie within the surface, or the index runs
        // off the pixels.
        for (int y = int(r.y * s); y < int((r.y + r.height) * s); ++y)
            for (int x = int(r.x * s); x < int((r.x + r.width) * s); ++x) {
                size_t at = size_t(y) * size_t(stride) + size_t(x);
                // The top byte is masked off, so a pixel counts once if any of its three colour
                // channels differs, by however little.
                n += (a[at] & 0xFFFFFF) != (b[at] & 0xFFFFFF);
            }
        return n;
    }
    void Shot(const std::string& name) {
        fs::create_directories(VANTARO_BUILD_DIR "/screenshots/render");
        std::string error;
        EXPECT_TRUE(RenderToPng(VANTARO_BUILD_DIR "/screenshots/render/" + name + ".png", 1080, 1920, error)) << error;
    }

    // Opens a window as its controller does: by its animator, or by activating it.
    void OpenWindow(GameObject* window, bool open) {
        if (auto* animator = window->GetComponent<Animator>()) animator->SetTrigger(open ? "Show" : "Hidden");
        else window->SetActive(open);
        // Time for the opening or closing to finish, so that callers measure a settled window and
        // not one halfway in.
        w.Seconds(0.5);
    }

    // What changes on the screen when everything behind a window changes: its texts go and the
    // background turns red. Pixels inside the panel that change, and the largest change elsewhere.
    struct Seen {
        // A count of pixels, where the other field is a channel difference from 0 to 255.
        int insidePanel = 0;
        int mostElsewhere = 0;
    };
    Seen ThroughWindow(GameObject* window, Rect panel) {
        // Walks up the parents, so the window itself and everything below it count as its own.
        // Their texts stay on, otherwise the window's own changes would be taken for something
        // showing through.
        auto under = [&](const GameObject* o) {
            for (; o; o = o->parent())
                if (o == window) return true;
            return false;
        };
        Frame();
        auto before = Pixels();
        std::vector<Text*> hidden;
        for (Text* t : w->FindObjectsOfType<Text>())
            if (t->enabled() && !under(t->gameObject)) {
                t->setEnabled(false);
                hidden.push_back(t);
            }
        std::vector<std::pair<Image*, Color>> backgrounds;
        // Both backgrounds are recoloured whichever one is showing, so the same check serves
        // windows over the menu and over the game.
        for (const char* path : {"Canvas/Menu", "Canvas/Game"}) {
            Image* image = w->Find(path)->GetComponent<Image>();
            backgrounds.emplace_back(image, image->color);
            image->color = Color{1, 0.1f, 0.1f, 1};
        }
        Frame();
        auto after = Pixels();
        // Everything is put back before the comparison, because the next window is checked in the
        // same scene.
        for (Text* t : hidden) t->setEnabled(true);
        for (auto& [image, colour] : backgrounds) image->color = colour;

        Seen seen;
        float scale = float(surface->w) / 1080.f;
        int stride = surface->pitch / 4;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x) {
                Uint32 a = before[size_t(y) * size_t(stride) + size_t(x)],
                       b = after[size_t(y) * size_t(stride) + size_t(x)];
                // The largest difference among the three channels: 0x102030 against 0x102050 gives
                // 32.
                int most = 0;
                for (int shift : {0, 8, 16})
                    most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
                // The panel is in canvas units, so the pixel is taken back to them: on a surface
                // 540 wide, column 270 is x = 540.
                Vector2 p{float(x) / scale, float(y) / scale};
                bool inside =
                    p.x >= panel.x && p.x < panel.x + panel.width && p.y >= panel.y && p.y < panel.y + panel.height;
                // Inside, any change at all counts, since an opaque panel must hide everything.
                // Outside, some change is expected through the dim, so only its strength is kept.
                if (inside) seen.insidePanel += most > 0;
                else seen.mostElsewhere = std::max(seen.mostElsewhere, most);
            }
        return seen;
    }
};
}  // namespace

TEST_F(GameScreens, QuestionOneShowsItsTextAndFourAnswersInsideTheirButtons) {
    Start("classic");
    // rfind with position 0 tests only the start of the string, so 0 means that the text begins
    // with "Wh".
    ASSERT_EQ(w->Find("Canvas/Game/Quest/Question/Text")->GetComponent<Text>()->text.rfind("Wh", 0), 0u);
    Frame();
    auto withTexts = Pixels();
    std::vector<std::string> saved;
    std::vector<Text*> texts{w->Find("Canvas/Game/Quest/Question/Text")->GetComponent<Text>()};
    for (int i = 0; i < 4; ++i) texts.push_back(w->Find(Answer(i) + "/Text")->GetComponent<Text>());
    saved.reserve(texts.size());
    // Blanks each text and keeps the old one for the failure messages. The question is saved
    // first, so answer i is at i + 1. The two drawings then differ by these five texts.
    for (Text* t : texts) saved.push_back(std::exchange(t->text, ""));
    Frame();
    auto without = Pixels();
    EXPECT_GT(Differing(withTexts, without, RectOf("Canvas/Game/Quest/Question")), 500);
    for (int i = 0; i < 4; ++i) {
        Rect button = RectOf(Answer(i));
        int inside = Differing(withTexts, without, button);
        EXPECT_GT(inside, 100) << saved[size_t(i) + 1];
        // Every text pixel of the answer lies inside its button.
        Rect around{button.x - 40, button.y - 40, button.width + 80, button.height + 80};
        // The wider rectangle reaches 40 units past each edge of the button. A text pixel spilling
        // out there would make this count larger than the one taken inside.
        EXPECT_EQ(Differing(withTexts, without, around), inside) << saved[size_t(i) + 1];
    }
}

TEST_F(GameScreens, TheTimerRingShowsItsFill) {
    Start("time");
    Image* ring = ui->timerImage;
    ASSERT_TRUE(ring && ring->gameObject->activeInHierarchy());
    if (ring->type != ImageType::Filled) GTEST_SKIP() << "the scene's timer image is not a filled image";
    Rect r = ring->gameObject->WorldRect();
    // Only the ring is measured: the seconds written over it are hidden.
    for (Text* t : ring->gameObject->parent()->GetComponentsInChildren<Text>()) t->setEnabled(false);
    // The fill is drawn at 0 and at 1 to learn how many pixels the whole ring covers, so the test
    // needs no knowledge of its size or thickness.
    ring->fillAmount = 0;
    Frame();
    auto empty = Pixels();
    ring->fillAmount = 1;
    Frame();
    int full = Differing(Pixels(), empty, r);
    ASSERT_GT(full, 200);
    // 15 of 30 seconds should light half of those pixels; the tolerance accepts a share from 0.45
    // to 0.55.
    ui->SetTimer(15, 30);
    Frame();
    EXPECT_NEAR(double(Differing(Pixels(), empty, r)) / full, 0.5, 0.05);
}

// The game marks answers through the buttons' disabled picture; the player sees it.
TEST_F(GameScreens, ASelectedAnswerShowsThePressedPictureAndTheRightOneTheRightPicture) {
    const Rgb pressed{240, 140, 20}, right{30, 180, 60};
    // Flat colours stand in for the real pictures before the game starts, so each state can be
    // told by counting pixels of one colour.
    ui->pressedButton = SolidSprite(pressed);
    ui->winButton = SolidSprite(right);
    Start("classic");
    std::string button = AnswerButton(true);
    Image* image = w->Find(button)->GetComponent<Image>();
    Color tint = image->color;
    auto looks = [&](Rgb c) {
        // The image's colour multiplies its sprite, so the expected colour is scaled the same way:
        // a red of 240 under a tint of 0.5 is looked for as 120.
        Rgb expected{int(c.r * tint.r), int(c.g * tint.g), int(c.b * tint.b)};
        Rect r = RectOf(button);
        // The share of the button that has the colour. The area is divided by 4 for a drawing at
        // half the canvas scale, where 1000 by 140 units are 35,000 pixels. Half is enough, as the
        // label covers some of it.
        return double(Count(r, [&](Rgb p) { return Near(p, expected, 16); })) / (r.width * r.height / 4);
    };
    ASSERT_TRUE(Click(button));
    w.Seconds(0.2);  // the suspense before the verdict
    Frame();
    EXPECT_GT(looks(pressed), 0.5);
    // 0.9 seconds after the click the verdict must have replaced the pressed picture.
    w.Seconds(0.7);
    Frame();
    EXPECT_GT(looks(right), 0.5);
}

// One game played through; each picture depends on the steps before it, so the order and the waits
// belong together.
TEST_F(GameScreens, PicturesOfTheMainMomentsAreKeptForReview) {
    Start("classic");
    Shot("01_question");
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Zal"));
    w.Seconds(3);
    Shot("02_audience");
    if (Active("Canvas/Zal/Ok")) Click("Canvas/Zal/Ok");
    w.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Call"));
    w.Seconds(3);
    Shot("03_call");
    if (Active("Canvas/Call/Ok")) Click("Canvas/Call/Ok");
    w.Seconds(1);
    ASSERT_TRUE(Click(AnswerButton(true)));
    w.Seconds(4.35);  // the verdict, the window opening and the prize counting up
    Shot("04_ladder");
    ASSERT_TRUE(Click("Canvas/Ladder/Continue"));
    w.Seconds(1);
    // A wrong answer brings the game to its end controls, which lead to the last picture.
    ASSERT_TRUE(Click(AnswerButton(false)));
    w.Seconds(3);
    Click("Canvas/Game/EndControls/EndGame");
    w.Seconds(2);
    Shot("05_end");
    for (const char* name : {"01_question", "02_audience", "03_call", "04_ladder", "05_end"})
        EXPECT_TRUE(fs::exists(VANTARO_BUILD_DIR "/screenshots/render/" + std::string(name) + ".png")) << name;
}

// Every window is an opaque panel over one dim: nothing behind the panel shows through, and what
// lies around it is dimmed past reading. Each window's picture is kept for review.
TEST_F(GameScreens, EveryWindowHidesWhatIsBehindItsPanelAndDimsTheRest) {
    // The panel's name is relative to its window: "Back" under "Canvas/Stats" is looked up as
    // "Canvas/Stats/Back".
    struct Case {
        const char* window;
        const char* panel;
    };
    const Case overMenu[] = {
        {"Canvas/Menu/Modes", "Back"},
        {"Canvas/Menu/Settings", "Back"},
        {"Canvas/Menu/NoAttempts", "Back"},
        {"Canvas/Menu/Languages", "Back"},
        {"Canvas/Menu/BadLocaleWindow", "Back"},
        {"Canvas/Menu/SuggestWindow", "Back"},
        {"Canvas/Menu/DailyReward", "Back"},
        {"Canvas/Menu/Skins", "Back"},
        {"Canvas/Menu/RateUs", "Back"},
        {"Canvas/Stats", "Back"},
        {"Canvas/GCAlert", "Back"},
    };
    const Case overGame[] = {
        {"Canvas/Game/Tutorial", "Back"},
        {"Canvas/Game/DailyNotice", "Back"},
        {"Canvas/Game/InsurancePopup", "Box"},
        {"Canvas/Ladder", "ProgressRect"},
        {"Canvas/TakeMoney", "Back"},
        {"Canvas/Call", "Back"},
        {"Canvas/Zal", "Back"},
        {"Canvas/EndWindow", "Back"},
        {"Canvas/BadQuestion", "Back"},
        {"Canvas/LevelUp", "Back"},
        {"Canvas/Stats", "Back"},
        {"Canvas/GCAlert", "Back"},
    };
    fs::create_directories(VANTARO_BUILD_DIR "/screenshots/windows");
    // A failed ASSERT inside the lambda leaves only the lambda, so the remaining windows are still
    // checked.
    auto check = [&](const Case& c, const std::string& over) {
        GameObject* window = w->Find(c.window);
        ASSERT_TRUE(window) << c.window;
        OpenWindow(window, true);
        GameObject* panel = w->Find(std::string(c.window) + "/" + c.panel);
        ASSERT_TRUE(panel && panel->activeInHierarchy()) << c.window;
        // The prefix keeps apart the windows found in both lists: "menu_Stats" and "game_Stats".
        std::string name = over + "_" + window->name;
        std::string error;
        EXPECT_TRUE(RenderToPng(VANTARO_BUILD_DIR "/screenshots/windows/" + name + ".png", 540, 960, error)) << error;
        // The rounded corners and the border are left out.
        Rect r = panel->WorldRect();
        // 90 units come off each side, so a panel 900 wide is measured over its middle 720. The
        // band left out counts as outside and has to meet the dimming limit.
        Seen seen = ThroughWindow(window, {r.x + 90, r.y + 90, r.width - 180, r.height - 180});
        EXPECT_EQ(seen.insidePanel, 0) << name << ": the panel lets what is behind it through";
        // 24 of 255 is under a tenth of the full range for any channel.
        EXPECT_LE(seen.mostElsewhere, 24) << name << ": the screen around the panel is not dimmed enough";
        OpenWindow(window, false);
    };
    for (const Case& c : overMenu) check(c, "menu");
    // The second list needs a running game behind its windows, so the menu's windows are checked
    // first.
    Start("classic");
    for (const Case& c : overGame) check(c, "game");
}

TEST_F(GameScreens, RunningOutOfTimeSaysSoBeforeTheEndControls) {
    Start("time");
    GameObject* notice = w->Find("Canvas/Game/TimeUp");
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->activeInHierarchy());
    // No answer is given in these 61 seconds, so the time runs out by itself.
    w.Seconds(61);
    ASSERT_TRUE(notice->activeInHierarchy());
    EXPECT_EQ(w->Find("Canvas/Game/TimeUp/timeUp")->GetComponent<Text>()->text, "Time's up!");
    Shot("06_time_up");
    Click("Canvas/Game/EndControls/EndGame");
    w.Seconds(2);
    Click("Canvas/EndWindow/Replay");
    w.Seconds(2);
    // The same pointer is read again, so this relies on the replay keeping the scene's objects and
    // not loading them anew.
    EXPECT_FALSE(notice->activeInHierarchy()) << "a new game starts without it";
}
