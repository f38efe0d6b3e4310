// The menu as a player meets it: the Game scene with the menu's windows and the systems
// behind them, headless.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include <gtest/gtest.h>

#include "menu/Localisation.h"
#include "menu/Localize.h"
#include "menu/MainMenu.h"
#include "platform/ads/AdsFake.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Settings.h"
#include "platform/engine/UI.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/push/PushFake.h"
#include "quiz/MoneyFormatter.h"
#include "support/Picture.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

// The world is a member, so it is built before SetUp runs and destroyed after TearDown, which
// means the fakes are installed into and removed from a world that exists. Tests write their
// stored values first and then call Load, so the scene starts up with them.
class MenuSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        app = &ApplicationFake::Install();
        ads = &AdsFake::Install();
        push = &PushFake::Install();
        PlayerPrefs::SetString("language", "EN");
    }
    // The hosts are set through static calls and would outlast the test, so each one is taken out
    // again for whatever runs next in the process.
    void TearDown() override {
        AdNetworks::Install(nullptr, nullptr);
        PushService::Install(nullptr);
        Application::SetHost(nullptr);
    }
    // Separate from SetUp so that a test can prepare prefs, money or ad fill first. The two frames
    // let the scene's start-up code run before anything is read.
    void Load() {
        ASSERT_TRUE(tw->LoadScene("Game"));
        tw.Frames(2);
    }
    // A missing path is recorded as a failure but does not stop the test, and the null pointer is
    // returned. TextOf handles that null; callers that use the result directly need the path to
    // exist.
    GameObject* Obj(const std::string& path) {
        GameObject* o = tw->Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // An object without a Text gives a placeholder instead of an empty string, so it cannot pass
    // for a text that is merely blank.
    std::string TextOf(const std::string& path) {
        GameObject* o = Obj(path);
        return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->text : "<none>";
    }
    // Goes through the event system rather than calling the handler, so a click that is refused
    // fails the test together with its reason. The result is also returned, so callers wrap it in
    // ASSERT_TRUE to stop where later steps depend on the click.
    bool Click(const std::string& path) {
        std::string why;
        bool clicked = tw->events().ClickObject(Obj(path), &why);
        EXPECT_TRUE(clicked) << path << ": " << why;
        return clicked;
    }
    std::vector<std::string> Triggers(const std::string& path) {
        return Obj(path)->GetComponent<Animator>()->TakeReceivedTriggers();
    }

    // The clock starts at noon UTC, and the test for daily attempts later moves it to the next
    // morning.
    TestWorld tw{1, "2026-12-23T12:00:00Z"};
    ApplicationFake* app = nullptr;
    AdsFake* ads = nullptr;
    PushFake* push = nullptr;
};

TEST_F(MenuSceneTest, AFreshInstallOpensOnAnEmptyBankLevelOneAndTwoAttempts) {
    Load();
    // ADD_FAILURE does not end the test, so every error in the log is reported, while messages of
    // other levels are let through.
    for (auto& l : tw.logs)
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
    EXPECT_EQ(TextOf("Canvas/Menu/Bank"), "Bank: " + MoneyFormatter::GetMoneyString(0));
    EXPECT_EQ(TextOf("Canvas/Menu/Level/Text"), "Level: 1");
    EXPECT_FLOAT_EQ(Obj("Canvas/Menu/Level/Bar")->GetComponent<Image>()->fillAmount, 0.0f);
    EXPECT_EQ(TextOf("Canvas/Menu/Daily/Lifes"), "2");
    EXPECT_EQ(PlayerPrefs::GetString("sound"), "on");
    EXPECT_EQ(PlayerPrefs::GetString("skin"), "show");
    // Only part of the file name is compared, so the folder before it and the extension after it
    // may differ.
    EXPECT_NE(Obj("Canvas/Menu/MoneyIcon")->GetComponent<Image>()->sprite->file.find("currency/euro"),
              std::string::npos);
    EXPECT_NE(Obj("Canvas/Menu/Flag")->GetComponent<Image>()->sprite->file.find("FlagIcons/EN"), std::string::npos);
    EXPECT_FALSE(Obj("Canvas/Menu/Quit")->activeSelf());
}

