/*
 * Turns the menu's button presses into game starts, stored settings and feedback. The game starts
 * all pass through NewGame, which clears canPress; the settings switches and the daily challenge
 * test that flag first, so they do nothing once a start has been accepted. A switch stores its new
 * value before asking MenuUI to redraw, because MenuUI reads the value back from the store.
 * Settings live in PlayerPrefs, while the daily attempts and the bank live in EncryptedPrefs.
 */
#include "menu/MainMenu.h"

#include "menu/Localisation.h"
#include "menu/MenuUI.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Input.h"
#include "platform/engine/Registry.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/UI.h"
#include "platform/prefs/DateTexts.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameLogic.h"
#include "quiz/GameUI.h"
#include "quiz/QuestionsHolder.h"
#include "quiz/SoundControl.h"
#include "services/MainAnalytics.h"

namespace {
// An unbound field reads as empty, so the form checks below treat it as not filled in.
std::string FieldText(const InputField* field) { return field ? field->text : std::string(); }
}  // namespace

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
    t.Op("ChangeLanguage", &MainMenu::ChangeLanguage);
    t.Op("SwitchSound", &MainMenu::SwitchSound);
    t.Op("SwitchInsurance", &MainMenu::SwitchInsurance);
    t.Op("SwitchTimeMode", &MainMenu::SwitchTimeMode);
    t.Op("SwitchProgressAnimation", &MainMenu::SwitchProgressAnimation);
    t.Op("SendBadLocale", &MainMenu::SendBadLocale);
    t.Op("SubmitNewQuestion", &MainMenu::SubmitNewQuestion);
    t.Op("TakeTenMills", &MainMenu::TakeTenMills);
    t.Op("OpenTTSScene", &MainMenu::OpenTTSScene);
}

void MainMenu::Awake() {
    Input::SetMultiTouchEnabled(false);
    // Start-up has opened the encrypted store with this installation's pair; this confirms it.
    EncryptedPrefs::Init();
}

void MainMenu::Start() {
    if (uiScript) uiScript->SetChallengeLifesText(GetTodayAttempts());
}

std::string MainMenu::GetDayString() { return DateTexts::DayString(Time::UtcNow()); }

std::string MainMenu::AttemptsKey() { return GetDayString() + "attempts"; }

// The day is part of the key, so a new day finds nothing stored and gets the default of 2; no
// reset has to run at the rollover.
int MainMenu::GetTodayAttempts() { return EncryptedPrefs::GetInt(AttemptsKey(), 2); }

void MainMenu::ChooseGameMode(const std::string& gameMode) {
    // A second mode tapped while the first game starts would change that game's rules under it.
    if (canPress && gameLogic) gameLogic->SetGameMode(gameMode);
    NewGame();
    if (uiScript) uiScript->ShowGameModsWindow(false);
}

void MainMenu::NewGame() {
    if (!canPress) return;
    // Cleared before the bank is checked, so that a second tap during the wait cannot start a
    // second coroutine and with it a second game. Nothing in this class sets the flag back to
    // true.
    canPress = false;
    // The bank loads in the first frames while the buttons are live already. A start asked
    // for sooner is held, not refused: the tap is kept and no game begins on an empty bank.
    auto* bank = QuestionsHolder::_instance;
    if (!bank || bank->IsReady()) BeginGame();
    else StartCoroutine(BeginWhenBankReady());
}

void MainMenu::BeginGame() {
    if (gameUIScript) gameUIScript->ShowGame(false);
    if (gameLogic) gameLogic->NewGame(false);
}

Routine MainMenu::BeginWhenBankReady() {
    // The wait also ends if the holder goes away, matching the test in NewGame, where a missing
    // holder does not delay the start.
    co_await WaitUntil{[] { return !QuestionsHolder::_instance || QuestionsHolder::_instance->IsReady(); }};
    BeginGame();
}

