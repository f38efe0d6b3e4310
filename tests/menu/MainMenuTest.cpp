#include "menu/MainMenu.h"

#include <gtest/gtest.h>

#include "menu/MenuUI.h"
#include "platform/ads/AdsFake.h"
#include "platform/engine/UI.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "progress/GameStats.h"
#include "quiz/MoneyFormatter.h"
#include "services/AdsSingleton.h"
#include "support/TestWorld.h"

namespace {

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        AdsFake::Install();
        menu = tw.Make("Menu")->AddComponent<MainMenu>();
        ui = tw.Make("MenuUI")->AddComponent<MenuUI>();
        menu->uiScript = ui;
        ui->menuScript = menu;
        ui->challengeLifesText = tw.Make("Lifes")->AddComponent<Text>();
        ui->noAttemptsWindow = tw.Make("NoAttempts");
        ui->noAttemptsWindow->SetActive(false);
        ui->adAttemptsButton = tw.Make("AdButton");
        ui->highScoreText = tw.Make("Bank")->AddComponent<Text>();
        ui->levelText = tw.Make("Level")->AddComponent<Text>();
        ui->xpBar = tw.Make("XpBar")->AddComponent<Image>();
    }
    void TearDown() override { AdNetworks::Install(nullptr, nullptr); }

    TestWorld tw{1, "2026-12-23T06:30:00Z"};
    MainMenu* menu = nullptr;
    MenuUI* ui = nullptr;
};

TEST_F(MainMenuTest, TheDayRollsOverAtSevenUtc) {
    EXPECT_EQ(MainMenu::GetDayString(), "12/22/2026");
    EXPECT_EQ(AdsSingleton::GetDayString(), MainMenu::GetDayString());
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-23T07:00:00Z"));
    EXPECT_EQ(MainMenu::AttemptsKey(), "12/23/2026attempts");
}

TEST_F(MainMenuTest, TwoDailyAttemptsThenTheNoAttemptsWindow) {
    tw.Frames(1);
    EXPECT_EQ(ui->challengeLifesText->text, "2");
    menu->DailyChallenge();
    EXPECT_EQ(ui->challengeLifesText->text, "1");
    EXPECT_FALSE(menu->canPress);
    menu->DailyChallenge();  // a game is running
    EXPECT_EQ(EncryptedPrefs::GetInt(MainMenu::AttemptsKey()), 1);

    menu->canPress = true;
    menu->DailyChallenge();
    EXPECT_EQ(ui->challengeLifesText->text, "0");
    menu->canPress = true;
    menu->DailyChallenge();
    EXPECT_TRUE(ui->noAttemptsWindow->activeSelf());
    EXPECT_FALSE(ui->adAttemptsButton->activeSelf()) << "no video to watch";
    EXPECT_TRUE(menu->canPress);
}

TEST_F(MainMenuTest, AWatchedVideoGivesAnotherAttempt) {
    EncryptedPrefs::SetInt(MainMenu::AttemptsKey(), 0);
    auto* ads = tw.Make("Ads")->AddComponent<AdsSingleton>();
    tw.Seconds(1);
    AdsFake::Installed()->SetFill(AdKind::Rewarded, true);
    ui->ShowNoAttemptsWindow(true);
    EXPECT_TRUE(ui->adAttemptsButton->activeSelf());
    ui->WatchAdToGetAttempt();
    EXPECT_FALSE(ui->noAttemptsWindow->activeSelf());
    EXPECT_TRUE(ads->forAttempt);
    AdsFake::Installed()->Finish(AdOutcome::Finish);
    EXPECT_EQ(ui->challengeLifesText->text, "1");
    EXPECT_EQ(MainMenu::GetTodayAttempts(), 1);
}

TEST_F(MainMenuTest, TheBankAndLevelLinesFollowTheStore) {
    tw.Make("Stats")->AddComponent<GameStats>();
    Money::WriteTotal("xp", 160);
    EncryptedPrefs::SetString("newHighscore", "2500");
    ui->LoadLangValue();
    EXPECT_NE(ui->highScoreText->text.find(MoneyFormatter::GetMoneyStringFromString("2500")), std::string::npos);
    EXPECT_EQ(ui->levelText->text, ": 2");
    EXPECT_FLOAT_EQ(ui->xpBar->fillAmount, 60.0f / 125);
}

}  // namespace
