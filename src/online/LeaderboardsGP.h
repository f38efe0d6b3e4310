#pragma once
// The one component that talks to the game-services platform: sign-in, the four
// leaderboards, the daily top window, the sign-in alert, and the multiplayer match.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/gameservices/GameServices.h"

class Animator;
class GameLogic;
class GameUI;
class Image;
class MenuUI;
struct MatchMessage;
class Sprite;
class Text;

class LeaderboardsGP : public Component {
public:
    static LeaderboardsGP* _instance;

    enum class States {
        NotConnected = 0,
        Ready = 1,
        WaitingForMaster = 2,
        WaitingForNewQuestion = 3,
        Answering = 4,
        WaitingForAllToAnswer = 5,
        CheckingAnswer = 6,
        GameFinished = 7,
    };

    // Board identifiers (the maker's game-services account)
    std::string leaderboard = "CgkIvantaroLB001";
    std::string dailyleaderboard = "CgkIvantaroLB002";
    std::string leaderboardOriginal = "CgkIvantaroLB003";
    std::string leaderboardTimeBased = "CgkIvantaroLB004";
    int localPlayerTempRank = 0;

    // Scene-bound
    GameObject* topView = nullptr;
    GameLogic* logicScript = nullptr;
    MenuUI* menuUiScript = nullptr;
    GameUI* gameUiScript = nullptr;
    Animator* weeklyWindowAnimator = nullptr;
    Text* topPlayerName = nullptr;
    Text* topPlayerScore = nullptr;
    Color localPlayerColor = Color::White();
    Color playerColor = Color::White();
    Text* playerPlusPositionText = nullptr;
    GameObject* playerPlusPosition = nullptr;
    std::vector<Text*> playerNames;
    std::vector<Text*> playerScores;
    std::vector<Image*> playerBacks;
    GameObject* loadingText = nullptr;
    Animator* gcAlertAnimator = nullptr;

    // Match state
    States state = States::NotConnected;
    std::vector<int> randNumbers;
    std::vector<RoomParticipant> participantsUITemp;  // the room's players in slot order
    int randNumber = 0;
    int answeredPlayers = 0;
    int readyPlayers = 0;
    bool masterOfTheGame = false;
    std::string masterId;
    bool willPlaySingle = false;
    Animator* connectingAnimator = nullptr;
    GameObject* searchingText = nullptr;
    GameObject* errorText = nullptr;
    GameObject* cancelButton = nullptr;
    GameObject* retryButton = nullptr;
    Animator* winnerAnimator = nullptr;
    GameObject* playersZone = nullptr;
    std::shared_ptr<Sprite> rightSprite;
    std::shared_ptr<Sprite> wrongSprite;
    std::shared_ptr<Sprite> answeredSprite;
    std::shared_ptr<Sprite> exitSprite;
    std::shared_ptr<Sprite> fiftySprite;
    std::shared_ptr<Sprite> zalSprite;
    std::shared_ptr<Sprite> chanceSprite;
    std::shared_ptr<Sprite> callSprite;
    // The four player slots, slot 1 first: one entry per slot in each list.
    std::vector<GameObject*> playerObj;
    std::vector<Image*> playerAvatar;
    std::vector<GameObject*> playerAvatarOutline;
    std::vector<Text*> playerNick;
    std::vector<GameObject*> statusImageObj;
    std::vector<Image*> statusImage;
    std::vector<GameObject*> timeTextObj;
    std::vector<Text*> timeText;
    std::vector<Animator*> playerAnimator;
    std::vector<Image*> lifelineImage;

    void Awake() override;      // the first copy becomes the one the game talks to
    void Start() override;      // activates the platform and signs in
    void OnDestroy() override;  // forgets itself as the one the game talks to

