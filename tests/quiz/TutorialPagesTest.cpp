/*
 * Walks through the tutorial as a player would and compares its pages with the dictionary of each
 * language. Load opens the Game scene and clicks into a first classic game, which brings up the
 * tutorial, and the test then turns the pages by clicking the window's own buttons. A smaller test
 * builds the component by hand to check how page numbers out of range are treated.
 */
#include "quiz/TutorialPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "menu/Localisation.h"
#include "platform/ads/AdsFake.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Json.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameUI.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

// Expected texts come from the shipped dictionary, so a change of wording there needs no change
// here.
Json Dictionary(const std::string& code) {
    std::ifstream in(fs::path(VANTARO_SOURCE_DIR) / "content" / "localisation" / ("Dictionary" + code + ".json"));
    return Json::parse(in);
}

// The real tutorial window of the Game scene, as a first game opens it.
class TutorialPagesTest : public ::testing::TestWithParam<const char*> {
protected:
    void Load(const char* code) {
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        AdsFake::Install();
        GameServicesFake::Install();
        // The paths, the fakes and the language have to be in place before the scene loads, since
        // its objects start with them.
        PlayerPrefs::SetString("language", code);
        ASSERT_TRUE(tw->LoadScene("Game"));
        tw.Frames(2);
        ui = tw->FindObjectOfType<GameUI>(true);
        ASSERT_NE(ui, nullptr);
        // A first game opens with the tutorial.
        ClickAt("Canvas/Menu/Play");
        tw.Seconds(0.5);
        ClickAt("Canvas/Menu/Modes/Classic");
        tw.Seconds(1);
        ASSERT_TRUE(tw->Find("Canvas/Game/Tutorial")->activeInHierarchy());
    }
    // Undoes Configure, whose settings would otherwise carry over into later tests.
    void TearDown() override { Application::Reset(); }
    GameObject* Obj(const std::string& path) { return tw->Find("Canvas/Game/Tutorial/" + path); }
    std::string TextOf(const std::string& path) { return Obj(path)->GetComponent<Text>()->text; }
    bool Shown(const std::string& path) { return Obj(path)->activeInHierarchy(); }
    void ClickAt(const std::string& path) {
        std::string why;
        // A click on an object that cannot take it fails the test, with the reason left in why.
        ASSERT_TRUE(tw->events().ClickObject(tw->Find(path), &why)) << path << ": " << why;
    }
    void Click(const std::string& path) { ClickAt("Canvas/Game/Tutorial/" + path); }

    TestWorld tw;
    GameUI* ui = nullptr;
};

// Every rule is reached in the edition's words: next through all nine, back again, and the
// ends offer no turn past them.
TEST_P(TutorialPagesTest, NextAndBackTurnThroughAllNineRulesTexts) {
    const char* code = GetParam();
    Load(code);
    const Json dictionary = Dictionary(code);
    EXPECT_FALSE(Shown("Previous"));
    for (int page = 1; page <= 9; ++page) {
        SCOPED_TRACE(page);
        // Pages are counted from 1 here, like the dictionary keys: the first page shows
        // rulesText1.
        EXPECT_EQ(TextOf("Rules"), dictionary["rulesText" + std::to_string(page)]);
        EXPECT_EQ(TextOf("Counter"), std::to_string(page) + " / 9");
        EXPECT_EQ(Shown("Next"), page < 9);
        EXPECT_EQ(Shown("Previous"), page > 1);
        if (page < 9) Click("Next");
    }
    // The loop ends on page 9, so one step back shows rule 8.
    Click("Previous");
    EXPECT_EQ(TextOf("Rules"), dictionary["rulesText8"]);

    // Closed and opened again from the game screen, the tutorial starts from its first page.
    Click("Close");
    EXPECT_FALSE(tw->Find("Canvas/Game/Tutorial")->activeSelf());
    ClickAt("Canvas/Game/Top/TutorialButton");
    EXPECT_EQ(TextOf("Rules"), dictionary["rulesText1"]);
    EXPECT_EQ(TextOf("Counter"), "1 / 9");
    Text* rules = Obj("Rules")->GetComponent<Text>();
    ASSERT_NE(rules->font, nullptr);
    // The Russian edition sets its rules in a font of its own, while the other three share one.
    EXPECT_EQ(rules->font->name, std::string(code) == "RU" ? "Lato-Regular" : "Montserrat-SemiBold");
}

INSTANTIATE_TEST_SUITE_P(Editions, TutorialPagesTest, ::testing::Values("EN", "FR", "RU", "VI"),
                         [](const auto& info) { return std::string(info.param); });

TEST(TutorialPages, APageOutsideTheRulesIsClampedToTheNearestOne) {
    TestWorld tw;
    auto* o = tw.Make("Tutorial");
    auto* pages = o->AddComponent<TutorialPages>();
    // Only the counter is connected, so ShowPage has to work without the other parts of the
    // window.
    pages->counterText = tw.Make("Counter", o)->AddComponent<Text>();
    tw.Wake(o);
    // CurrentPage counts from 0, so nine rules give 0 to 8: -3 becomes 0, 4 stays, and both 9 and
    // 100 become 8.
    for (auto [asked, shown] : {std::pair{-3, 0}, std::pair{4, 4}, std::pair{9, 8}, std::pair{100, 8}}) {
        pages->ShowPage(asked);
        EXPECT_EQ(pages->CurrentPage(), shown) << asked;
    }
    // The last page asked for was 100, held at index 8, which the counter shows as 9.
    EXPECT_EQ(pages->counterText->text, "9 / 9");
}

}  // namespace