// The multiplayer trace the game writes on the menu is the developer's: the shipped settings
// hide it, and VANTARO_DEBUG=true shows it.
TEST_F(MenuSceneTest, TheDebugTraceShowsOnlyWithTheDebugSetting) {
    // Settings are shared by the whole process, so the ones found here are put back at the end for
    // the tests that follow.
    const Settings before = Settings::Current();
    // The cast gives all three entries the type const char*; a bare nullptr would leave the list
    // without a common type to deduce. The null entry stands for the variable not being set.
    for (const char* env : {static_cast<const char*>(nullptr), "false", "true"}) {
        Settings s =
            Settings::Load((fs::path(EnginePaths::DefaultResourceRoot()).parent_path() / "settings.json").string());
        // Only the one name gets an answer and every other gets null, so variables set on the
        // machine running the test cannot change the result. Loading the file anew each round also
        // keeps the last round's override from carrying over.
        s.OverlayEnvironment([env](const char* name) { return std::string(name) == "VANTARO_DEBUG" ? env : nullptr; });
        Settings::SetCurrent(s);
        ASSERT_TRUE(tw->LoadScene("Game"));
        tw.Frames(2);
        bool shown = env && std::string(env) == "true";
        EXPECT_EQ(Obj("Canvas/Menu/Debug")->activeInHierarchy(), shown) << (env ? env : "unset");
    }
    Settings::SetCurrent(before);
}

// Uses up both attempts, meets the refusal without a video, earns one attempt with a video and
// finally moves to the next day.
TEST_F(MenuSceneTest, DailyAttemptsRunOutAndAVideoBringsOneBack) {
    PlayerPrefs::SetInt("tutorialShown", 1);
    Load();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Click("Canvas/Menu/Daily"));
        // The attempt is spent at the click itself, before any frame runs: 1 is left after round 0
        // and 0 after round 1.
        EXPECT_EQ(TextOf("Canvas/Menu/Daily/Lifes"), std::to_string(1 - round));
        tw.Seconds(0.5);
        // The notice need not appear in both rounds, so it is closed only when it is up; otherwise
        // it could stand in the way of the menu button.
        if (Obj("Canvas/Game/DailyNotice")->activeInHierarchy()) {
            ASSERT_TRUE(Click("Canvas/Game/DailyNotice/Close"));
        }
        ASSERT_TRUE(Click("Canvas/Game/Top/MenuButton"));
        // Gives the game time to return to the menu before Daily is clicked again.
        tw.Seconds(6);
    }
    // With no attempts left, the same button opens the refusal window instead of a game.
    ASSERT_TRUE(Click("Canvas/Menu/Daily"));
    EXPECT_TRUE(Obj("Canvas/Menu/NoAttempts")->activeSelf());
    EXPECT_FALSE(Obj("Canvas/Menu/NoAttempts/Watch")->activeSelf()) << "no video ready";
    ASSERT_TRUE(Click("Canvas/Menu/NoAttempts/Close"));

    // The window was closed above because the watch button is looked for on a fresh opening, after
    // the ad has had a second to become ready.
    ads->SetFill(AdKind::Rewarded, true);
    tw.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Menu/Daily"));
    ASSERT_TRUE(Obj("Canvas/Menu/NoAttempts/Watch")->activeSelf());
    EXPECT_EQ(TextOf("Canvas/Menu/NoAttempts/Watch/Label"), "Watch a video");
    ASSERT_TRUE(Click("Canvas/Menu/NoAttempts/Watch"));
    // Finish stands for a video watched to its end, and the attempts go from 0 to 1. The frames
    // let that result reach the menu.
    ASSERT_TRUE(ads->Finish(AdOutcome::Finish));
    tw.Frames(2);
    EXPECT_EQ(TextOf("Canvas/Menu/Daily/Lifes"), "1");

    // The count has to come back as the full 2, not the 1 left over, and without loading the scene
    // again.
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-24T07:00:00Z"));
    EXPECT_EQ(MainMenu::GetTodayAttempts(), 2) << "a new day at 07:00 UTC";
}

