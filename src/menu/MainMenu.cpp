#include "menu/MainMenu.h"

#include "menu/MenuUI.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/prefs/DateTexts.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "quiz/GameLogic.h"
#include "quiz/GameUI.h"
#include "quiz/SoundControl.h"

VANTARO_COMPONENT(MainMenu) {
    t.Field("gameLogic", &MainMenu::gameLogic);
    t.Field("gameUIScript", &MainMenu::gameUIScript);
    t.Field("uiScript", &MainMenu::uiScript);
    t.Field("soundScript", &MainMenu::soundScript);
    t.Field("canPress", &MainMenu::canPress);
    t.Field("audioListen", &MainMenu::audioListen);
    t.Op("ChooseGameMode", &MainMenu::ChooseGameMode);
    t.Op("NewGame", &MainMenu::NewGame);
    t.Op("DailyChallenge", &MainMenu::DailyChallenge);
    t.StaticOp("GetDayString", &MainMenu::GetDayString);
}

void MainMenu::Awake() {
    // Start-up has opened the encrypted store with this installation's pair; this confirms it.
    EncryptedPrefs::Init();
}

void MainMenu::Start() {
    if (uiScript) uiScript->SetChallengeLifesText(GetTodayAttempts());
}

std::string MainMenu::GetDayString() { return DateTexts::DayString(Time::UtcNow()); }

std::string MainMenu::AttemptsKey() { return GetDayString() + "attempts"; }

int MainMenu::GetTodayAttempts() { return EncryptedPrefs::GetInt(AttemptsKey(), 2); }

void MainMenu::ChooseGameMode(const std::string& gameMode) {
    if (gameLogic) gameLogic->SetGameMode(gameMode);
    NewGame();
    if (uiScript) uiScript->ShowGameModsWindow(false);
}

void MainMenu::NewGame() {
    if (!canPress) return;
    canPress = false;
    if (gameUIScript) gameUIScript->ShowGame(false);
    if (gameLogic) gameLogic->NewGame(false);
}

void MainMenu::DailyChallenge() {
    if (!canPress) return;
    int attempts = GetTodayAttempts();
    if (attempts <= 0) {
        if (uiScript) uiScript->ShowNoAttemptsWindow(true);
        return;
    }
    EncryptedPrefs::SetInt(AttemptsKey(), attempts - 1);
    EncryptedPrefs::Save();
    if (uiScript) uiScript->SetChallengeLifesText(attempts - 1);
    if (gameLogic) gameLogic->SetGameMode("daily");
    NewGame();
}
