/*
 * Shows the menu's state: setting labels, bank, level, edition flag, currency pictures and the
 * pop-up windows. The Load and Show methods for labels keep no copy of what they display; they
 * read the stores or GameStats each time, so a caller changes the value first and then calls them.
 * LoadLangValue redraws these labels together whenever LangChange is raised, and Start repeats
 * part of that work after storing the defaults. Most windows open and close through "Show" and
 * "Hide" animator triggers, and widgets that are not bound are skipped.
 */
#include "menu/MenuUI.h"

#include "menu/Localisation.h"
#include "menu/MainMenu.h"
#include "online/LeaderboardsGP.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Particles.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Settings.h"
#include "platform/engine/UI.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "progress/GameStats.h"
#include "quiz/MoneyFormatter.h"
#include "quiz/SoundControl.h"
#include "services/AdsSingleton.h"

namespace {
std::string Dictionary(const std::string& key) {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key) : std::string();
}

// "Level: 3" with the edition's colon ("Niveau : 3" in French).
std::string Label(const std::string& key, const std::string& value) {
    // Without a Localisation there is no key text either, so only the default separator and the
    // value are left: ": 3" for a level of 3.
    return Localisation::_instance ? Localisation::_instance->LabelText(key, value) : ": " + value;
}

void SetText(Text* t, const std::string& s) {
    if (t) t->text = s;
}

void ShowOrHide(Animator* a, bool show) {
    // Closing sends a trigger as well, so the window's animator must know both names.
    if (a) a->SetTrigger(show ? "Show" : "Hide");
}

void Clear(InputField* field) {
    if (field) field->SetText("");
}

// The state texts of the settings window follow the edition's font rule.
void SetStateText(Text* t, const std::string& key) {
    // The widget is tested here because ApplyEditionFont takes a reference and cannot be given
    // null.
    if (!t) return;
    t->text = Dictionary(key);
    if (Localisation::_instance) Localisation::_instance->ApplyEditionFont(*t);
}
}  // namespace

