/*
 * Drives the main menu without a screen: the logic in MainMenu and the widgets in MenuUI are
 * linked to each other, then buttons are pressed by calling their methods. Results are read back
 * from two places, the stored prefs and the texts, images or animator triggers. The first fixture
 * covers daily attempts, ads and the bank; the second adds a dictionary, sound and a fake
 * application for settings and feedback windows. Much of the menu depends on canPress, which is
 * false while a game runs.
 */
#include "menu/MainMenu.h"

#include <gtest/gtest.h>

#include "menu/Localisation.h"
#include "menu/MenuUI.h"
#include "platform/ads/AdsFake.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Particles.h"
#include "platform/engine/UI.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "progress/GameStats.h"
#include "quiz/MoneyFormatter.h"
#include "quiz/SoundControl.h"
#include "services/AdsSingleton.h"
#include "support/TestWorld.h"

namespace {

// Builds the smallest menu that can count attempts and show bank, level and xp. It runs no frame,
// so a test can seed stored values first, and it has no Localisation, GameStats or AdsSingleton
// unless the test adds them.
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
    // The ad networks are set through static calls and would outlive the test, so the fake is
    // taken out again.
    void TearDown() override { AdNetworks::Install(nullptr, nullptr); }

    // Half an hour before 07:00 UTC, when the game's day changes, so the game still counts this
    // moment as 12/22.
    TestWorld tw{1, "2026-12-23T06:30:00Z"};
    MainMenu* menu = nullptr;
    MenuUI* ui = nullptr;
};

TEST_F(MainMenuTest, TheDayRollsOverAtSevenUtc) {
    EXPECT_EQ(MainMenu::GetDayString(), "12/22/2026");
    // The two classes must name the same day, also in the hours when the calendar date is already
    // one ahead.
    EXPECT_EQ(AdsSingleton::GetDayString(), MainMenu::GetDayString());
    tw->clock.SetUtcNow(*ParseIsoUtc("2026-12-23T07:00:00Z"));
    // The day is part of the key, so a new day starts on an entry not yet written and nothing has
    // to be reset.
    EXPECT_EQ(MainMenu::AttemptsKey(), "12/23/2026attempts");
}

// With nothing stored the day starts at two. The presses give 2, 1, then still 1 because a game is
// running, then 0, and the last one opens the window. Setting canPress back to true stands in for
// the end of a game.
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
    // This fixture has no ad component and no filled video, so the offer is hidden while the
    // window itself still opens.
    EXPECT_FALSE(ui->adAttemptsButton->activeSelf()) << "no video to watch";
    // A refused start must not lock the menu, as no game is running that could unlock it later.
    EXPECT_TRUE(menu->canPress);
}

TEST_F(MainMenuTest, AWatchedVideoGivesAnotherAttempt) {
    // A stored zero means the attempts are used up, unlike a missing key, which counts as two.
    EncryptedPrefs::SetInt(MainMenu::AttemptsKey(), 0);
    auto* ads = tw.Make("Ads")->AddComponent<AdsSingleton>();
    tw.Seconds(1);
    AdsFake::Installed()->SetFill(AdKind::Rewarded, true);
    ui->ShowNoAttemptsWindow(true);
    EXPECT_TRUE(ui->adAttemptsButton->activeSelf());
    ui->WatchAdToGetAttempt();
    EXPECT_FALSE(ui->noAttemptsWindow->activeSelf());
    // The flag marks the running video as one that pays with an attempt. The count goes from 0 to
    // 1 when the video is reported as finished, after the window has already closed.
    EXPECT_TRUE(ads->forAttempt);
    AdsFake::Installed()->Finish(AdOutcome::Finish);
    EXPECT_EQ(ui->challengeLifesText->text, "1");
    EXPECT_EQ(MainMenu::GetTodayAttempts(), 1);
}

