#pragma once
// The game screen: question and answers, counter and prize, timer, lifeline buttons and
// their windows, the prize ladder window, the take-money alert, the end-of-game controls,
// the end window, the rating buttons and the bad-question window. The round controller
// decides; this screen only shows.
#include <memory>
#include <string>
#include <vector>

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
    // A tick or a cross beside the verdict's colour, so it reads without telling colours apart
    std::vector<Image*> answerMarks;  // one per answer, A to D
    std::shared_ptr<Sprite> rightMark;
    std::shared_ptr<Sprite> wrongMark;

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
    CanvasGroup* lifelinesGroup = nullptr;  // faded and locked while no question waits for an answer

    // Screen and top controls
    Animator* gameAnimator = nullptr;
    CanvasGroup* menuButton = nullptr;
    CanvasGroup* moneyButton = nullptr;
    CanvasGroup* tutorialButton = nullptr;
    CanvasGroup* ladderButton = nullptr;  // its window offers continue and take, so it locks with the others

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
    // The rungs, top row first; a mode of 12 questions leaves the bottom rows empty
    std::vector<Image*> ladderRungBars;
    std::vector<Text*> ladderRungNumbers;
    std::vector<Text*> ladderRungPrizes;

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
    Text* insuranceAnswerText = nullptr;  // the answer being confirmed, which the pop-up's dim hides
    GameObject* timeUpObj = nullptr;      // the time-up notice over the question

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
    void ShowGame(bool multiplayer);  // opens the game screen, with the first-time tutorial or the daily notice
    void CanShowAnim();               // three seconds in: question entries animate and the chosen effect falls
    void GoMenu();                    // abandons the game and goes back to the menu
    void Start() override;            // the tutorial, the confirmation pop-up and the time-up notice start hidden
    void ShowTutorial(bool show);     // closing the first-time tutorial starts the first question's clock
    void ShowDailyChallengeNotice(bool show);  // the daily challenge's rules
    void ShowMenuMoneyButtons(bool show);      // whether the menu, take-money, tutorial and ladder buttons take taps

    // Question and answers
    void SetQuestionNo(int questNo);  // "n / 15" (or "/ 12") and the rung's prize
    void ShowQuestion(const std::string& question, const std::string& answer1, const std::string& answer2,
                      const std::string& answer3, const std::string& answer4);  // the texts, with their entry
    void ShowRightAnswersPercent(int rightPercent);  // how many players answered this question right
    void ActivateButtons(bool activate, int exceptBtnNo, bool activateStayAnimation);  // answers on or off, but one
    void HighlightAnswer(int answerNo, int secondAnswer);  // the chosen answer lit, the others locked
    void ShowCheckAnswer(int choosenAnswer, int rightAnswer, bool secondChance);  // the right one green, a wrong red
    void ShowInsurancePopup(bool show);  // "is that your final answer?" when confirmation is on
    void InsuranceClosed();              // the player said no: answers and controls take taps again
    void SetScore(int score);            // the prize shown at the top
    void ShowTimeUp(bool show);          // says the clock ran out, before the end controls

    // Timer
    void SetTimer(int seconds, int allSeconds);  // seconds left, and the ring's share of the whole
    void SetUnlimitedTimer();                    // the ring full with "∞" for modes without a clock
    void SetTimerStay();                         // the ring back to rest after a freeze
    void ShowTimer(bool multiplayer);            // the match's clock, the daily and time clock, or the mode icon
    void ShowSafeIcon(int curQuestNo);           // marks the safe rungs

    // Prize ladder and take-money alert
    void ShowProgress(bool animated, bool questionAnswered, bool multiplayer);  // the ladder after a right answer
    void ShowMoneyProgress();  // the ladder window from its button, mid-question
    void SetDividers(int curQuestNo, bool animated, bool multiplayer);  // prize and safe amount, counted up if animated
    void ShowRungs(int passedQuestNo);   // the prize of every rung, the next one lit, the safe ones apart
    void ContinueGame();                 // the ladder's continue button: on to the next question
    void HideProgress();                 // closes the ladder window if it is open
    void ShowMoneyAlert(int moneyTake);  // "do you want to take … and end the game?"
    void HideMoneyAlert();               // closes that alert and the ladder under it
    void HideAllWindows();               // closes every window over the game before the end

    // Lifelines
    void ActivateHintsButton();                               // all four lifelines unused again for a new game
    void HideLifelinesOnAnswers();                            // clears the audience and friend marks from the answers
    void ShowLifeLines(bool show);                            // the daily challenge plays without them
    void SetChanceButtonSprite(const std::string& gameMode);  // the fourth lifeline's picture for the mode
    void UseFiftyFifty(int correctAnswer);                    // two wrong answers slide off
    void UseZal(int aPercent, int bPercent, int cPercent, int dPercent);  // the audience window and its bars
    void UseCall(int correctAnswer);         // the friend window, and the friend's mark on the answer
    void CallImmediatly(int correctAnswer);  // fills the friend window with the question and letter
    void UseSecondChance();                  // marks the second chance as armed
    void UseReplaceQuestion();               // marks the replace lifeline as spent
    void UseFreezeTimer();                   // spends the freeze and stops the ring
    void ShowZal();                          // opens the audience window
    void HideZal();                          // its OK button
    void ShowCall();                         // opens the friend window
    void HideCall();                         // its OK button

    // End of the game
    void ShowEndGameButton(bool showContinue);  // after a loss: the continue video's countdown, or the end controls
    void ShowEndButtons();                      // the end game, bad question and rating controls
    void HideEndGameButton();                   // the end game button: closes the controls and ends the game
    void HideEndGameButtons();                  // closes the end controls
    void ShowWin(bool loose, int wonMoney, bool fireworks, bool multiplayer);  // the end window with the amount
    void HideWin();                                                            // closes the end window
    void ActivateLikeButtons();                                                // a new question may be rated
    void HideLikeButtons(int like);        // the rating given, the other thumb faded
    void ShowBadQuestionAlert(bool show);  // the window to report a bad question

private:
    Routine AnimateMoney(int prevAmount, int targetAmount);
    Routine AnimateSafeMoney(int prevAmount, int targetAmount);
    Routine CountUp(Text* target, int prevAmount, int targetAmount);
    Routine ZalAnimation(int aPercent, int bPercent, int cPercent, int dPercent);
    Routine ShowSageOnAnswerButton(int correctAnswer);
    Routine ButtonsTick();
    Button* AnswerButton(int answerNo) const;
    void SetMark(int answerNo, const std::shared_ptr<Sprite>& mark);  // no mark when null
    void SetLifelinesLive(bool live);
    Animator* AnswerAnimator(int answerNo) const;
    std::string Money(int amount) const;
    std::string Dictionary(const std::string& key) const;

    Coroutine moneyCountUp_;
    Coroutine safeCountUp_;
};