// No rewarded fill is set in this test, so the reward window must receive no trigger at all. The
// launchDay key serves as the trace the rate check leaves behind.
TEST_F(MenuSceneTest, WithoutAVideoTheStartUpGoesStraightToTheRateCheck) {
    Load();
    tw.Seconds(2.5);
    EXPECT_TRUE(Triggers("Canvas/Menu/DailyReward").empty());
    EXPECT_TRUE(PlayerPrefs::HasKey("launchDay")) << "the rate check ran";
}

TEST_F(MenuSceneTest, ADueRewardComesFirstAndTheRateCheckFollowsItsTaking) {
    ads->SetFill(AdKind::Rewarded, true);
    Load();
    tw.Seconds(2.5);
    EXPECT_EQ(Triggers("Canvas/Menu/DailyReward"), std::vector<std::string>{"Show"});
    // The key has to be missing before the take and present after it; together the two checks
    // prove the order.
    EXPECT_FALSE(PlayerPrefs::HasKey("launchDay"));
    ASSERT_TRUE(Click("Canvas/Menu/DailyReward/Take"));
    EXPECT_TRUE(PlayerPrefs::HasKey("launchDay"));
    EXPECT_EQ(Money::ReadTotal("newHighscore", "0"), 500);
    EXPECT_EQ(TextOf("Canvas/Menu/Bank"), "Bank: " + MoneyFormatter::GetMoneyString(500));
    // The next reward is a day away, and right after the take the hours and minutes read 23:59,
    // not 24:00.
    EXPECT_EQ(TextOf("Canvas/Menu/Reward/Timer"), "23:59");
    EXPECT_EQ(push->requests().size(), 1u) << "the bonus reminder";
}

TEST_F(MenuSceneTest, TheSettingsButtonsSwitchAndTheLanguageListOpensAStorePage) {
    Load();
    ASSERT_TRUE(Click("Canvas/Menu/SettingsButton"));
    tw.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Menu/Settings/Sound"));
    EXPECT_EQ(PlayerPrefs::GetString("sound"), "off");
    EXPECT_EQ(TextOf("Canvas/Menu/Settings/Sound/SoundState"), "Sound: Off");
    // The listener is checked besides the stored value and the label, since those two could change
    // while the sound kept playing.
    EXPECT_FALSE(Obj("Systems/AudioListener")->GetComponent<AudioListener>()->enabled());
    ASSERT_TRUE(Click("Canvas/Menu/Settings/Close"));
    tw.Seconds(1);

    ASSERT_TRUE(Click("Canvas/Menu/Flag"));
    tw.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Menu/Languages/TR"));
    // The fake host records the address instead of opening it. Comparing the whole list also
    // proves that one click opened exactly one page.
    EXPECT_EQ(app->Opened(), std::vector<std::string>{"market://details?id=com.tellami.vantaro.tr"});
}

TEST_F(MenuSceneTest, BuyingASkinFromTheShopRepaintsTheMenu) {
    // One more than the skin costs: 1000001 less the price of 1000000 leaves 1, which tells a
    // correct subtraction from a wallet simply set to zero.
    Money::WriteTotal("newPlayerMoney", 1000001);
    Load();
    ASSERT_TRUE(Click("Canvas/Menu/Shop"));
    tw.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Menu/Skins/Black/Buy"));
    EXPECT_EQ(Money::ReadTotal("newPlayerMoney", "0"), 1);
    EXPECT_EQ(PlayerPrefs::GetString("skin"), "black");
    // The scene is not loaded again after the purchase, so the Play button must have been
    // repainted in place.
    EXPECT_NE(Obj("Canvas/Menu/Play")->GetComponent<Image>()->sprite->file.find("skins/black/menu_button"),
              std::string::npos);
    EXPECT_TRUE(Obj("Canvas/Menu/Skins/Black/Chosen")->activeSelf());
}