TEST_F(MainMenuTest, TheBankAndLevelLinesFollowTheStore) {
    tw.Make("Stats")->AddComponent<GameStats>();
    // The first level takes 100 xp, so 160 leaves 60 of the 125 that the second one needs: level 2
    // with the bar at 0.48.
    Money::WriteTotal("xp", 160);
    EncryptedPrefs::SetString("newHighscore", "2500");
    ui->LoadLangValue();
    EXPECT_NE(ui->highScoreText->text.find(MoneyFormatter::GetMoneyStringFromString("2500")), std::string::npos);
    // No Localisation exists in this fixture, so nothing stands before the colon.
    EXPECT_EQ(ui->levelText->text, ": 2");
    EXPECT_FLOAT_EQ(ui->xpBar->fillAmount, 60.0f / 125);
}

// ---- settings, language list, feedback windows -----------------------------------------

class MenuSettingsTest : public MainMenuTest {
protected:
    // The language is stored before the Localisation is made, and all widgets are assigned before
    // the one frame at the end, because that frame writes the defaults and fills the texts. A
    // widget added to MenuUI that Start touches belongs above that frame.
    void SetUp() override {
        MainMenuTest::SetUp();
        app = &ApplicationFake::Install();
        PlayerPrefs::SetString("language", "EN");
        loc = tw.Make("Localisation")->AddComponent<Localisation>();
        ui->soundStateText = tw.Make("SoundState")->AddComponent<Text>();
        ui->insuranceText = tw.Make("Insurance")->AddComponent<Text>();
        ui->timeModeText = tw.Make("TimeMode")->AddComponent<Text>();
        ui->progressAnimationText = tw.Make("Progress")->AddComponent<Text>();
        ui->animationVariantText = tw.Make("Animation")->AddComponent<Text>();
        ui->quitButton = tw.Make("Quit");
        ui->langAnimator = tw.Make("Languages")->AddComponent<Animator>();
        ui->badLocaleWindowAnimator = tw.Make("BadLocale")->AddComponent<Animator>();
        ui->wasField = tw.Make("Was")->AddComponent<InputField>();
        ui->shouldBeField = tw.Make("ShouldBe")->AddComponent<InputField>();
        ui->suggestQuestWindowAnimator = tw.Make("Suggest")->AddComponent<Animator>();
        // Addresses of the members, so that the loop fills the fields of MenuUI itself and not
        // copies of them.
        InputField** fields[] = {&ui->questField, &ui->rightAnswerField, &ui->wrongAnswer1Field, &ui->wrongAnswer2Field,
                                 &ui->wrongAnswer3Field};
        for (auto** f : fields) *f = tw.Make("Field")->AddComponent<InputField>();
        sound = tw.Make("Sound")->AddComponent<SoundControl>();
        menu->soundScript = sound;
        menu->audioListen = tw.Make("Listener")->AddComponent<AudioListener>();
        tw.Frames(1);  // Start: the dictionary and the stored defaults
    }
    void TearDown() override {
        // Undone in reverse order: the application host of this fixture first, then the ads of the
        // base one, whose TearDown would not run without the explicit call.
        Application::SetHost(nullptr);
        MainMenuTest::TearDown();
    }
    // Expected texts are looked up in the loaded dictionary, so rewording an entry does not break
    // a test.
    std::string Dict(const std::string& key) const { return loc->GetLocalisedValue(key); }

    ApplicationFake* app = nullptr;
    Localisation* loc = nullptr;
    SoundControl* sound = nullptr;
};

