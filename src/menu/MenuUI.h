#pragma once
// The main menu's widgets: the bank line, the level and experience bar, the currency, the
// settings texts, the language list, the daily attempts and their windows, the feedback
// windows and the debug text the match writes to.
#include <memory>

#include "platform/engine/Assets.h"
#include "platform/engine/Object.h"

class Animator;
class AudioListener;
class Button;
class Image;
class InputField;
class MainMenu;
class ParticleSystem;
class SoundControl;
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
    Image* langFlag = nullptr;  // either flag may be absent
    Image* langFlagSmall = nullptr;
    AudioListener* audioListener = nullptr;
    Image* moneyIcon = nullptr;
    std::shared_ptr<Sprite> dollarSprite;
    std::shared_ptr<Sprite> rublesSprite;
    std::shared_ptr<Sprite> euroSprite;
    std::shared_ptr<Sprite> poundSprite;
    std::shared_ptr<Sprite> liraSprite;
    ParticleSystem* moneyParticles = nullptr;
    std::shared_ptr<Material> dollarMat;
    std::shared_ptr<Material> rublesMat;
    std::shared_ptr<Material> euroMat;
    std::shared_ptr<Material> poundMat;
    std::shared_ptr<Material> liraMat;
    GameObject* quitButton = nullptr;
    GameObject* soundOff = nullptr;
    Text* soundStateText = nullptr;
    Text* timeModeText = nullptr;
    Text* insuranceText = nullptr;
    Text* progressAnimationText = nullptr;
    Animator* badLocaleWindowAnimator = nullptr;
    InputField* wasField = nullptr;
    InputField* shouldBeField = nullptr;
    Text* challengeLifesText = nullptr;
    GameObject* noAttemptsWindow = nullptr;
    GameObject* adAttemptsButton = nullptr;
    Text* noAttemptsText = nullptr;
    Text* closeText = nullptr;
    SoundControl* soundScript = nullptr;
    Text* MenuDebugText = nullptr;
    Animator* suggestQuestWindowAnimator = nullptr;
    InputField* questField = nullptr;
    InputField* rightAnswerField = nullptr;
    InputField* wrongAnswer1Field = nullptr;
    InputField* wrongAnswer2Field = nullptr;
    InputField* wrongAnswer3Field = nullptr;
    Animator* settingsWindowAnimator = nullptr;
    Animator* gameModsWindowAnimator = nullptr;
    Text* animationVariantText = nullptr;
    Text* watchVideoText = nullptr;  // the label of the no-attempts window's video button

    void Start() override;      // stores the settings' defaults on a first start and shows them
    void OnEnable() override;   // follows the language: a change of edition refreshes the menu
    void OnDisable() override;  // stops following it

    void SetChallengeLifesText(int lifesNumber);  // the daily challenge's attempts left today
    void ShowNoAttemptsWindow(bool show);         // no attempt left: the window, with a video for one more when ready
    void WatchAdToGetAttempt();                   // plays that video
    void ShowLangMenu();                          // the edition list, when the menu takes taps
    void HideLangMenu();                          // closes it
    void ShowBadLocaleAlert(bool show);           // the form to report a bad translation, emptied
    void ShowSuggestQuestion(bool show);          // the form to suggest a question, emptied
    void ShowSettingsWindow(bool show);           // the settings window
    void ShowGameModsWindow(bool show);           // the choice of mode before a game
    // The background effect may change at any time, also during a game.
    void SwitchAnimationVariant();  // snow, confetti, none in turn; stored

    void LoadSound();                // the sound setting's text
    void LoadInsurance();            // the answer confirmation setting's text
    void LoadTimeMode();             // the time mode setting's text
    void LoadProgressAnimation();    // the ladder animation setting's text
    void SetAnimationVariantText();  // the background effect's text
    void ShowHighscore();            // the bank: all the money won
    void ShowLevel();                // the level and the experience bar
    // Refreshes what depends on the language and on the last game: flags, settings texts,
    // bank, level and currency.
    void LoadLangValue();
    void StartMP();   // the multiplayer button: looks for a quick match
    void ExitGame();  // the quit button

private:
    int langChangeToken_ = 0;
};
