// Percentages and "label: value" lines built by the game follow the edition's language: the
// French space before "%" and ":", the Turkish sign in front.
#include <gtest/gtest.h>

#include "platform/ads/AdsFake.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "progress/GameStats.h"
#include "quiz/GameUI.h"
#include "support/TestWorld.h"

namespace {

struct Case {
    const char* code;
    const char* level;       // the menu's level line on a fresh install
    const char* background;  // the settings' background line, no effect chosen
    const char* rating;      // the game screen's share of players who got it right
    const char* accuracy;    // the statistics' share of right answers, 2 of 3
    const char* audience;    // an audience bar at 62
};

const Case kCases[] = {
    {"EN", "Level: 1", "Background: None", "80% answered correctly", "66.67%", "62%"},
    {"FR", "Niveau\u00A0: 1", "Arrière-plan\u00A0: aucun", "80\u00A0% ont bien répondu", "66,67\u00A0%", "62\u00A0%"},
    {"TR", "Seviye: 1", "Arka plan: Yok", "%80 doğru cevapladı", "%66,67", "%62"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.code; }

class EditionPunctuation : public ::testing::TestWithParam<Case> {};

TEST_P(EditionPunctuation, PercentagesAndLabelColonsFollowTheLanguage) {
    const Case& c = GetParam();
    TestWorld tw;
    Application::Configure("", EnginePaths::DefaultStreamingAssets());
    AdsFake::Install();
    GameServicesFake::Install();
    PlayerPrefs::SetString("language", c.code);
    ASSERT_TRUE(tw->LoadScene("Game"));
    tw.Frames(2);
    auto text = [&](const char* path) {
        auto* o = tw->Find(path);
        return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->text : std::string("<none>");
    };
    EXPECT_EQ(text("Canvas/Menu/Level/Text"), c.level);
    EXPECT_EQ(text("Canvas/Menu/Settings/Animation/AnimationState"), c.background);

    auto* ui = tw->FindObjectOfType<GameUI>(true);
    ASSERT_NE(ui, nullptr);
    ui->ShowRightAnswersPercent(80);
    EXPECT_EQ(text("Canvas/Game/Rating/RightPercent"), c.rating);

    ASSERT_NE(GameStats::_instance, nullptr);
    GameStats::_instance->answeredQuestionsNumber = 3;
    GameStats::_instance->rigthAnsweredQuestionsNumber = 2;
    GameStats::_instance->ShowStatsWindow(true);
    EXPECT_EQ(text("Canvas/Stats/RightPercent"), c.accuracy);

    ui->UseZal(62, 20, 10, 8);
    tw.Seconds(3);
    ASSERT_NE(ui->aPercantage, nullptr);
    EXPECT_EQ(ui->aPercantage->text, c.audience);
    ASSERT_NE(ui->answerAPercentText, nullptr);
    EXPECT_EQ(ui->answerAPercentText->text, c.audience);
    Application::Reset();
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionPunctuation, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
