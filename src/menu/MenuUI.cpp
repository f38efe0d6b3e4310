#include "menu/MenuUI.h"

#include "menu/Localisation.h"
#include "menu/MainMenu.h"
#include "online/LeaderboardsGP.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "progress/GameStats.h"
#include "quiz/MoneyFormatter.h"
#include "services/AdsSingleton.h"

namespace {
std::string Dictionary(const std::string& key) {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key) : std::string();
}

void SetText(Text* t, const std::string& s) {
    if (t) t->text = s;
}

void ShowOrHide(Animator* a, bool show) {
    if (a) a->SetTrigger(show ? "Show" : "Hide");
}
}  // namespace

VANTARO_COMPONENT(MenuUI) {
    t.Field("menuScript", &MenuUI::menuScript);
    t.Field("highScoreText", &MenuUI::highScoreText);
    t.Field("levelText", &MenuUI::levelText);
    t.Field("levelImage", &MenuUI::levelImage);
    t.Field("xpBar", &MenuUI::xpBar);
    t.Field("langAnimator", &MenuUI::langAnimator);
    t.Field("challengeLifesText", &MenuUI::challengeLifesText);
    t.Field("noAttemptsWindow", &MenuUI::noAttemptsWindow);
    t.Field("adAttemptsButton", &MenuUI::adAttemptsButton);
    t.Field("noAttemptsText", &MenuUI::noAttemptsText);
    t.Field("closeText", &MenuUI::closeText);
    t.Field("MenuDebugText", &MenuUI::MenuDebugText);
    t.Field("settingsWindowAnimator", &MenuUI::settingsWindowAnimator);
    t.Field("gameModsWindowAnimator", &MenuUI::gameModsWindowAnimator);
    t.Op("SetChallengeLifesText", &MenuUI::SetChallengeLifesText);
    t.Op("ShowNoAttemptsWindow", &MenuUI::ShowNoAttemptsWindow);
    t.Op("WatchAdToGetAttempt", &MenuUI::WatchAdToGetAttempt);
    t.Op("ShowSettingsWindow", &MenuUI::ShowSettingsWindow);
    t.Op("ShowGameModsWindow", &MenuUI::ShowGameModsWindow);
    t.Op("ShowHighscore", &MenuUI::ShowHighscore);
    t.Op("ShowLevel", &MenuUI::ShowLevel);
    t.Op("LoadLangValue", &MenuUI::LoadLangValue);
    t.Op("StartMP", &MenuUI::StartMP);
}

void MenuUI::SetChallengeLifesText(int lifesNumber) { SetText(challengeLifesText, std::to_string(lifesNumber)); }

void MenuUI::ShowNoAttemptsWindow(bool show) {
    if (adAttemptsButton)
        adAttemptsButton->SetActive(AdsSingleton::_instance && AdsSingleton::_instance->CanShowRewardedAd());
    SetText(noAttemptsText, Dictionary("noAttemptsLeft"));
    SetText(closeText, Dictionary("closeLabel"));
    if (noAttemptsWindow) noAttemptsWindow->SetActive(show);
}

void MenuUI::WatchAdToGetAttempt() {
    ShowNoAttemptsWindow(false);
    if (AdsSingleton::_instance) AdsSingleton::_instance->ShowRewardedAdForAttempt();
}

void MenuUI::ShowSettingsWindow(bool show) { ShowOrHide(settingsWindowAnimator, show); }

void MenuUI::ShowGameModsWindow(bool show) { ShowOrHide(gameModsWindowAnimator, show); }

void MenuUI::ShowHighscore() {
    SetText(highScoreText, Dictionary("bank") + " " +
                               MoneyFormatter::GetMoneyStringFromString(EncryptedPrefs::GetString("newHighscore", "0")));
}

void MenuUI::ShowLevel() {
    if (!GameStats::_instance) return;
    SetText(levelText, Dictionary("level") + ": " + std::to_string(GameStats::_instance->GetCurrentLevel()));
    if (xpBar) xpBar->fillAmount = GameStats::_instance->GetXPPartValue();
}

void MenuUI::LoadLangValue() {
    // The settings texts, flags and currency come with the rest of the menu.
    ShowHighscore();
    ShowLevel();
}

void MenuUI::StartMP() {
    if (LeaderboardsGP::_instance) LeaderboardsGP::_instance->CreateQuickGame();
}