VANTARO_COMPONENT(MenuUI) {
    t.Field("menuScript", &MenuUI::menuScript);
    t.Field("highScoreText", &MenuUI::highScoreText);
    t.Field("levelText", &MenuUI::levelText);
    t.Field("levelImage", &MenuUI::levelImage);
    t.Field("xpBar", &MenuUI::xpBar);
    t.Field("langAnimator", &MenuUI::langAnimator);
    t.Field("langFlag", &MenuUI::langFlag);
    t.Field("langFlagSmall", &MenuUI::langFlagSmall);
    t.Field("audioListener", &MenuUI::audioListener);
    t.Field("moneyIcon", &MenuUI::moneyIcon);
    t.Field("dollarSprite", &MenuUI::dollarSprite);
    t.Field("rublesSprite", &MenuUI::rublesSprite);
    t.Field("euroSprite", &MenuUI::euroSprite);
    t.Field("poundSprite", &MenuUI::poundSprite);
    t.Field("liraSprite", &MenuUI::liraSprite);
    t.Field("moneyParticles", &MenuUI::moneyParticles);
    t.Field("dollarMat", &MenuUI::dollarMat);
    t.Field("rublesMat", &MenuUI::rublesMat);
    t.Field("euroMat", &MenuUI::euroMat);
    t.Field("poundMat", &MenuUI::poundMat);
    t.Field("liraMat", &MenuUI::liraMat);
    t.Field("quitButton", &MenuUI::quitButton);
    t.Field("soundOff", &MenuUI::soundOff);
    t.Field("soundStateText", &MenuUI::soundStateText);
    t.Field("timeModeText", &MenuUI::timeModeText);
    t.Field("insuranceText", &MenuUI::insuranceText);
    t.Field("progressAnimationText", &MenuUI::progressAnimationText);
    t.Field("badLocaleWindowAnimator", &MenuUI::badLocaleWindowAnimator);
    t.Field("wasField", &MenuUI::wasField);
    t.Field("shouldBeField", &MenuUI::shouldBeField);
    t.Field("challengeLifesText", &MenuUI::challengeLifesText);
    t.Field("noAttemptsWindow", &MenuUI::noAttemptsWindow);
    t.Field("adAttemptsButton", &MenuUI::adAttemptsButton);
    t.Field("noAttemptsText", &MenuUI::noAttemptsText);
    t.Field("closeText", &MenuUI::closeText);
    t.Field("watchVideoText", &MenuUI::watchVideoText);
    t.Field("soundScript", &MenuUI::soundScript);
    t.Field("MenuDebugText", &MenuUI::MenuDebugText);
    t.Field("suggestQuestWindowAnimator", &MenuUI::suggestQuestWindowAnimator);
    t.Field("questField", &MenuUI::questField);
    t.Field("rightAnswerField", &MenuUI::rightAnswerField);
    t.Field("wrongAnswer1Field", &MenuUI::wrongAnswer1Field);
    t.Field("wrongAnswer2Field", &MenuUI::wrongAnswer2Field);
    t.Field("wrongAnswer3Field", &MenuUI::wrongAnswer3Field);
    t.Field("settingsWindowAnimator", &MenuUI::settingsWindowAnimator);
    t.Field("gameModsWindowAnimator", &MenuUI::gameModsWindowAnimator);
    t.Field("animationVariantText", &MenuUI::animationVariantText);
    t.Op("SetChallengeLifesText", &MenuUI::SetChallengeLifesText);
    t.Op("ShowNoAttemptsWindow", &MenuUI::ShowNoAttemptsWindow);
    t.Op("WatchAdToGetAttempt", &MenuUI::WatchAdToGetAttempt);
    t.Op("ShowLangMenu", &MenuUI::ShowLangMenu);
    t.Op("HideLangMenu", &MenuUI::HideLangMenu);
    t.Op("ShowBadLocaleAlert", &MenuUI::ShowBadLocaleAlert);
    t.Op("ShowSuggestQuestion", &MenuUI::ShowSuggestQuestion);
    t.Op("ShowSettingsWindow", &MenuUI::ShowSettingsWindow);
    t.Op("ShowGameModsWindow", &MenuUI::ShowGameModsWindow);
    t.Op("SwitchAnimationVariant", &MenuUI::SwitchAnimationVariant);
    t.Op("LoadSound", &MenuUI::LoadSound);
    t.Op("LoadInsurance", &MenuUI::LoadInsurance);
    t.Op("LoadTimeMode", &MenuUI::LoadTimeMode);
    t.Op("LoadProgressAnimation", &MenuUI::LoadProgressAnimation);
    t.Op("SetAnimationVariantText", &MenuUI::SetAnimationVariantText);
    t.Op("ShowHighscore", &MenuUI::ShowHighscore);
    t.Op("ShowLevel", &MenuUI::ShowLevel);
    t.Op("LoadLangValue", &MenuUI::LoadLangValue);
    t.Op("StartMP", &MenuUI::StartMP);
    t.Op("ExitGame", &MenuUI::ExitGame);
}

void MenuUI::Start() {
    if (quitButton) quitButton->SetActive(Application::platform() == "Android");
    // The multiplayer trace is for the developer; a player never sees it.
    if (MenuDebugText && MenuDebugText->gameObject)
        MenuDebugText->gameObject->SetActive(Settings::Current().GetJson("debug") == true);
    // Defaults are stored only for keys that do not exist yet, so a player's earlier choice
    // survives each start. Sound has to be stored before LoadSound, and the time mode and
    // insurance before their labels are loaded again below.
    if (!PlayerPrefs::HasKey("sound")) PlayerPrefs::SetString("sound", "on");
    LoadSound();
    SetAnimationVariantText();
    if (!PlayerPrefs::HasKey("timeMode")) PlayerPrefs::SetString("timeMode", "unlimited");
    if (!PlayerPrefs::HasKey("insurance")) PlayerPrefs::SetInt("insurance", 0);
    PlayerPrefs::Save();
    // The dictionary may have filled these before the defaults above were stored.
    LoadTimeMode();
    LoadInsurance();
}

