// The game as a player sees it, drawn with no display: a series of pictures of the main moments
// kept for review (screenshots/series/ in the build folder), and the longest texts of every edition laid
// out inside their boxes on a phone-sized screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/ads/AdsFake.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Particles.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/questdb/QuestDatabase.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/RenderFixture.h"
#include "progress/SkinsControl.h"
#include "quiz/GameUI.h"
#include "quiz/QuestionsHolder.h"
#include "support/Picture.h"

namespace fs = std::filesystem;

namespace {
const char* kEditions[] = {"EN", "BR", "CO", "DE", "ES", "FR", "GB", "GR", "HU",
                           "IT", "NL", "PL", "PR", "RO", "RU", "TR", "VI"};
const char* kLetters[] = {"A", "B", "C", "D"};

size_t Chars(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The longest question and the four longest answers of all editions.
struct Longest {
    std::string question;
    std::string answers[4];
};
Longest LongestTexts() {
    Longest l;
    std::vector<std::string> answers;
    for (const char* e : kEditions) {
        std::ifstream in(VANTARO_SOURCE_DIR "/content/questions/database" + std::string(e) + ".json");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        for (const Quest& q : QuestDatabase::Parse(text).questions.questions) {
            if (Chars(q.Question) > Chars(l.question)) l.question = q.Question;
            for (const std::string* a : {&q.Answer1, &q.Answer2, &q.Answer3, &q.Answer4}) answers.push_back(*a);
        }
    }
    std::sort(answers.begin(), answers.end(), [](auto& a, auto& b) { return Chars(a) > Chars(b); });
    for (size_t i = 0; i < 4 && i < answers.size(); ++i) l.answers[i] = answers[i];
    return l;
}

// Every rung holds the same question; the right answer is the second.
QuestJson Bank(const std::string& question, const std::string (&answers)[4]) {
    QuestJson db;
    for (int d = 1; d <= 15; ++d)
        for (int k = 0; k < 2; ++k) {
            Quest q;
            q.id = 100 + d * 2 + k;
            q.Question = question;
            q.Answer1 = answers[0];
            q.Answer2 = answers[1];
            q.Answer3 = answers[2];
            q.Answer4 = answers[3];
            q.difficulty = d;
            q.correctAnswer = 2;
            q.percent = "62";
            db.questions.push_back(q);
        }
    return db;
}

struct ScreenshotSeries : RenderFixture {
    GameUI* ui = nullptr;
    std::map<std::string, Picture> shots;  // the pictures taken so far, by step

    void SetUp() override {
        RenderFixture::SetUp();
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        PlayerPrefs::SetString("language", "EN");
        AdsFake::Install().SetFill(AdKind::Rewarded, true);  // so the daily reward is offered
        GameServicesFake::Install();
    }
    void TearDown() override {
        AdNetworks::Install(nullptr, nullptr);
        RenderFixture::TearDown();
    }
    void Load(const std::string& question, const std::string (&answers)[4]) {
        ASSERT_TRUE(w->LoadScene("Game"));
        w.Frames(2);
        ui = w->FindObjectOfType<GameUI>(true);
        auto* bank = w->FindObjectOfType<QuestionsHolder>(true);
        ASSERT_TRUE(ui && bank);
        bank->questions = Bank(question, answers);
        bank->questionsForDiff.clear();
    }
    bool Click(const std::string& path) {
        std::string reason;
        bool ok = w->events().ClickObject(w->Find(path), &reason);
        EXPECT_TRUE(ok) << path << ": " << reason;
        return ok;
    }
    // The component of the object at `path`; a failure naming the path when either is missing.
    template <class T>
    T* Part(const std::string& path) {
        GameObject* o = w->Find(path);
        T* part = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(part, nullptr) << (o ? "no such component on " : "no object ") << path;
        return part;
    }
    bool Active(const std::string& path) {
        auto* o = w->Find(path);
        return o && o->activeInHierarchy();
    }
    // A window shows when its object is active, its fade has reached full opacity (its own canvas
    // group and those above it) and its animator, if it has one, is out of its hidden states.
    void ExpectShown(const std::string& step, const std::string& path) {
        GameObject* o = w->Find(path);
        if (!o) {
            ADD_FAILURE() << step << ": no object " << path;
            return;
        }
        EXPECT_TRUE(o->activeInHierarchy()) << step << ": " << path << " is not active";
        EXPECT_GE(EffectiveAlpha(o), 0.99f) << step << ": " << path << " has not faded in";
        if (auto* a = o->GetComponent<Animator>()) {
            EXPECT_FALSE(a->IsInState("Hidden") || a->IsInState("Hide"))
                << step << ": " << path << " is in state " << a->currentState();
        }
    }
    void ExpectGone(const std::string& step, const std::string& path) {
        GameObject* o = w->Find(path);
        if (!o) {
            ADD_FAILURE() << step << ": no object " << path;
            return;
        }
        EXPECT_TRUE(!o->activeInHierarchy() || EffectiveAlpha(o) <= 0.01f) << step << ": " << path << " still shows";
    }
    void StartClassic() {
        Click("Canvas/Menu/Play");
        w.Seconds(0.5);
        Click("Canvas/Menu/Modes/Classic");
        w.Seconds(0.5);
        ExpectShown("the first game's tutorial", "Canvas/Game/Tutorial");
        Click("Canvas/Game/Tutorial/Close");
        w.Seconds(1.5);  // the panel's entry animation
    }
    std::string Answer(int i) { return std::string("Canvas/Game/Quest/Answer") + kLetters[i]; }
    std::string Shot(const std::string& name, int width = 1080, int height = 1920) {
        fs::create_directories(VANTARO_BUILD_DIR "/screenshots/series");
        std::string file = VANTARO_BUILD_DIR "/screenshots/series/" + name + ".png";
        std::string error;
        EXPECT_TRUE(RenderToPng(file, width, height, error)) << name << ": " << error;
        return file;
    }
    // One picture of the series: `shows` is on screen, the picture is written at the asked size, and
    // read back it differs by `change` from the picture of step `before` (the screen the step
    // changed), if one is named.
    void Step(const std::string& name, const std::string& shows, const std::string& before = "",
              Change change = Change::Screen, int width = 1080, int height = 1920) {
        ExpectShown(name, shows);
        std::string file = Shot(name, width, height), error;
        Picture& now = shots[name];
        if (!ReadPicture(file, now, error)) {
            ADD_FAILURE() << name << ": " << error;
            return;
        }
        EXPECT_EQ(std::make_pair(now.width, now.height), std::make_pair(width, height)) << name;
        if (before.empty()) return;
        auto was = shots.find(before);
        if (was == shots.end()) {
            ADD_FAILURE() << name << ": no picture of step " << before << " to compare with";
            return;
        }
        EXPECT_GE(DifferingCells(now, was->second), CellsAtLeast(change)) << name << " looks like " << before;
    }
    // Pixels of a canvas rectangle that differ between two drawings.
    int Differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b, const Rect& r) {
        float s = float(surface->w) / 1080.f;
        int stride = surface->pitch / 4, n = 0;
        int x0 = std::max(0, int(r.x * s)), y0 = std::max(0, int(r.y * s));
        int x1 = std::min(surface->w, int((r.x + r.width) * s)), y1 = std::min(surface->h, int((r.y + r.height) * s));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                size_t at = size_t(y) * size_t(stride) + size_t(x);
                n += (a[at] & 0xFFFFFF) != (b[at] & 0xFFFFFF);
            }
        return n;
    }
};
}  // namespace

