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
    Image* langFlag = nullptr;       // either flag may be absent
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

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void SetChallengeLifesText(int lifesNumber);
    void ShowNoAttemptsWindow(bool show);
    void WatchAdToGetAttempt();
    void ShowLangMenu();
    void HideLangMenu();
    void ShowBadLocaleAlert(bool show);
    void ShowSuggestQuestion(bool show);
    void ShowSettingsWindow(bool show);
    void ShowGameModsWindow(bool show);
    // The background effect may change at any time, also during a game.
    void SwitchAnimationVariant();

    void LoadSound();
    void LoadInsurance();
    void LoadTimeMode();
    void LoadProgressAnimation();
    void SetAnimationVariantText();
    void ShowHighscore();
    void ShowLevel();
    // Refreshes what depends on the language and on the last game: flags, settings texts,
    // bank, level and currency.
    void LoadLangValue();
    void StartMP();
    void ExitGame();

private:
    int langChangeToken_ = 0;
};