// Closing clears the window half a second later; opened again before that, it must stay as filled.
TEST_F(MenuSceneTest, TheShopOpenedAgainAtOnceShowsTheChosenMarkAlone) {
    Load();
    ASSERT_TRUE(Click("Canvas/Menu/Shop"));
    tw.Seconds(1);
    ASSERT_TRUE(Click("Canvas/Menu/Skins/Close"));
    tw.Seconds(0.4);  // faded out, not yet cleared
    ASSERT_TRUE(Click("Canvas/Menu/Shop"));
    // The clearing from the first close would fall due about 0.1 seconds after the reopening.
    // Waiting a full second passes that moment, so a clearing that still ran would show in the
    // checks below.
    tw.Seconds(1);
    EXPECT_TRUE(Obj("Canvas/Menu/Skins/Show/Chosen")->activeSelf());
    EXPECT_FALSE(Obj("Canvas/Menu/Skins/Show/Choose")->activeSelf()) << "the mark lies over the choose button";
    EXPECT_FALSE(Obj("Canvas/Menu/Skins/Black/Buy")->activeSelf()) << "no money to buy with";
}

// Every edition's dictionary reaches the menu's windows, and its state texts follow the font rule.
class MenuEditionTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        AdsFake::Install();
    }
    void TearDown() override {
        AdNetworks::Install(nullptr, nullptr);
        Application::Reset();
    }
    TestWorld tw;
};

// Runs once for each edition and compares the texts on screen with the values its dictionary
// returns.
TEST_P(MenuEditionTest, TheMenuShowsTheEditionsTexts) {
    std::string lang = GetParam();
    PlayerPrefs::SetString("language", lang);
    ASSERT_TRUE(tw->LoadScene("Game"));
    tw.Frames(2);
    auto* loc = Localisation::_instance;
    ASSERT_TRUE(loc);
    // Without this check, an edition that fell back to another language would still pass, because
    // the expected texts come from whichever dictionary is loaded.
    ASSERT_EQ(loc->curLang, lang);
    GameObject* menu = tw->Find("Canvas/Menu");
    int checked = 0;
    // The argument true brings in inactive objects as well, and the loop then sorts them out by
    // itself.
    for (auto* l : menu->GetComponentsInChildren<Localize>(true)) {
        if (!l->gameObject->activeInHierarchy()) continue;  // filled at the next language load
        // A Localize without a key uses its object's name as the key, so renaming such an object
        // in the scene also changes which text it shows.
        std::string expected =
            loc->GetLocalisedValue(l->localisationKey.empty() ? l->gameObject->name : l->localisationKey);
        EXPECT_FALSE(expected.empty()) << lang << " " << l->gameObject->Path();
        EXPECT_EQ(l->gameObject->GetComponent<Text>()->text, expected) << lang << " " << l->gameObject->Path();
        ++checked;
    }
    // Guards against a loop that passes because it compared next to nothing.
    EXPECT_GT(checked, 40);
    const char* states[] = {"Sound/SoundState", "Insurance/InsuranceState", "TimeMode/TimeModeState",
                            "Progress/ProgressState", "Animation/AnimationState"};
    for (const char* state : states) {
        // These labels depend on a setting as well as on the language, so they are only required
        // not to be empty.
        auto* t = tw->Find(std::string("Canvas/Menu/Settings/") + state)->GetComponent<Text>();
        EXPECT_FALSE(t->text.empty()) << lang << " " << state;
    }
    auto* insurance = tw->Find("Canvas/Menu/Settings/Insurance/InsuranceState")->GetComponent<Text>();
    // RU and GR are the two editions whose state texts are bold; the other fifteen use the normal
    // style.
    bool bold = lang == "RU" || lang == "GR";
    EXPECT_EQ(insurance->fontStyle, bold ? FontStyle::Bold : FontStyle::Normal) << lang;
    EXPECT_EQ(tw->Find("Canvas/Menu/Bank")->GetComponent<Text>()->text,
              loc->GetLocalisedValue("bank") + " " + MoneyFormatter::GetMoneyString(0));
}

// The last argument names each case after its edition, so a failure shows the language at once.
// Test names must be unique and made of plain characters, which the two-letter codes are.
INSTANTIATE_TEST_SUITE_P(Editions, MenuEditionTest,
                         ::testing::Values("EN", "BR", "CO", "DE", "ES", "FR", "GB", "GR", "HU", "IT", "NL", "PL", "PR",
                                           "RO", "RU", "TR", "VI"),
                         [](const auto& info) { return std::string(info.param); });