// Each step checks that its window shows and that its picture changed from the screen the step
// started on; the sizes alternate to show that pictures are written at the asked size.
TEST_F(ScreenshotSeries, TheMainMomentsOfAGameAndTheMenuAreSavedAtTheAskedSize) {
    const std::string answers[4] = {"Venus", "Mars", "Jupiter", "Mercury"};
    Money::WriteTotal("newPlayerMoney", 250000);
    Load("Which planet is known as the red planet?", answers);
    Step("menu", "Canvas/Menu", "", Change::Screen, 540, 960);
    ExpectGone("menu", "Canvas/Menu/DailyReward");
    w.Seconds(2.5);  // a due reward opens its window after the start-up
    Step("menu_daily_reward", "Canvas/Menu/DailyReward", "menu");
    Click("Canvas/Menu/DailyReward/Take");
    w.Seconds(1);
    Click("Canvas/Menu/SettingsButton");
    w.Seconds(1);
    Step("menu_settings", "Canvas/Menu/Settings", "menu");
    Click("Canvas/Menu/Settings/Close");
    w.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Menu/StatsButton"));
    w.Seconds(1);
    Step("menu_statistics", "Canvas/Stats", "menu");
    Click("Canvas/Stats/Close");
    w.Seconds(1);
    auto* skins = w->FindObjectOfType<SkinsControl>(true);
    ASSERT_TRUE(skins);
    Click("Canvas/Menu/Shop");
    w.Seconds(1);
    Step("menu_skins_show", "Canvas/Menu/Skins", "menu");
    skins->SetSkinButton("green");
    w.Frames(1);
    Step("menu_skins_green", "Canvas/Menu/Skins", "menu_skins_show");
    skins->SetSkinButton("show");
    skins->HideSkinMenu();
    w.Seconds(1);
    Click("Canvas/Menu/Play");
    w.Seconds(0.5);
    Step("menu_modes", "Canvas/Menu/Modes", "menu");
    Click("Canvas/Menu/Modes/Close");
    w.Seconds(1);
    StartClassic();
    Step("game_question", "Canvas/Game", "menu_modes");
    ExpectGone("game_question", "Canvas/Game/Tutorial");
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Zal"));
    w.Seconds(3);
    Step("game_audience", "Canvas/Zal", "game_question");
    Click("Canvas/Zal/Ok");
    w.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Call"));
    w.Seconds(3);
    Step("game_call", "Canvas/Call", "game_question");
    Click("Canvas/Call/Ok");
    w.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Fifty"));
    w.Seconds(1);
    Step("game_lifelines_used", "Canvas/Game/Quest", "game_question", Change::Detail, 540, 960);
    int removed = 0;  // slid off and faded out
    for (int i = 0; i < 4; ++i)
        if (Image* im = Part<Image>(Answer(i))) removed += im->color.a <= 0.01f;
    EXPECT_EQ(removed, 2) << "game_lifelines_used: the fifty-fifty takes two answers away";
    for (const char* window : {"Canvas/Zal", "Canvas/Call"}) ExpectGone("game_lifelines_used", window);
    int right = -1;
    for (int i = 0; i < 4; ++i)
        if (Text* t = Part<Text>(Answer(i) + "/Text"); t && t->text == "Mars") right = i;
    ASSERT_GE(right, 0);
    ASSERT_TRUE(Click(Answer(right)));
    w.Seconds(0.2);
    Step("game_answer_selected", "Canvas/Game/Quest", "game_lifelines_used", Change::Detail, 540, 960);
    w.Seconds(4.15);  // the verdict, the window opening and the prize counting up
    Step("game_ladder", "Canvas/Ladder", "game_answer_selected");
    ASSERT_TRUE(Click("Canvas/Ladder/Continue"));
    w.Seconds(1);
    int wrong = -1;
    for (int i = 0; i < 4 && wrong < 0; ++i) {
        Text* t = Part<Text>(Answer(i) + "/Text");
        if (t && !t->text.empty() && t->text != "Mars") wrong = i;
    }
    ASSERT_GE(wrong, 0);
    ASSERT_TRUE(Click(Answer(wrong)));
    w.Seconds(3);
    Step("game_lost", "Canvas/Game/Quest", "game_answer_selected", Change::Detail, 540, 960);
    ExpectGone("game_lost", "Canvas/Ladder");
    // The end controls and the question's rating come once the offer to continue has run out.
    for (int i = 0; i < 40 && !Active("Canvas/Game/Rating"); ++i) w.Seconds(0.5);
    w.Seconds(1);
    ExpectShown("game_end_controls", "Canvas/Game/Rating");
    Step("game_end_controls", "Canvas/Game/EndControls", "game_lost", Change::Detail, 540, 960);
    ASSERT_TRUE(Click("Canvas/Game/EndControls/BadQuest"));
    w.Seconds(1);
    Step("game_report_question", "Canvas/BadQuestion", "game_end_controls");
    ASSERT_TRUE(Click("Canvas/BadQuestion/Close"));
    w.Seconds(1);
    std::string reason;
    for (int i = 0; i < 40 && !w->events().ClickObject(w->Find("Canvas/Game/EndControls/EndGame"), &reason); ++i)
        w.Seconds(0.5);
    w.Seconds(2);
    ASSERT_TRUE(Active("Canvas/EndWindow")) << reason;
    Step("game_end", "Canvas/EndWindow", "game_end_controls");
    ui->ShowWin(false, 1000000, true, false);  // the same window for the top prize
    w.Seconds(1.5);
    Step("game_end_won", "Canvas/EndWindow", "game_end", Change::Detail);
}