TEST_F(MenuSettingsTest, AFreshInstallStoresTheDefaultsAndShowsThem) {
    EXPECT_EQ(PlayerPrefs::GetString("sound"), "on");
    EXPECT_EQ(PlayerPrefs::GetString("timeMode"), "unlimited");
    // The fallback of -1 tells a stored zero from a missing entry.
    EXPECT_EQ(PlayerPrefs::GetInt("insurance", -1), 0);
    // This default is not written: a missing entry counts as on, which the text further down
    // confirms.
    EXPECT_FALSE(PlayerPrefs::HasKey("progressAnimation"));
    EXPECT_FALSE(ui->quitButton->activeSelf()) << "only Android has an exit button";
    // Without this guard, lookups that came back empty would match empty labels and the
    // comparisons below would prove nothing.
    ASSERT_FALSE(Dict("soundOn").empty());
    EXPECT_EQ(ui->soundStateText->text, Dict("soundOn"));
    EXPECT_EQ(ui->insuranceText->text, Dict("insuranceOff"));
    EXPECT_EQ(ui->timeModeText->text, Dict("timeModeUnlimited"));
    EXPECT_EQ(ui->progressAnimationText->text, Dict("progressAnimationOn"));
    EXPECT_EQ(ui->animationVariantText->text, Dict("animationWord") + ": " + Dict("noneAnimation"));
    EXPECT_EQ(ui->challengeLifesText->text, "2");
}

TEST_F(MenuSettingsTest, EverySwitchCyclesThroughItsValuesAndTexts) {
    // The outcome of one press: the stored value, written as text even for integers, and the
    // dictionary key of the label that goes with it.
    struct Step {
        std::string stored;
        std::string textKey;
    };
    // One switch with its starting value and the presses that follow. The integer flag decides
    // which prefs type is written and read, so it has to match the type the menu uses for that
    // key.
    struct Case {
        const char* key;
        bool integer;
        std::string start;  // "": the key is absent
        std::function<void()> flip;
        Text* text;
        std::vector<Step> steps;
    };
    auto str = [](const char* k) { return PlayerPrefs::GetString(k); };
    // Three rows start from a value the switch does not know, and it falls into its cycle: sound
    // goes from "x" to off, insurance from 7 to 0, animation from "rain" to snow. For
    // progressAnimation the missing entry counts as on, so the first press stores 0.
    std::vector<Case> cases = {
        {"sound",
         false,
         "x",
         [&] { menu->SwitchSound(); },
         ui->soundStateText,
         {{"off", "soundOff"}, {"on", "soundOn"}, {"off", "soundOff"}}},
        {"insurance",
         true,
         "7",
         [&] { menu->SwitchInsurance(); },
         ui->insuranceText,
         {{"0", "insuranceOff"}, {"1", "insuranceOn"}, {"0", "insuranceOff"}}},
        {"timeMode",
         false,
         "unlimited",
         [&] { menu->SwitchTimeMode(); },
         ui->timeModeText,
         {{"limited", "timeModeLimited"}, {"unlimited", "timeModeUnlimited"}}},
        {"progressAnimation",
         true,
         "",
         [&] { menu->SwitchProgressAnimation(); },
         ui->progressAnimationText,
         {{"0", "progressAnimationOff"}, {"1", "progressAnimationOn"}}},
        {"animation",
         false,
         "rain",
         [&] { ui->SwitchAnimationVariant(); },
         ui->animationVariantText,
         {{"snow", "snowAnimation"},
          {"confetti", "confettiAnimation"},
          {"none", "noneAnimation"},
          {"snow", "snowAnimation"}}},
    };
    for (auto& c : cases) {
        // The row without a starting value needs its key untouched, so neither SetUp nor an
        // earlier row may write it.
        if (c.start.empty()) ASSERT_FALSE(PlayerPrefs::HasKey(c.key));
        else if (c.integer) PlayerPrefs::SetInt(c.key, std::stoi(c.start));
        else PlayerPrefs::SetString(c.key, c.start);
        for (auto& step : c.steps) {
            c.flip();
            EXPECT_EQ(c.integer ? std::to_string(PlayerPrefs::GetInt(c.key)) : str(c.key), step.stored) << c.key;
            std::string expected = Dict(step.textKey);
            // The animation label puts a word and a colon before the variant; the other labels
            // show the entry alone.
            if (std::string(c.key) == "animation") expected = Dict("animationWord") + ": " + expected;
            EXPECT_EQ(c.text->text, expected) << c.key << " -> " << step.stored;
        }
    }
}

