#pragma once
// The one component that talks to the game-services platform: sign-in, the four
// leaderboards, the daily top window, the sign-in alert, and the multiplayer match.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

class Animator;
class GameLogic;
class GameUI;
class Image;
class MenuUI;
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
    int randNumber = 0;
    int answeredPlayers = 0;
    int readyPlayers = 0;
    bool masterOfTheGame = false;
    std::string masterId;
    bool willPlaySingle = false;
    Animator* connectingAnimator = nullptr;
    Animator* winnerAnimator = nullptr;
    GameObject* playersZone = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Session and leaderboards
    void LogIn();
    bool IsSignedIn() const;
    void OnShowLeaderBoard();
    void ShowDailyLeaderBoard();
    void ShowOriginalLeaderBoard();
    void ShowTimeBasedLeaderBoard();
    void OnAddScoreToLeaderBorad(int64_t scoreToAdd);
    void OnAddScoreToDailyLeaderBorad(int64_t scoreToAdd);
    void OnAddScoreToOriginalLeaderBoard(int64_t scoreToAdd);
    void OnAddScoreToTimeBasedLeaderBoard(int64_t scoreToAdd);
    void OnLogOut();
    void ShowGCAlert();  // the sign-in alert, for features that need a signed-in player
    void HideGCAlert();
    void ShowWeeklyWindow(bool show);
    void ShowDailyWindow(bool show);
    void getWeeklyTop();
    void getLocalPlayerScore();

    // The match
    void CreateQuickGame();
    void CloseConnection();
    void ShowErrorConnection();
    void LeaveMultiplayerGame();
    void ExitToMenu();
    void LoadGameMultiplayerUI();
    std::string GetMyParticipantId() const;
    void CheckIfAllPlayersReady();
    void SendRandomNumber();
    void AddRandomNumber(int number);
    void CheckIfMasterExist();
    void ChooseQuestion();
    void ShowQuestById(int questId);
    void PlayerAnswered(const std::string& participantId, bool localPlayer);
    void CheckAnswer();
    void PlayerAnswerChecked(bool rightAnswer, const std::string& participantId);
    void AnimateLifelineUse(int lifelineNo, const std::string& participantId);
    void ChangePlayerAvatarUponQuit(const std::string& participantId);
    void ResetPlayerStatusUI();
    void SavePlayerTimerValue(const std::string& participantId);
    void ContinueAfterWin();
    void LeaveAfterWin();
    void ClearDebugMultiplayerText();
    void DebugMultiplayerText(const std::string& debugText);

    // Match messages
    void SendReady();
    void SendQuestionNo(int questionNo);
    void SendTimerStarted();
    void SendUsedLifeline(int lifelineNo);
    void SendAnswered();
    void SendToCheckAnswers();
    void SendAnswerChecked(bool answeredRight);
    void SendMaster();

private:
    void ReportScore(int64_t score, const std::string& boardId);
    void DebugGameState();
    void MatchNotAvailable(const char* operation);
};
