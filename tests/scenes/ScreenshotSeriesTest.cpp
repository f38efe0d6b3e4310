// The game as a player sees it, drawn with no display: a series of pictures of the main moments
// kept for review (screenshots/series/ in the build folder), and the longest texts of every edition laid
// out inside their boxes on a phone-sized screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ads/AdsFake.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/engine/Particles.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/RenderFixture.h"
#include "quiz/GameUI.h"
#include "quiz/QuestDatabase.h"
#include "quiz/QuestionsHolder.h"
#include "progress/SkinsControl.h"

namespace fs = std::filesystem;

namespace {
const char* kEditions[] = {"EN", "BR", "CO", "DE", "ES", "FR", "GB", "GR", "HU",
                           "IT", "NL", "PL", "PR", "RO", "RU", "TR", "VI"};
const char* kLetters[] = {"A", "B", "C", "D"};

Json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

Json GameScene() { return ReadJson(VANTARO_SOURCE_DIR "/content/scenes/Game.json"); }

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
        ASSERT_TRUE(w.Load("Game", GameScene()));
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
    bool Active(const std::string& path) {
        auto* o = w->Find(path);
        return o && o->activeInHierarchy();
    }
    void StartClassic() {
        Click("Canvas/Menu/Play");
        w.Seconds(0.5);
        Click("Canvas/Menu/Modes/Classic");
        w.Seconds(0.5);
        if (Active("Canvas/Game/Tutorial")) Click("Canvas/Game/Tutorial/Close");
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

// Width and height of a PNG from its header.
std::pair<int, int> PngSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    auto be = [&](int at) { return int(h[at]) << 24 | int(h[at + 1]) << 16 | int(h[at + 2]) << 8 | int(h[at + 3]); };
    return {be(16), be(20)};
}
}  // namespace

TEST_F(ScreenshotSeries, TheMainMomentsOfAGameAndTheMenuAreSavedAtTheAskedSize) {
    const std::string answers[4] = {"Venus", "Mars", "Jupiter", "Mercury"};
    Money::WriteTotal("newPlayerMoney", 250000);
    Load("Which planet is known as the red planet?", answers);
    std::vector<std::string> files;
    files.push_back(Shot("menu", 540, 960));
    w.Seconds(2.5);  // a due reward opens its window after the start-up
    if (Active("Canvas/Menu/DailyReward")) {
        files.push_back(Shot("menu_daily_reward"));
        Click("Canvas/Menu/DailyReward/Take");
        w.Seconds(1);
    }
    if (w->Find("Canvas/Menu/Settings/Sound")) {
        Click("Canvas/Menu/SettingsButton");
        w.Seconds(1);
        files.push_back(Shot("menu_settings"));
        Click("Canvas/Menu/Settings/Close");
        w.Seconds(1);
    }
    ASSERT_TRUE(Click("Canvas/Menu/StatsButton"));
    w.Seconds(1);
    files.push_back(Shot("menu_statistics"));
    Click("Canvas/Stats/Close");
    w.Seconds(1);
    if (auto* skins = w->FindObjectOfType<SkinsControl>(true); skins && w->Find("Canvas/Menu/Shop")) {
        Click("Canvas/Menu/Shop");
        w.Seconds(1);
        files.push_back(Shot("menu_skins_show"));
        skins->SetSkinButton("green");
        w.Frames(1);
        files.push_back(Shot("menu_skins_green"));
        skins->SetSkinButton("show");
        skins->HideSkinMenu();
        w.Seconds(1);
    }
    Click("Canvas/Menu/Play");
    w.Seconds(0.5);
    files.push_back(Shot("menu_modes"));
    Click("Canvas/Menu/Modes/Close");
    w.Seconds(1);
    StartClassic();
    files.push_back(Shot("game_question"));
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Zal"));
    w.Seconds(3);
    files.push_back(Shot("game_audience"));
    if (Active("Canvas/Zal/Ok")) Click("Canvas/Zal/Ok");
    w.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Call"));
    w.Seconds(3);
    files.push_back(Shot("game_call"));
    if (Active("Canvas/Call/Ok")) Click("Canvas/Call/Ok");
    w.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Fifty"));
    w.Seconds(1);
    files.push_back(Shot("game_lifelines_used", 540, 960));
    int right = -1;
    for (int i = 0; i < 4; ++i)
        if (w->Find(Answer(i) + "/Text")->GetComponent<Text>()->text == "Mars") right = i;
    ASSERT_GE(right, 0);
    ASSERT_TRUE(Click(Answer(right)));
    w.Seconds(0.2);
    files.push_back(Shot("game_answer_selected", 540, 960));
    w.Seconds(4.15);  // the verdict, the window opening and the prize counting up
    files.push_back(Shot("game_ladder"));
    ASSERT_TRUE(Click("Canvas/Ladder/Continue"));
    w.Seconds(1);
    int wrong = -1;
    for (int i = 0; i < 4 && wrong < 0; ++i) {
        const std::string& t = w->Find(Answer(i) + "/Text")->GetComponent<Text>()->text;
        if (!t.empty() && t != "Mars") wrong = i;
    }
    ASSERT_GE(wrong, 0);
    ASSERT_TRUE(Click(Answer(wrong)));
    w.Seconds(3);
    files.push_back(Shot("game_lost", 540, 960));
    // The end controls and the question's rating come once the offer to continue has run out.
    for (int i = 0; i < 40 && !Active("Canvas/Game/Rating"); ++i) w.Seconds(0.5);
    w.Seconds(1);
    files.push_back(Shot("game_end_controls", 540, 960));
    ASSERT_TRUE(Click("Canvas/Game/EndControls/BadQuest"));
    w.Seconds(1);
    files.push_back(Shot("game_report_question"));
    ASSERT_TRUE(Click("Canvas/BadQuestion/Close"));
    w.Seconds(1);
    std::string reason;
    for (int i = 0; i < 40 && !w->events().ClickObject(w->Find("Canvas/Game/EndControls/EndGame"), &reason); ++i)
        w.Seconds(0.5);
    w.Seconds(2);
    ASSERT_TRUE(Active("Canvas/EndWindow")) << reason;
    files.push_back(Shot("game_end"));
    ui->ShowWin(false, 1000000, true, false);  // the same window for the top prize
    w.Seconds(1.5);
    files.push_back(Shot("game_end_won"));
    for (const std::string& f : files) {
        bool half = f.find("menu.png") != std::string::npos || f.find("_used") != std::string::npos ||
                    f.find("_selected") != std::string::npos || f.find("_lost") != std::string::npos ||
                    f.find("_controls") != std::string::npos;
        EXPECT_EQ(PngSize(f), half ? std::make_pair(540, 960) : std::make_pair(1080, 1920)) << f;
    }
}