void MenuUI::OnEnable() {
    // Tokens start at 1, so 0 stands for not subscribed. The check keeps a repeated call from
    // adding a second listener, which would redraw the menu twice per raise and lose the first
    // token.
    if (!langChangeToken_) langChangeToken_ = Localisation::LangChange.Add([this] { LoadLangValue(); });
}

void MenuUI::OnDisable() {
    // The listener holds this object's pointer, so it is removed while the object is disabled;
    // resetting the token lets the next OnEnable subscribe again.
    if (langChangeToken_) Localisation::LangChange.Remove(langChangeToken_);
    langChangeToken_ = 0;
}

void MenuUI::SetChallengeLifesText(int lifesNumber) { SetText(challengeLifesText, std::to_string(lifesNumber)); }

// The texts are fetched from the dictionary on each call rather than in LoadLangValue, so the
// window picks up the current language when it opens.
void MenuUI::ShowNoAttemptsWindow(bool show) {
    if (adAttemptsButton)
        adAttemptsButton->SetActive(AdsSingleton::_instance && AdsSingleton::_instance->CanShowRewardedAd());
    SetText(noAttemptsText, Dictionary("noAttemptsLeft"));
    SetText(closeText, Dictionary("closeLabel"));
    SetText(watchVideoText, Dictionary("watchVideoLabel"));
    if (noAttemptsWindow) noAttemptsWindow->SetActive(show);
}

void MenuUI::WatchAdToGetAttempt() {
    // The window closes before the ad is requested. No attempt is added here: this method only
    // asks for the ad, and the stored count stays as it is.
    ShowNoAttemptsWindow(false);
    if (AdsSingleton::_instance) AdsSingleton::_instance->ShowRewardedAdForAttempt();
}

void MenuUI::ShowLangMenu() {
    // Opening needs an idle menu, but HideLangMenu has no such check, so a list that is already
    // open can be closed at any time.
    if (langAnimator && menuScript && menuScript->canPress) langAnimator->SetTrigger("Show");
}

void MenuUI::HideLangMenu() {
    if (langAnimator) langAnimator->SetTrigger("Hide");
}

void MenuUI::ShowBadLocaleAlert(bool show) {
    // Fields are cleared on opening, not on closing, so each report starts blank and the typed
    // text stays readable until the window is opened again.
    if (show) {
        Clear(wasField);
        Clear(shouldBeField);
    }
    ShowOrHide(badLocaleWindowAnimator, show);
}

void MenuUI::ShowSuggestQuestion(bool show) {
    if (show)
        for (auto* f : {questField, rightAnswerField, wrongAnswer1Field, wrongAnswer2Field, wrongAnswer3Field})
            Clear(f);
    ShowOrHide(suggestQuestWindowAnimator, show);
}

void MenuUI::ShowSettingsWindow(bool show) { ShowOrHide(settingsWindowAnimator, show); }

void MenuUI::ShowGameModsWindow(bool show) { ShowOrHide(gameModsWindowAnimator, show); }

void MenuUI::SwitchAnimationVariant() {
    std::string current = PlayerPrefs::GetString("animation", "none");
    // The cycle is none, snow, confetti and back to none. An unknown value moves to "snow", just
    // as "none" does, which fits the label, since SetAnimationVariantText shows such a value as
    // none.
    PlayerPrefs::SetString("animation", current == "snow" ? "confetti" : current == "confetti" ? "none" : "snow");
    PlayerPrefs::Save();
    SetAnimationVariantText();
}

void MenuUI::LoadSound() {
    // Only an exact "off" shows as off, the same test MainMenu::SwitchSound uses to pick the next
    // state.
    SetText(soundStateText, Dictionary(PlayerPrefs::GetString("sound") == "off" ? "soundOff" : "soundOn"));
}