TEST_F(ScreenshotSeries, TheTimedGameInAnotherSkinAndTheGameScreensAlertsAreSaved) {
    const std::string answers[4] = {"Atlantic", "Indian", "Arctic", "Pacific"};
    Load("Which ocean lies between Africa and Australia?", answers);
    w.Seconds(2.5);
    ExpectShown("the start-up's reward", "Canvas/Menu/DailyReward");
    Click("Canvas/Menu/DailyReward/Take");
    w.Seconds(1);
    auto* skins = w->FindObjectOfType<SkinsControl>(true);
    ASSERT_TRUE(skins);
    skins->SetSkin("purple", false);
    // answers asked to be confirmed, for the confirmation window
    Click("Canvas/Menu/SettingsButton");
    w.Seconds(1);
    Click("Canvas/Menu/Settings/Insurance");
    Click("Canvas/Menu/Settings/Close");
    w.Seconds(1);
    Click("Canvas/Menu/Play");
    w.Seconds(0.5);
    Click("Canvas/Menu/Modes/Time");
    w.Seconds(0.5);
    Step("game_tutorial", "Canvas/Game/Tutorial");
    Click("Canvas/Game/Tutorial/Close");
    w.Seconds(4);  // the entry animation and a few seconds off the clock
    ASSERT_TRUE(ui->timerImage && ui->timerImage->gameObject->activeInHierarchy());
    EXPECT_LT(ui->timerImage->fillAmount, 1.f);
    Step("game_timer_purple", "Canvas/Game/Status/Timer", "game_tutorial");
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Chance"));  // the timed game's lifeline freezes the clock
    w.Seconds(1);
    ASSERT_TRUE(ui->timerAnimator);
    EXPECT_EQ(ui->timerAnimator->currentState(), "Freeze");
    Image* frost = Part<Image>("Canvas/Game/Status/Timer/Frost");
    ASSERT_TRUE(frost);
    EXPECT_GE(frost->color.a, 0.99f) << "game_timer_frozen_purple: the frost has not faded in";
    Step("game_timer_frozen_purple", "Canvas/Game/Status/Timer", "game_timer_purple", Change::Detail);
    ASSERT_TRUE(Click("Canvas/Game/Top/MoneyButton"));
    w.Seconds(1);
    Step("game_take_money_purple", "Canvas/TakeMoney", "game_timer_frozen_purple");
    ASSERT_TRUE(Click("Canvas/TakeMoney/Cancel"));
    w.Seconds(1);
    ASSERT_TRUE(Click(Answer(0)));
    w.Seconds(0.5);
    Step("game_confirm_answer_purple", "Canvas/Game/InsurancePopup", "game_timer_frozen_purple");
    ExpectGone("game_confirm_answer_purple", "Canvas/TakeMoney");
}