void MainMenu::DailyChallenge() {
    if (!canPress) return;
    int attempts = GetTodayAttempts();
    if (attempts <= 0) {
        if (uiScript) uiScript->ShowNoAttemptsWindow(true);
        return;
    }
    // The attempt is spent and saved before the game starts, so leaving the game early does not
    // give it back. With 2 attempts left, 1 is stored and shown; at 0 the branch above has already
    // returned.
    EncryptedPrefs::SetInt(AttemptsKey(), attempts - 1);
    EncryptedPrefs::Save();
    if (uiScript) uiScript->SetChallengeLifesText(attempts - 1);
    // The mode has to be set before NewGame, which may begin the game at once.
    if (gameLogic) gameLogic->SetGameMode("daily");
    NewGame();
}

void MainMenu::ChangeLanguage(const std::string& lang) {
    // The conditions run left to right: the running edition's own code or an unknown code never
    // reaches PlayEdition, and the store page opens only when PlayEdition returns false. The list
    // closes in each of these cases.
    std::string current = Localisation::_instance ? Localisation::_instance->curLang : std::string();
    // Where every edition is in the build the other one plays at once; a phone gets it from the store.
    if (lang != current && Localisation::IsEditionCode(lang) && !Application::PlayEdition(lang))
        Application::OpenURL(Localisation::StorePage(lang));
    if (uiScript) uiScript->HideLangMenu();
}

void MainMenu::SwitchSound() {
    if (!canPress) return;
    // This is the new state, not the current one: a stored "off" gives true and turns the sound
    // on, any other value turns it off.
    bool on = PlayerPrefs::GetString("sound") == "off";
    PlayerPrefs::SetString("sound", on ? "on" : "off");
    PlayerPrefs::Save();
    if (soundScript) soundScript->SetSound(on);
    if (audioListen) audioListen->setEnabled(on);
    if (uiScript) uiScript->LoadSound();
}

void MainMenu::SwitchInsurance() {
    if (!canPress) return;
    PlayerPrefs::SetInt("insurance", PlayerPrefs::GetInt("insurance") == 0 ? 1 : 0);
    PlayerPrefs::Save();
    if (uiScript) uiScript->LoadInsurance();
}

void MainMenu::SwitchTimeMode() {
    if (!canPress) return;
    // Any value other than "unlimited" counts as limited, as in MenuUI::LoadTimeMode, so the
    // switch and its label agree even on an unexpected value.
    PlayerPrefs::SetString("timeMode", PlayerPrefs::GetString("timeMode") == "unlimited" ? "limited" : "unlimited");
    PlayerPrefs::Save();
    if (uiScript) uiScript->LoadTimeMode();
}

void MainMenu::SwitchProgressAnimation() {
    if (!canPress) return;
    // The default of 1 must match the one in MenuUI::LoadProgressAnimation: with nothing stored
    // the label says on, and the first switch stores 0.
    PlayerPrefs::SetInt("progressAnimation", PlayerPrefs::GetInt("progressAnimation", 1) == 0 ? 1 : 0);
    PlayerPrefs::Save();
    if (uiScript) uiScript->LoadProgressAnimation();
}

void MainMenu::SendBadLocale() {
    if (!uiScript || FieldText(uiScript->wasField).empty() || FieldText(uiScript->shouldBeField).empty()) return;
    uiScript->ShowBadLocaleAlert(false);
}

void MainMenu::SubmitNewQuestion() {
    if (!uiScript) return;
    // The order is that of SuggestQuestion's arguments below: question, right answer, then the
    // three wrong ones.
    const InputField* fields[] = {uiScript->questField, uiScript->rightAnswerField, uiScript->wrongAnswer1Field,
                                  uiScript->wrongAnswer2Field, uiScript->wrongAnswer3Field};
    for (const auto* f : fields)
        if (FieldText(f).empty()) return;
    if (MainAnalytics::_instance)
        MainAnalytics::_instance->SuggestQuestion(FieldText(fields[0]), FieldText(fields[1]), FieldText(fields[2]),
                                                  FieldText(fields[3]), FieldText(fields[4]));
    uiScript->ShowSuggestQuestion(false);
}

void MainMenu::TakeTenMills() {
    // Before any bank was stored the sum starts from 0.
    Money::AddToTotal("newHighscore", 1000000000, "0");
    EncryptedPrefs::Save();
    // ShowHighscore reads "newHighscore" back from the encrypted store, so it must follow the
    // addition.
    if (uiScript) uiScript->ShowHighscore();
}

void MainMenu::OpenTTSScene() { SceneManager::LoadScene("tts_demo_scene"); }
