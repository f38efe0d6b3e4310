#pragma once
// The main menu's actions: starting games, the daily challenge, the settings switches, the
// language list, the feedback windows.
#include <string>

#include "platform/engine/Object.h"

class AudioListener;
class GameLogic;
class GameUI;
class MenuUI;
class SoundControl;

class MainMenu : public Component {
public:
    // Scene-bound
    GameLogic* gameLogic = nullptr;
    GameUI* gameUIScript = nullptr;
    MenuUI* uiScript = nullptr;
    SoundControl* soundScript = nullptr;
    bool canPress = true;  // false while a game runs
    AudioListener* audioListen = nullptr;

    void Awake() override;  // one touch at a time; confirms the encrypted store
    void Start() override;  // shows today's daily attempts

    void ChooseGameMode(const std::string& gameMode);  // a mode's button: starts a game of that mode
    // Opens the game screen and starts a game, unless one runs; held until the question
    // bank is ready.
    void NewGame();
    void DailyChallenge();  // spends one of today's attempts on the daily challenge, or shows none are left
    // The date of UTC now minus 7 h, "MM/dd/yyyy": the daily attempts roll over at 07:00 UTC.
    static std::string GetDayString();
    // Encrypted key of today's daily-challenge attempts, and the count with its default of 2.
    static std::string AttemptsKey();
    static int GetTodayAttempts();  // attempts left today

    // Another edition: on the desktop it plays at once, with its own data; on a phone it is
    // installed from its store page and the running game keeps its language.
    void ChangeLanguage(const std::string& lang);

    // Settings switches: no effect while a game runs.
    void SwitchSound();              // sound on or off, the listener with it
    void SwitchInsurance();          // answer confirmation on or off
    void SwitchTimeMode();           // the time setting, limited or unlimited
    void SwitchProgressAnimation();  // the ladder window after each answer, or straight on

    // Closes the wrong-translation window once both fields are filled.
    void SendBadLocale();
    // Uploads a question suggestion once all five fields are filled.
    void SubmitNewQuestion();
    // A tester's shortcut: a billion more in the bank.
    void TakeTenMills();
    void OpenTTSScene();  // opens the text-to-speech demonstration scene

private:
    void BeginGame();
    Routine BeginWhenBankReady();
};