// At 540×960 the longest question and answers of all editions stay inside their boxes.
TEST_F(ScreenshotSeries, TheLongestTextsOfAllEditionsFitTheirBoxesOnAPhone) {
    Longest l = LongestTexts();
    ASSERT_FALSE(l.question.empty());
    Load(l.question, l.answers);
    StartClassic();
    Shot("game_longest_texts", 540, 960);
    std::vector<std::pair<std::string, Text*>> boxes{
        {"Canvas/Game/Quest/Question", Part<Text>("Canvas/Game/Quest/Question/Text")}};
    for (int i = 0; i < 4; ++i) boxes.push_back({Answer(i), Part<Text>(Answer(i) + "/Text")});
    for (auto& [path, t] : boxes) ASSERT_TRUE(t) << path;
    Frame();
    auto with = Pixels();
    std::vector<std::string> saved;
    saved.reserve(boxes.size());
    for (auto& [path, t] : boxes) saved.push_back(std::exchange(t->text, ""));
    Frame();
    auto without = Pixels();
    for (size_t i = 0; i < boxes.size(); ++i) {
        Rect box = w->Find(boxes[i].first)->WorldRect();
        Rect around{box.x - 60, box.y - 60, box.width + 120, box.height + 120};
        int inside = Differing(with, without, box);
        EXPECT_GT(inside, 200) << saved[i];
        EXPECT_EQ(Differing(with, without, around), inside) << saved[i];
    }
    for (size_t i = 0; i < boxes.size(); ++i) boxes[i].second->text = saved[i];

    // The question again in the audience and the call windows, inside the window.
    for (const char* lifeline : {"Zal", "Call"}) {
        ASSERT_TRUE(Click(std::string("Canvas/Game/Lifelines/") + lifeline));
        w.Seconds(3);
        std::string window = std::string("Canvas/") + lifeline;
        ExpectShown(lifeline, window);
        Shot(std::string("game_longest_texts_") + lifeline, 540, 960);
        Text* question = Part<Text>(window + "/Question");
        ASSERT_TRUE(question);
        EXPECT_EQ(question->text, l.question);
        for (auto* p : w->Find(window)->GetComponentsInChildren<ParticleSystem>()) p->gameObject->SetActive(false);
        Frame();
        auto shown = Pixels();
        std::string text = std::exchange(question->text, "");
        Frame();
        Rect box = w->Find(window + "/Question")->WorldRect();
        Rect inside{box.x - 20, box.y - 20, box.width + 40, box.height + 40};
        Rect around{box.x - 80, box.y - 80, box.width + 160, box.height + 160};
        int in = Differing(shown, Pixels(), inside);
        EXPECT_GT(in, 200) << lifeline;
        EXPECT_EQ(Differing(shown, Pixels(), around), in) << lifeline;
        question->text = text;
        Click(window + "/Ok");
        w.Seconds(1);
    }
}