// Runs the console over the menu scene and returns its answers, one per command.
std::vector<Json> RunConsole(const std::string& script, const std::string& options) {
    // The process id keeps test programs running side by side apart. Calls within one process
    // share the folder, so it is emptied first.
    fs::path dir = fs::temp_directory_path() / ("vantaro-menu-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete before the shell reads it.
    std::ofstream(dir / "script.txt") << script << "quit\n";
    // The options stay unquoted so that one string can carry several arguments, while the paths
    // are quoted. Error output is dropped and the answers go to their own file.
    std::string cmd = std::string("'") + VANTARO_HEADLESS_EXE + "' --scene Game " + options + " --data '" +
                      (dir / "data").string() + "' < '" + (dir / "script.txt").string() + "' > '" +
                      (dir / "answers.txt").string() + "' 2>/dev/null";
    std::vector<Json> answers;
    // A failed run gives an empty list, which the callers' size checks turn into a failure.
    if (std::system(cmd.c_str()) != 0) return answers;
    std::ifstream in(dir / "answers.txt");
    // A line that does not parse becomes a discarded value, which is why callers test is_object
    // before they look at "ok".
    for (std::string line; std::getline(in, line);) answers.push_back(Json::parse(line, nullptr, false));
    fs::remove_all(dir);
    return answers;
}

// A week of rewards through the console's clock, then missed days: the late reward still has its
// stored day and the one after it starts over.
TEST(MenuConsole, AWeekOfRewardsAndAMissedDay) {
    std::string script = "fake ads rewarded on\ntick 3\n";
    // The first eight times are 24 hours and 30 minutes apart, so each reward is already due when
    // it is asked for.
    const char* days[] = {"2026-12-23T12:00:00Z", "2026-12-24T12:30:00Z", "2026-12-25T13:00:00Z",
                          "2026-12-26T13:30:00Z", "2026-12-27T14:00:00Z", "2026-12-28T14:30:00Z",
                          "2026-12-29T15:00:00Z", "2026-12-30T15:30:00Z",
                          // due since 2026-12-31 15:30: taken two and a half days late, then on time
                          // (a real clock reading carries a fraction of a second)
                          "2027-01-03T04:00:00Z", "2027-01-04T05:00:00.250Z"};
    // Four commands a day. After the two opening lines, day d starts at answer 2 + 4 * d: for d =
    // 3, the settime is answer 14, the check 15, the amount 16 and the take 17.
    for (const char* day : days)
        script += std::string("settime ") + day +
                  "\ncall DailyRewardSingleton CheckForReward\nget DailyRewardSingleton.rewardAmount\n"
                  "call DailyRewardSingleton TakeReward\n";
    script += "text Canvas/Menu/Reward/Timer\nepref newHighscore\nepref newPlayerMoney\nfake push requests\n";
    auto answers = RunConsole(script, "--lang EN --now 2026-12-23T12:00:00Z");
    // Two opening answers, 4 * 10 for the days, four closing questions and quit make 47.
    ASSERT_EQ(answers.size(), 2 + 4 * std::size(days) + 4 + 1);
    for (auto& a : answers) ASSERT_TRUE(a.is_object() && a["ok"] == true) << a.dump();
    // Seven rising amounts, then the week begins again at 500. The late ninth take still gets the
    // second day's 1000, and the tenth drops back to 500.
    const int expected[] = {500, 1000, 2000, 3000, 100000, 400000, 1500000, 500, 1000, 500};
    int64_t total = 0;
    for (size_t d = 0; d < std::size(days); ++d) {
        EXPECT_EQ(answers[2 + 4 * d + 1]["value"], true) << days[d];
        EXPECT_EQ(answers[2 + 4 * d + 2]["value"], expected[d]) << days[d];
        total += expected[d];
    }
    size_t end = 2 + 4 * std::size(days);
    EXPECT_EQ(answers[end]["value"], "23:59");
    // The epref answer wraps the stored value in an object of its own, hence the double lookup,
    // and the total is stored as text. Both totals must hold the sum of all ten rewards, 2008500.
    EXPECT_EQ(answers[end + 1]["value"]["value"], std::to_string(total));
    EXPECT_EQ(answers[end + 2]["value"]["value"], std::to_string(total));
    EXPECT_EQ(answers[end + 3]["value"].size(), std::size(days)) << "one bonus reminder a day";
}

// Pictures of the menu, its settings, the daily reward and the shop in two skins, drawn by the
// console's off-screen renderer into the build's screenshot folder. Each step's window is in the
// state it should be, and its picture changed most of the screen the step started on.
TEST(MenuScreenshots, TheMenuAndItsWindowsAreDrawn) {
    fs::path out = fs::path(VANTARO_BUILD_DIR) / "screenshots" / "menu";
    fs::create_directories(out);
    // The steps run before the picture, and the window's state is asked right after it. The last
    // field names an earlier shot this one must differ from, and is empty for the first.
    struct Shot {
        std::string name, steps, window, state, before;
    };
    // All the shots share one console session, so each starts from what the last one left: the
    // settings are closed before the shop opens, and the money is stored before the black skin is
    // bought. The shot to compare with need not be the previous one.
    const std::vector<Shot> shots = {
        {"menu_reward", "", "Canvas/Menu/DailyReward", "Stay", ""},
        {"menu", "call DailyRewardSingleton TakeReward\ntick 1\n", "Canvas/Menu/DailyReward", "Hidden", "menu_reward"},
        {"menu_settings", "call MenuUI ShowSettingsWindow true\ntick 1\n", "Canvas/Menu/Settings", "Stay", "menu"},
        {"menu_skins_show",
         "call MenuUI ShowSettingsWindow false\nsetepref string newPlayerMoney 2000000\n"
         "call SkinsControl ShowSkinMenu\ntick 1\n",
         "Canvas/Menu/Skins", "Stay", "menu"},
        {"menu_skins_black", "call SkinsControl BuySkin black\ntick 1\n", "Canvas/Menu/Skins", "Stay",
         "menu_skins_show"},
        {"menu_black", "call SkinsControl HideSkinMenu\ntick 1\n", "Canvas/Menu/Skins", "Hidden", "menu_skins_black"},
    };
    // One answer a line: the state asked after each picture is found by its line number.
    std::string script = "fake ads rewarded on\ntick 3\n";
    std::vector<size_t> stateLine;
    for (const Shot& s : shots) {
        // A picture left from an earlier build run would otherwise pass even if the console drew
        // nothing this time.
        fs::remove(out / (s.name + ".png"));
        script += s.steps + "screenshot " + (out / (s.name + ".png")).string() + " 540 960\n";
        // The lines written so far equal the index of the next answer. For the first shot, two
        // opening lines and its screenshot make 3, so its state is answer 3.
        stateLine.push_back(size_t(std::count(script.begin(), script.end(), '\n')));
        script += "state " + s.window + "\n";
    }
    auto answers = RunConsole(script, "--render --lang EN");
    ASSERT_EQ(answers.size(), size_t(std::count(script.begin(), script.end(), '\n')) + 1)
        << "one answer a line and quit";
    for (auto& a : answers) EXPECT_TRUE(a.is_object() && a["ok"] == true) << a.dump();
    std::map<std::string, Picture> pictures;
    for (size_t i = 0; i < shots.size(); ++i) {
        const Shot& s = shots[i];
        EXPECT_EQ(answers[stateLine[i]]["value"], s.state) << s.name << ": " << s.window;
        // The pictures are kept by name for later shots to compare with. A map does not move its
        // entries, so this reference stays valid as more are added.
        Picture& now = pictures[s.name];
        std::string error;
        ASSERT_TRUE(ReadPicture((out / (s.name + ".png")).string(), now, error)) << s.name << ": " << error;
        EXPECT_EQ(std::make_pair(now.width, now.height), std::make_pair(540, 960)) << s.name;
        if (s.before.empty()) continue;
        // The lookup with at needs the named shot to come earlier in the list, since it throws for
        // a picture not yet read.
        EXPECT_GE(DifferingCells(now, pictures.at(s.before)), CellsAtLeast(Change::Screen))
            << s.name << " looks like " << s.before;
    }
}

}  // namespace