void MenuUI::LoadInsurance() {
    // Any number but 0 counts as on, and SwitchInsurance turns any such number back to 0.
    SetStateText(insuranceText, PlayerPrefs::GetInt("insurance") != 0 ? "insuranceOn" : "insuranceOff");
}

void MenuUI::LoadTimeMode() {
    SetStateText(timeModeText,
                 PlayerPrefs::GetString("timeMode") == "unlimited" ? "timeModeUnlimited" : "timeModeLimited");
}

void MenuUI::LoadProgressAnimation() {
    // With nothing stored the default of 1 shows the animation as on; Start stores no default for
    // this key, so the value given here is what a new player sees.
    SetStateText(progressAnimationText,
                 PlayerPrefs::GetInt("progressAnimation", 1) != 0 ? "progressAnimationOn" : "progressAnimationOff");
}

void MenuUI::SetAnimationVariantText() {
    std::string variant = PlayerPrefs::GetString("animation", "none");
    const char* key = variant == "snow"       ? "snowAnimation"
                      : variant == "confetti" ? "confettiAnimation"
                                              : "noneAnimation";
    // Two lookups are joined: the word for the setting is the label, and the translated variant
    // name is its value.
    SetText(animationVariantText, Label("animationWord", Dictionary(key)));
}

void MenuUI::ShowHighscore() {
    // The bank is read as text and formatted from text. The "0" shown before any sum is stored
    // matches the starting sum in MainMenu::TakeTenMills.
    SetText(highScoreText,
            Dictionary("bank") + " " +
                MoneyFormatter::GetMoneyStringFromString(EncryptedPrefs::GetString("newHighscore", "0")));
}

void MenuUI::ShowLevel() {
    // Without GameStats the level text and the bar keep what they showed before, rather than
    // dropping to a false zero.
    if (!GameStats::_instance) return;
    SetText(levelText, Label("level", std::to_string(GameStats::_instance->GetCurrentLevel())));
    if (xpBar) xpBar->fillAmount = GameStats::_instance->GetXPPartValue();
}

void MenuUI::LoadLangValue() {
    std::string lang = Localisation::_instance ? Localisation::_instance->curLang : std::string();
    // curLang is one of the editions, so the flag path stays inside FlagIcons.
    if (Localisation::IsEditionCode(lang)) {
        // The sprite is loaded once and shared by the large and the small flag. For a code that is
        // no edition both keep their present picture.
        auto flag = Resources::Load<Sprite>("FlagIcons/" + lang);
        if (langFlag) langFlag->sprite = flag;
        if (langFlagSmall) langFlagSmall->sprite = flag;
    }
    LoadSound();
    SetAnimationVariantText();
    LoadInsurance();
    LoadProgressAnimation();
    LoadTimeMode();
    ShowHighscore();
    ShowLevel();

    // Pounds are never chosen: the GB edition shows the dollar.
    std::shared_ptr<Material> mat = euroMat;
    std::shared_ptr<Sprite> icon = euroSprite;
    // The comma joins both assignments into one statement under the if, so material and icon
    // change together. Splitting them with a semicolon would need braces, or the else chain would
    // no longer compile.
    if (lang == "RU") mat = rublesMat, icon = rublesSprite;
    else if (lang == "GB") mat = dollarMat, icon = dollarSprite;
    else if (lang == "TR") mat = liraMat, icon = liraSprite;
    // Particles and icon are set from the same choice, so the falling money and the bank's symbol
    // show one currency.
    if (moneyParticles) moneyParticles->material = mat;
    if (moneyIcon) moneyIcon->sprite = icon;
}

void MenuUI::StartMP() {
    // Without a leaderboards object the button does nothing.
    if (LeaderboardsGP::_instance) LeaderboardsGP::_instance->CreateQuickGame();
}

void MenuUI::ExitGame() { Application::Quit(); }
