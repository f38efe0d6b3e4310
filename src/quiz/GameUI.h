#pragma once
// The game screen: question and answers, counter and prize, timer, lifeline buttons and
// their windows, the prize ladder window, the take-money alert, the end-of-game controls,
// the end window, the rating buttons and the bad-question window. The round controller
// decides; this screen only shows.
#include <memory>
#include <string>

#include "platform/engine/Assets.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

class Animator;
class Button;
class CanvasGroup;
class GameLogic;
class Image;
class InputField;
class MenuUI;
class SoundControl;
class Text;

class GameUI : public Component {
public:
    // Question and answers
    Text* scoreText = nullptr;
    Text* questionNoText = nullptr;
    Text* questionText = nullptr;
    Text* answerAText = nullptr;
    Text* answerBText = nullptr;
    Text* answerCText = nullptr;
    Text* answerDText = nullptr;
    Button* answerAButton = nullptr;
    Animator* answerAnimatorA = nullptr;
    Button* answerBButton = nullptr;
    Animator* answerAnimatorB = nullptr;
    Button* answerCButton = nullptr;
    Animator* answerAnimatorC = nullptr;
    Button* answerDButton = nullptr;
    Animator* answerAnimatorD = nullptr;

    // Lifeline marks on the answers
    std::shared_ptr<Sprite> percentBackBlue;
    std::shared_ptr<Sprite> percentBackYellow;
    GameObject* answerAPercentObj = nullptr;
    Image* answerAPercentImage = nullptr;
    Text* answerAPercentText = nullptr;
    GameObject* answerASageObj = nullptr;
    GameObject* answerBPercentObj = nullptr;
    Image* answerBPercentImage = nullptr;
    Text* answerBPercentText = nullptr;
    GameObject* answerBSageObj = nullptr;
    GameObject* answerCPercentObj = nullptr;
    Image* answerCPercentImage = nullptr;
    Text* answerCPercentText = nullptr;
    GameObject* answerCSageObj = nullptr;
    GameObject* answerDPercentObj = nullptr;
    Image* answerDPercentImage = nullptr;
    Text* answerDPercentText = nullptr;
    GameObject* answerDSageObj = nullptr;

    // Answer button looks
    std::shared_ptr<Sprite> normalButton;
    std::shared_ptr<Sprite> pressedButton;
    std::shared_ptr<Sprite> winButton;
    std::shared_ptr<Sprite> looseButton;
    std::shared_ptr<Sprite> wrongButton;

    // Lifeline buttons
    Button* zalButton = nullptr;
    GameObject* noSignZal = nullptr;
    Button* secondChanceButton = nullptr;
    GameObject* noSignChance = nullptr;
    Button* fiftyButton = nullptr;
    GameObject* noSignFifty = nullptr;
    Button* callButton = nullptr;
    GameObject* noSignCall = nullptr;
    Image* chanceButtonImage = nullptr;
    std::shared_ptr<Sprite> secondChanceSprite;
    std::shared_ptr<Sprite> replaceQuestionSprite;
    std::shared_ptr<Sprite> freezeTimerSprite;
    GameObject* secondChanceImage = nullptr;

    // Screen and top controls
    Animator* gameAnimator = nullptr;
    CanvasGroup* menuButton = nullptr;
    CanvasGroup* moneyButton = nullptr;
    CanvasGroup* tutorialButton = nullptr;

    // Take-money alert
    Animator* takeMoneyAnimator = nullptr;
    Text* takeMoneyText = nullptr;

    // End-of-game controls
    Animator* endGameButtonAnimator = nullptr;
    Animator* badQuestButtonAnimator = nullptr;
    Animator* continueGameAdAnimator = nullptr;
    Animator* continueGameFbAnimator = nullptr;
    GameObject* continueGameTimerObj = nullptr;
    Text* continueGameTimerText = nullptr;

    // Question rating
    GameObject* likeHolder = nullptr;
    Text* rightAnswersPercent = nullptr;
    Text* rightAnswersPercent2 = nullptr;
    Button* likeButton = nullptr;
    Button* likeButton2 = nullptr;
    Button* dislikeButton = nullptr;
    Button* dislikeButton2 = nullptr;

    // End window
    Animator* alertAnimator = nullptr;
    GameObject* replayButton = nullptr;
    Text* winText = nullptr;
    Image* winImage = nullptr;
    std::shared_ptr<Sprite> winSprite;
    std::shared_ptr<Sprite> looseSprite;
    GameObject* moneyParticles = nullptr;
    GameObject* fireworksParticles1 = nullptr;
    GameObject* fireworksParticles2 = nullptr;
    Text* quoteText = nullptr;

    // Bad-question window
    Animator* badQuestWindowAnimator = nullptr;
    InputField* commentField = nullptr;

    // Prize ladder window
    Animator* progressAnimator = nullptr;
    GameObject* progressRect = nullptr;
    GameObject* moneyRect = nullptr;
    Text* questMoneyText = nullptr;
    Text* safeMoneyText = nullptr;
    GameObject* continueButton = nullptr;
    GameObject* takeMoneyButton = nullptr;

