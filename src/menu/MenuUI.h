#pragma once
// The main menu's widgets: the bank line, the level and experience bar, the daily attempts,
// the no-attempts window and the debug text the match writes to.
#include "platform/engine/Object.h"

class Animator;
class Button;
class Image;
class MainMenu;
class Text;

class MenuUI : public Component {
public:
    // Scene-bound
    MainMenu* menuScript = nullptr;
    Text* highScoreText = nullptr;
    Text* levelText = nullptr;
    Image* levelImage = nullptr;
    Image* xpBar = nullptr;
    Animator* langAnimator = nullptr;
    Text* challengeLifesText = nullptr;
    GameObject* noAttemptsWindow = nullptr;
    GameObject* adAttemptsButton = nullptr;
    Text* noAttemptsText = nullptr;
    Text* closeText = nullptr;
    Text* MenuDebugText = nullptr;
    Animator* settingsWindowAnimator = nullptr;
    Animator* gameModsWindowAnimator = nullptr;

    void SetChallengeLifesText(int lifesNumber);
    void ShowNoAttemptsWindow(bool show);
    void WatchAdToGetAttempt();
    void ShowSettingsWindow(bool show);
    void ShowGameModsWindow(bool show);
    void ShowHighscore();
    void ShowLevel();
    // Refreshes what depends on the language and on the last game: bank and level.
    void LoadLangValue();
    void StartMP();
};