// A skin repaints every themed picture of the game screen and its windows: none of the default
// set's pictures is left on them.
TEST_F(ScreenshotSeries, EverySkinRepaintsEveryThemedPictureOfTheScene) {
    const std::string answers[4] = {"Venus", "Mars", "Jupiter", "Mercury"};
    Load("Which planet is known as the red planet?", answers);
    auto* skins = w->FindObjectOfType<SkinsControl>(true);
    ASSERT_TRUE(skins);
    auto fromShow = [](const std::shared_ptr<Sprite>& s) {
        return s && s->file.find("skins/show/") != std::string::npos;
    };
    for (const char* skin : {"purple", "black", "blue", "gold", "green", "pink"}) {
        skins->SetSkin(skin, false);
        std::vector<std::string> left;
        for (const auto& root : w->Find("Canvas")->children()) {
            if (root->name == "Menu") continue;
            for (Image* im : root->GetComponentsInChildren<Image>(true))
                if (fromShow(im->sprite)) left.push_back(im->gameObject->Path());
            for (Button* b : root->GetComponentsInChildren<Button>(true))
                if (fromShow(b->pressedSprite) || fromShow(b->disabledSprite))
                    left.push_back(b->gameObject->Path() + " (pressed or disabled)");
        }
        EXPECT_TRUE(left.empty()) << skin << ": " << ::testing::PrintToString(left);
    }
}