TEST_F(MenuSettingsTest, SwitchesWaitWhileAGameRunsButTheBackgroundEffectDoesNot) {
    // Stands for a running game. The four switches of MainMenu must leave the defaults from the
    // first frame as they were.
    menu->canPress = false;
    menu->SwitchSound();
    menu->SwitchInsurance();
    menu->SwitchTimeMode();
    menu->SwitchProgressAnimation();
    // This one does not look at canPress, so the effect moves on from none to snow.
    ui->SwitchAnimationVariant();
    EXPECT_EQ(PlayerPrefs::GetString("sound"), "on");
    EXPECT_EQ(PlayerPrefs::GetInt("insurance"), 0);
    EXPECT_EQ(PlayerPrefs::GetString("timeMode"), "unlimited");
    EXPECT_FALSE(PlayerPrefs::HasKey("progressAnimation"));
    EXPECT_EQ(PlayerPrefs::GetString("animation"), "snow");
    ui->ShowLangMenu();
    // An empty list means that the language window was not told to open.
    EXPECT_TRUE(ui->langAnimator->TakeReceivedTriggers().empty());
}

TEST_F(MenuSettingsTest, SoundOffSilencesThePlayerAndTheListener) {
    // Sound is stored as on after the first frame, so this press turns it off and the next one
    // turns it on again.
    menu->SwitchSound();
    EXPECT_FALSE(sound->soundOn);
    EXPECT_FALSE(menu->audioListen->enabled());
    // A static query over the listeners, so it also shows that no other enabled listener is left
    // in the scene.
    EXPECT_FALSE(AudioListener::heard());
    menu->SwitchSound();
    EXPECT_TRUE(sound->soundOn);
    EXPECT_TRUE(menu->audioListen->enabled());
}

TEST_F(MenuSettingsTest, TheCurrencyIconFollowsTheEdition) {
    auto particles = tw.Make("MoneyParticles")->AddComponent<ParticleSystem>();
    ui->moneyParticles = particles;
    ui->moneyIcon = tw.Make("MoneyIcon")->AddComponent<Image>();
    ui->langFlag = tw.Make("Flag")->AddComponent<Image>();
    auto sprite = [](const char* n) {
        auto s = std::make_shared<Sprite>();
        s->name = n;
        return s;
    };
    auto material = [](const char* n) {
        auto m = std::make_shared<Material>();
        m->name = n;
        return m;
    };
    ui->euroSprite = sprite("euro"), ui->dollarSprite = sprite("dollar"), ui->rublesSprite = sprite("rubles");
    ui->liraSprite = sprite("lira"), ui->poundSprite = sprite("pound");
    ui->euroMat = material("euro"), ui->dollarMat = material("dollar"), ui->rublesMat = material("rubles");
    ui->liraMat = material("lira"), ui->poundMat = material("pound");
    // Icon and particle material of a currency share a name, so one expected word checks both. DE
    // stands last on purpose: the font check after the loop needs an edition that does not use
    // bold.
    for (auto [lang, currency] :
         {std::pair{"EN", "euro"}, {"GB", "dollar"}, {"RU", "rubles"}, {"TR", "lira"}, {"DE", "euro"}}) {
        // Only the code is changed, and the dictionary stays as loaded; icon, flag and font depend
        // on the code alone.
        loc->curLang = lang;
        ui->LoadLangValue();
        EXPECT_EQ(ui->moneyIcon->sprite->name, currency) << lang;
        EXPECT_EQ(particles->material->name, currency) << lang;
        ASSERT_TRUE(ui->langFlag->sprite) << lang;
        EXPECT_NE(ui->langFlag->sprite->file.find(std::string("FlagIcons/") + lang), std::string::npos);
    }
    EXPECT_EQ(ui->insuranceText->fontStyle, FontStyle::Normal) << "the last edition, DE";
    loc->curLang = "RU";
    ui->LoadLangValue();
    EXPECT_EQ(ui->insuranceText->fontStyle, FontStyle::Bold);
    EXPECT_EQ(ui->insuranceText->font, loc->lato);
    EXPECT_NE(ui->soundStateText->fontStyle, FontStyle::Bold) << "keeps the scene's font";
}