    // Session and leaderboards
    void LogIn();                                               // asks the platform to sign the player in
    bool IsSignedIn() const;                                    // whether a player is signed in
    void OnShowLeaderBoard();                                   // all the boards, or the sign-in alert when signed out
    void ShowDailyLeaderBoard();                                // the daily challenge's board
    void ShowOriginalLeaderBoard();                             // the original mode's board
    void ShowTimeBasedLeaderBoard();                            // the time mode's board
    void OnAddScoreToLeaderBorad(int64_t scoreToAdd);           // submits the bank (all winnings) to the main board
    void OnAddScoreToDailyLeaderBorad(int64_t scoreToAdd);      // submits the daily total
    void OnAddScoreToOriginalLeaderBoard(int64_t scoreToAdd);   // submits the original mode's total
    void OnAddScoreToTimeBasedLeaderBoard(int64_t scoreToAdd);  // submits the time mode's total
    void OnLogOut();                                            // signs the player out
    void ShowGCAlert();                // the sign-in alert, for features that need a signed-in player
    void HideGCAlert();                // its close button
    void ShowWeeklyWindow(bool show);  // the daily top window, emptied and filled again when it opens
    void ShowDailyWindow(bool show);   // the same window, from the daily challenge's button
    void getWeeklyTop();               // fetches the day's leader and the five rows around the player
    void getLocalPlayerScore();        // the player's rank, and once per installation the highscore from the board

    // The match
    void CreateQuickGame();                  // starts the search for a quick match; signed out, the sign-in alert
    void CloseConnection();                  // cancels the search and closes the connecting window
    void ShowErrorConnection();              // the connection failed: the search ends
    void LeaveMultiplayerGame();             // leaves the match's room
    void ExitToMenu();                       // from the match back to the menu
    void LoadGameMultiplayerUI();            // builds the match screen with the players' slots
    std::string GetMyParticipantId() const;  // this device's player in the room
    std::vector<RoomParticipant> GetAllPlayers() const;  // the players now in the room, this one included
    void CheckIfAllPlayersReady();                       // every player ready: the election of the master starts
    void SendRandomNumber();                             // draws this player's election number and sends it
    void AddRandomNumber(int number);                    // another player's election number
    void CheckIfMasterExist();                           // a master gone from the room is elected again
    void ChooseQuestion();               // the master picks the next question, or the last player's window shows
    void ShowQuestById(int questId);     // shows the question the master picked
    void QuestionReceived(int questId);  // the master's "Q": shown now, or once this device is done with the last
    void PlayerAnswered(const std::string& participantId, bool localPlayer);  // counts a locked-in answer
    void CheckAnswer();  // everyone answered: this device checks its own answer
    void PlayerAnswerChecked(bool rightAnswer, const std::string& participantId);  // another player's result
    void AnimateLifelineUse(int lifelineNo, const std::string& participantId);     // another player's lifeline
    void ChangePlayerAvatarUponQuit(const std::string& participantId);             // marks a player's slot as gone
    void ResetPlayerStatusUI();                                   // hides every player's status icon before a question
    void SavePlayerTimerValue(const std::string& participantId);  // a player showed the question; nothing is kept
    void ContinueAfterWin();                                      // the last player goes on alone
    void LeaveAfterWin();                                         // the last player leaves with the prize
    void ClearDebugMultiplayerText();                             // empties the menu's match status text
    void DebugMultiplayerText(const std::string& debugText);      // adds a line to that text
    void LoadAvatar(const std::string& AvatarURL, Image* avatarImage);  // a downloaded picture into a slot's avatar

    // Match messages, to every other player in the room
    void SendReady();                            // this device has joined the room
    void SendQuestionNo(int questionNo);         // the master's pick, by question id
    void SendTimerStarted();                     // this device shows the question
    void SendUsedLifeline(int lifelineNo);       // this player used lifeline 1 to 4
    void SendAnswered();                         // this player locked in an answer
    void SendToCheckAnswers();                   // the master counted every answer: check yours
    void SendAnswerChecked(bool answeredRight);  // this player's verdict
    void SendMaster();                           // announces this device as the master

    // Fills the five rows of the top window, then their names once the profiles come.
    void LoadUsersAndDisplay(const std::vector<std::string>& userIds, const std::vector<GameServicesScore>& scores);

private:
    void ReportScore(int64_t score, const std::string& boardId);
    void DebugGameState();
    void CheckRandNumbers();
    void Send(const MatchMessage& message);
    int SlotOf(const std::string& participantId) const;
    bool AllConnectedAnswered() const;
    void CheckWhenAllAnswered();
    void ShowQuestionFromRoom(int questId);

    int topWindowOpening_ = 0;              // answers for an earlier opening of the top window are dropped
    std::vector<std::string> answeredIds_;  // who answered the current question, this device included
    bool readyForQuestion_ = false;         // done with the last question: a "Q" may be shown at once
    int pendingQuestion_ = -1;              // a "Q" that came early, shown once this device is ready
};