TEST_F(ScreenshotSeries, TheTimedGameInAnotherSkinAndTheGameScreensAlertsAreSaved) {
    const std::string answers[4] = {"Atlantic", "Indian", "Arctic", "Pacific"};
    Load("Which ocean lies between Africa and Australia?", answers);
    w.Seconds(2.5);
    if (Active("Canvas/Menu/DailyReward")) Click("Canvas/Menu/DailyReward/Take");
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
    bool tutorial = Active("Canvas/Game/Tutorial");
    std::vector<std::string> files;
    if (tutorial) {
        files.push_back(Shot("game_tutorial"));
        Click("Canvas/Game/Tutorial/Close");
    }
    w.Seconds(4);  // the entry animation and a few seconds off the clock
    ASSERT_TRUE(ui->timerImage && ui->timerImage->gameObject->activeInHierarchy());
    EXPECT_LT(ui->timerImage->fillAmount, 1.f);
    files.push_back(Shot("game_timer_purple"));
    ASSERT_TRUE(Click("Canvas/Game/Lifelines/Chance"));  // the timed game's lifeline freezes the clock
    w.Seconds(1);
    files.push_back(Shot("game_timer_frozen_purple"));
    ASSERT_TRUE(Click("Canvas/Game/Top/MoneyButton"));
    w.Seconds(1);
    files.push_back(Shot("game_take_money_purple"));
    ASSERT_TRUE(Click("Canvas/TakeMoney/Cancel"));
    w.Seconds(1);
    ASSERT_TRUE(Click(Answer(0)));
    w.Seconds(0.5);
    EXPECT_TRUE(Active("Canvas/Game/InsurancePopup"));
    files.push_back(Shot("game_confirm_answer_purple"));
    for (const std::string& f : files) EXPECT_EQ(PngSize(f), std::make_pair(1080, 1920)) << f;
}

// At 540×960 the longest question and answers of all editions stay inside their boxes.
TEST_F(ScreenshotSeries, TheLongestTextsOfAllEditionsFitTheirBoxesOnAPhone) {
    Longest l = LongestTexts();
    ASSERT_FALSE(l.question.empty());
    Load(l.question, l.answers);
    StartClassic();
    Shot("game_longest_texts", 540, 960);
    std::vector<std::pair<std::string, Text*>> boxes{
        {"Canvas/Game/Quest/Question", w->Find("Canvas/Game/Quest/Question/Text")->GetComponent<Text>()}};
    for (int i = 0; i < 4; ++i) boxes.push_back({Answer(i), w->Find(Answer(i) + "/Text")->GetComponent<Text>()});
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
        Shot(std::string("game_longest_texts_") + lifeline, 540, 960);
        Text* question = w->Find(window + "/Question")->GetComponent<Text>();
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
    auto fromShow = [](const std::shared_ptr<Sprite>& s) { return s && s->file.find("skins/show/") != std::string::npos; };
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