TEST_F(MenuSettingsTest, TheLanguageListOpensAnotherEditionsStorePage) {
    // EN is the edition already running, and the next two are not known codes, so none of them may
    // reach the application. The check has to be exact, or "../DE" would pass as DE.
    menu->ChangeLanguage("EN");
    menu->ChangeLanguage("XX");
    menu->ChangeLanguage("../DE");
    EXPECT_TRUE(app->Opened().empty());
    menu->ChangeLanguage("DE");
    // The code is lower-cased to form the last part of the package id, so DE gives ".de".
    EXPECT_EQ(app->Opened(), std::vector<std::string>{"market://details?id=com.tellami.vantaro.de"});
    // Each of the four choices closes the list, whether or not it led anywhere.
    EXPECT_EQ(ui->langAnimator->TakeReceivedTriggers(), std::vector<std::string>(4, "Hide"));
    // Choosing an edition does not switch the language of the running one.
    EXPECT_EQ(loc->curLang, "EN");
}

TEST_F(MenuSettingsTest, OnTheDesktopTheLanguageListPlaysTheOtherEditionInsteadOfItsStorePage) {
    // With this set the application can start other editions itself, so TR is handed to it and no
    // store page is opened.
    app->editionsInBuild = true;
    menu->ChangeLanguage("EN");
    menu->ChangeLanguage("XX");
    menu->ChangeLanguage("TR");
    EXPECT_EQ(app->editionsPlayed(), std::vector<std::string>{"TR"});
    EXPECT_TRUE(app->Opened().empty());
    EXPECT_EQ(ui->langAnimator->TakeReceivedTriggers(), std::vector<std::string>(3, "Hide"));
}

TEST_F(MenuSettingsTest, TheFeedbackWindowsCloseOnlyWhenEveryFieldIsFilled) {
    ui->ShowBadLocaleAlert(true);
    ui->wasField->SetText("Banc");
    // One of the two fields is still empty, so the window must stay open.
    menu->SendBadLocale();
    // Taking the triggers also empties the list, so the next check sees Hide without the earlier
    // Show.
    EXPECT_EQ(ui->badLocaleWindowAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"});
    ui->shouldBeField->SetText("Bank");
    menu->SendBadLocale();
    EXPECT_EQ(ui->badLocaleWindowAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Hide"});
    ui->ShowBadLocaleAlert(true);
    EXPECT_EQ(ui->wasField->text, "") << "opened empty";

    ui->ShowSuggestQuestion(true);
    // Four of the five fields are filled, which must not be enough to submit.
    for (auto* f : {ui->questField, ui->rightAnswerField, ui->wrongAnswer1Field, ui->wrongAnswer2Field})
        f->SetText("x");
    menu->SubmitNewQuestion();
    EXPECT_EQ(ui->suggestQuestWindowAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"});
    ui->wrongAnswer3Field->SetText("y");
    menu->SubmitNewQuestion();
    EXPECT_EQ(ui->suggestQuestWindowAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Hide"});
}

// Whatever the method's name suggests, each call adds 1000000000 to the stored total: an absent
// bank becomes 1000000000, and 5 becomes 1000000005. The bank line on screen is refreshed by the
// same call.
TEST_F(MenuSettingsTest, TheTestersBillionGoesIntoTheBank) {
    menu->TakeTenMills();
    EXPECT_EQ(Money::ReadTotal("newHighscore", "0"), 1000000000);
    EncryptedPrefs::SetString("newHighscore", "5");
    menu->TakeTenMills();
    EXPECT_EQ(Money::ReadTotal("newHighscore", "0"), 1000000005);
    EXPECT_NE(ui->highScoreText->text.find(MoneyFormatter::GetMoneyStringFromString("1000000005")), std::string::npos);
}

}  // namespace