    // Call window
    Animator* callAnimator = nullptr;
    Text* callText = nullptr;
    Text* callQuestText = nullptr;
    Text* callAnswerText = nullptr;
    GameObject* callOkButton = nullptr;
    Animator* callParticles = nullptr;

    // Audience window
    Animator* zalAnimator = nullptr;
    Text* questionZalText = nullptr;
    GameObject* zalOkButton = nullptr;
    float rectHeight = 300;  // bar height at 100 %
    Text* aPercantage = nullptr;
    GameObject* aRect = nullptr;
    Text* bPercantage = nullptr;
    GameObject* bRect = nullptr;
    Text* cPercantage = nullptr;
    GameObject* cRect = nullptr;
    Text* dPercantage = nullptr;
    GameObject* dRect = nullptr;

    // Timer
    GameObject* gameIconObj = nullptr;
    GameObject* timerObj = nullptr;
    Animator* timerAnimator = nullptr;
    Image* timerImage = nullptr;
    Text* timerText = nullptr;
    GameObject* multiplayerTimerObj = nullptr;
    Image* multiplayerTimerImage = nullptr;
    Text* multiplayerTimerText = nullptr;

    // Answer confirmation
    GameObject* insurancePopup = nullptr;

    // Collaborators
    MenuUI* menuUiScript = nullptr;
    GameLogic* logicScript = nullptr;
    SoundControl* soundScript = nullptr;

    // Daily challenge notice
    GameObject* dailyChallengeNotice = nullptr;
    Text* dailyRulesText = nullptr;
    Text* dailyCloseText = nullptr;

    // Extras
    GameObject* tutorialWindow = nullptr;
    GameObject* confettiAnimation = nullptr;
    GameObject* snowAnimation = nullptr;
    GameObject* safeIconObj = nullptr;

    // Own state
    bool canShowQuestAnimation = false;  // the first question of a game comes without its entry animation
    bool firstTimeTutorial = false;
    Coroutine showButtonsCoroutine;  // the continue offer's countdown

    // The panel
    void ShowGame(bool multiplayer);
    void CanShowAnim();
    void GoMenu();
    void Start() override;
    void ShowTutorial(bool show);
    void ShowDailyChallengeNotice(bool show);
    void ShowMenuMoneyButtons(bool show);

    // Question and answers
    void SetQuestionNo(int questNo);
    void ShowQuestion(const std::string& question, const std::string& answer1, const std::string& answer2,
                      const std::string& answer3, const std::string& answer4);
    void ShowRightAnswersPercent(int rightPercent);
    void ActivateButtons(bool activate, int exceptBtnNo, bool activateStayAnimation);
    void HighlightAnswer(int answerNo, int secondAnswer);
    void ShowCheckAnswer(int choosenAnswer, int rightAnswer, bool secondChance);
    void ShowInsurancePopup(bool show);
    void InsuranceClosed();
    void SetScore(int score);

    // Timer
    void SetTimer(int seconds, int allSeconds);
    void SetUnlimitedTimer();
    void SetTimerStay();
    void ShowTimer(bool multiplayer);
    void ShowSafeIcon(int curQuestNo);

    // Prize ladder and take-money alert
    void ShowProgress(bool animated, bool questionAnswered, bool multiplayer);
    void ShowMoneyProgress();
    void SetDividers(int curQuestNo, bool animated, bool multiplayer);
    void ContinueGame();
    void HideProgress();
    void ShowMoneyAlert(int moneyTake);
    void HideMoneyAlert();
    void HideAllWindows();

    // Lifelines
    void ActivateHintsButton();
    void HideLifelinesOnAnswers();
    void ShowLifeLines(bool show);
    void SetChanceButtonSprite(const std::string& gameMode);
    void UseFiftyFifty(int correctAnswer);
    void UseZal(int aPercent, int bPercent, int cPercent, int dPercent);
    void UseCall(int correctAnswer);
    void CallImmediatly(int correctAnswer);
    void UseSecondChance();
    void UseReplaceQuestion();
    void UseFreezeTimer();
    void ShowZal();
    void HideZal();
    void ShowCall();
    void HideCall();

    // End of the game
    void ShowEndGameButton(bool showContinue);
    void ShowEndButtons();
    void HideEndGameButton();
    void HideEndGameButtons();
    void ShowWin(bool loose, int wonMoney, bool fireworks, bool multiplayer);
    void HideWin();
    void ActivateLikeButtons();
    void HideLikeButtons(int like);
    void ShowBadQuestionAlert(bool show);

private:
    Routine AnimateMoney(int prevAmount, int targetAmount);
    Routine AnimateSafeMoney(int prevAmount, int targetAmount);
    Routine CountUp(Text* target, int prevAmount, int targetAmount);
    Routine ZalAnimation(int aPercent, int bPercent, int cPercent, int dPercent);
    Routine ShowSageOnAnswerButton(int correctAnswer);
    Routine ButtonsTick();
    Button* AnswerButton(int answerNo) const;
    Animator* AnswerAnimator(int answerNo) const;
    std::string Money(int amount) const;
    std::string Dictionary(const std::string& key) const;

    Coroutine moneyCountUp_;
    Coroutine safeCountUp_;
};
