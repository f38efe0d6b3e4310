#include "online/LeaderboardsGP.h"

#include "menu/MenuUI.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/gameservices/GameServices.h"
#include "quiz/GameLogic.h"
#include "quiz/GameUI.h"

LeaderboardsGP* LeaderboardsGP::_instance = nullptr;

template <>
struct EnumNames<LeaderboardsGP::States> {
    static constexpr const char* names[] = {"NotConnected",          "Ready",       "WaitingForMaster",
                                            "WaitingForNewQuestion", "Answering",   "WaitingForAllToAnswer",
                                            "CheckingAnswer",        "GameFinished"};
};

namespace {
GameServices& Platform() { return GameServices::Current(); }

void Trigger(Animator* a, const char* trigger) {
    if (a) a->SetTrigger(trigger);
}
}  // namespace

VANTARO_COMPONENT(LeaderboardsGP) {
    t.StaticField("_instance", &LeaderboardsGP::_instance);
    t.Field("leaderboard", &LeaderboardsGP::leaderboard);
    t.Field("dailyleaderboard", &LeaderboardsGP::dailyleaderboard);
    t.Field("leaderboardOriginal", &LeaderboardsGP::leaderboardOriginal);
    t.Field("leaderboardTimeBased", &LeaderboardsGP::leaderboardTimeBased);
    t.Field("localPlayerTempRank", &LeaderboardsGP::localPlayerTempRank);
    t.Field("topView", &LeaderboardsGP::topView);
    t.Field("logicScript", &LeaderboardsGP::logicScript);
    t.Field("menuUiScript", &LeaderboardsGP::menuUiScript);
    t.Field("gameUiScript", &LeaderboardsGP::gameUiScript);
    t.Field("weeklyWindowAnimator", &LeaderboardsGP::weeklyWindowAnimator);
    t.Field("topPlayerName", &LeaderboardsGP::topPlayerName);
    t.Field("topPlayerScore", &LeaderboardsGP::topPlayerScore);
    t.Field("localPlayerColor", &LeaderboardsGP::localPlayerColor);
    t.Field("playerColor", &LeaderboardsGP::playerColor);
    t.Field("playerPlusPositionText", &LeaderboardsGP::playerPlusPositionText);
    t.Field("playerPlusPosition", &LeaderboardsGP::playerPlusPosition);
    t.Field("playerNames", &LeaderboardsGP::playerNames);
    t.Field("playerScores", &LeaderboardsGP::playerScores);
    t.Field("playerBacks", &LeaderboardsGP::playerBacks);
    t.Field("loadingText", &LeaderboardsGP::loadingText);
    t.Field("gcAlertAnimator", &LeaderboardsGP::gcAlertAnimator);
    t.Field("state", &LeaderboardsGP::state);
    t.Field("randNumbers", &LeaderboardsGP::randNumbers);
    t.Field("randNumber", &LeaderboardsGP::randNumber);
    t.Field("answeredPlayers", &LeaderboardsGP::answeredPlayers);
    t.Field("readyPlayers", &LeaderboardsGP::readyPlayers);
    t.Field("masterOfTheGame", &LeaderboardsGP::masterOfTheGame);
    t.Field("masterId", &LeaderboardsGP::masterId);
    t.Field("willPlaySingle", &LeaderboardsGP::willPlaySingle);
    t.Field("connectingAnimator", &LeaderboardsGP::connectingAnimator);
    t.Field("winnerAnimator", &LeaderboardsGP::winnerAnimator);
    t.Field("playersZone", &LeaderboardsGP::playersZone);
    t.Op("LogIn", &LeaderboardsGP::LogIn);
    t.Op("IsSignedIn", &LeaderboardsGP::IsSignedIn);
    t.Op("OnShowLeaderBoard", &LeaderboardsGP::OnShowLeaderBoard);
    t.Op("ShowDailyLeaderBoard", &LeaderboardsGP::ShowDailyLeaderBoard);
    t.Op("ShowOriginalLeaderBoard", &LeaderboardsGP::ShowOriginalLeaderBoard);
    t.Op("ShowTimeBasedLeaderBoard", &LeaderboardsGP::ShowTimeBasedLeaderBoard);
    t.Op("OnAddScoreToLeaderBorad", &LeaderboardsGP::OnAddScoreToLeaderBorad);
    t.Op("OnAddScoreToDailyLeaderBorad", &LeaderboardsGP::OnAddScoreToDailyLeaderBorad);
    t.Op("OnAddScoreToOriginalLeaderBoard", &LeaderboardsGP::OnAddScoreToOriginalLeaderBoard);
    t.Op("OnAddScoreToTimeBasedLeaderBoard", &LeaderboardsGP::OnAddScoreToTimeBasedLeaderBoard);
    t.Op("OnLogOut", &LeaderboardsGP::OnLogOut);
    t.Op("ShowGCAlert", &LeaderboardsGP::ShowGCAlert);
    t.Op("HideGCAlert", &LeaderboardsGP::HideGCAlert);
    t.Op("ShowWeeklyWindow", &LeaderboardsGP::ShowWeeklyWindow);
    t.Op("ShowDailyWindow", &LeaderboardsGP::ShowDailyWindow);
    t.Op("getWeeklyTop", &LeaderboardsGP::getWeeklyTop);
    t.Op("getLocalPlayerScore", &LeaderboardsGP::getLocalPlayerScore);
    t.Op("CreateQuickGame", &LeaderboardsGP::CreateQuickGame);
    t.Op("CloseConnection", &LeaderboardsGP::CloseConnection);
    t.Op("ShowErrorConnection", &LeaderboardsGP::ShowErrorConnection);
    t.Op("LeaveMultiplayerGame", &LeaderboardsGP::LeaveMultiplayerGame);
    t.Op("ExitToMenu", &LeaderboardsGP::ExitToMenu);
    t.Op("LoadGameMultiplayerUI", &LeaderboardsGP::LoadGameMultiplayerUI);
    t.Op("GetMyParticipantId", &LeaderboardsGP::GetMyParticipantId);
    t.Op("CheckIfAllPlayersReady", &LeaderboardsGP::CheckIfAllPlayersReady);
    t.Op("SendRandomNumber", &LeaderboardsGP::SendRandomNumber);
    t.Op("AddRandomNumber", &LeaderboardsGP::AddRandomNumber);
    t.Op("CheckIfMasterExist", &LeaderboardsGP::CheckIfMasterExist);
    t.Op("ChooseQuestion", &LeaderboardsGP::ChooseQuestion);
    t.Op("ShowQuestById", &LeaderboardsGP::ShowQuestById);
    t.Op("PlayerAnswered", &LeaderboardsGP::PlayerAnswered);
    t.Op("CheckAnswer", &LeaderboardsGP::CheckAnswer);
    t.Op("PlayerAnswerChecked", &LeaderboardsGP::PlayerAnswerChecked);
    t.Op("AnimateLifelineUse", &LeaderboardsGP::AnimateLifelineUse);
    t.Op("ChangePlayerAvatarUponQuit", &LeaderboardsGP::ChangePlayerAvatarUponQuit);
    t.Op("ResetPlayerStatusUI", &LeaderboardsGP::ResetPlayerStatusUI);
    t.Op("SavePlayerTimerValue", &LeaderboardsGP::SavePlayerTimerValue);
    t.Op("ContinueAfterWin", &LeaderboardsGP::ContinueAfterWin);
    t.Op("LeaveAfterWin", &LeaderboardsGP::LeaveAfterWin);
    t.Op("ClearDebugMultiplayerText", &LeaderboardsGP::ClearDebugMultiplayerText);
    t.Op("DebugMultiplayerText", &LeaderboardsGP::DebugMultiplayerText);
    t.Op("SendReady", &LeaderboardsGP::SendReady);
    t.Op("SendQuestionNo", &LeaderboardsGP::SendQuestionNo);
    t.Op("SendTimerStarted", &LeaderboardsGP::SendTimerStarted);
    t.Op("SendUsedLifeline", &LeaderboardsGP::SendUsedLifeline);
    t.Op("SendAnswered", &LeaderboardsGP::SendAnswered);
    t.Op("SendToCheckAnswers", &LeaderboardsGP::SendToCheckAnswers);
    t.Op("SendAnswerChecked", &LeaderboardsGP::SendAnswerChecked);
    t.Op("SendMaster", &LeaderboardsGP::SendMaster);
}

void LeaderboardsGP::Awake() {
    // The first to wake stays; a second copy neither replaces it nor goes away.
    if (!_instance) _instance = this;
}

void LeaderboardsGP::Start() {
    if (topView) topView->SetActive(false);
    Platform().Activate();
    LogIn();
}

void LeaderboardsGP::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

// ---- session and leaderboards ---------------------------------------------------------

void LeaderboardsGP::LogIn() {
    Platform().Authenticate([](bool success) { Debug::Log(success ? "Login Sucess" : "Login failed"); });
}

bool LeaderboardsGP::IsSignedIn() const { return Platform().IsAuthenticated(); }

void LeaderboardsGP::OnShowLeaderBoard() {
    if (IsSignedIn()) Platform().ShowLeaderboardUI("");
    else ShowGCAlert();
}

void LeaderboardsGP::ShowDailyLeaderBoard() {
    if (IsSignedIn()) Platform().ShowLeaderboardUI(dailyleaderboard);
}

void LeaderboardsGP::ShowOriginalLeaderBoard() {
    if (IsSignedIn()) Platform().ShowLeaderboardUI(leaderboardOriginal);
}

void LeaderboardsGP::ShowTimeBasedLeaderBoard() {
    if (IsSignedIn()) Platform().ShowLeaderboardUI(leaderboardTimeBased);
}

void LeaderboardsGP::ReportScore(int64_t score, const std::string& boardId) {
    // Signed out: the total is not kept; the next game's submission carries a newer one.
    if (!IsSignedIn()) return;
    Platform().ReportScore(score, boardId,
                           [](bool success) { Debug::Log(success ? "Update Score Success" : "Update Score Fail"); });
}

void LeaderboardsGP::OnAddScoreToLeaderBorad(int64_t scoreToAdd) { ReportScore(scoreToAdd, leaderboard); }
void LeaderboardsGP::OnAddScoreToDailyLeaderBorad(int64_t scoreToAdd) { ReportScore(scoreToAdd, dailyleaderboard); }
void LeaderboardsGP::OnAddScoreToOriginalLeaderBoard(int64_t scoreToAdd) {
    ReportScore(scoreToAdd, leaderboardOriginal);
}
void LeaderboardsGP::OnAddScoreToTimeBasedLeaderBoard(int64_t scoreToAdd) {
    ReportScore(scoreToAdd, leaderboardTimeBased);
}

void LeaderboardsGP::OnLogOut() { Platform().SignOut(); }

void LeaderboardsGP::ShowGCAlert() { Trigger(gcAlertAnimator, "Show"); }

void LeaderboardsGP::HideGCAlert() { Trigger(gcAlertAnimator, "Hide"); }

void LeaderboardsGP::ShowWeeklyWindow(bool show) {
    if (!show) {
        Trigger(weeklyWindowAnimator, "Hide");
        return;
    }
    if (!IsSignedIn()) return;
    if (loadingText) loadingText->SetActive(true);
    if (playerPlusPosition) playerPlusPosition->SetActive(false);
    for (size_t i = 0; i < 5; ++i) {
        if (i < playerNames.size() && playerNames[i]) playerNames[i]->text = "";
        if (i < playerScores.size() && playerScores[i]) playerScores[i]->text = "";
        if (i < playerBacks.size() && playerBacks[i]) playerBacks[i]->color = Color{0, 0, 0, 0};
    }
    if (topPlayerName) topPlayerName->text = "";
    if (topPlayerScore) topPlayerScore->text = "";
    getWeeklyTop();
    Trigger(weeklyWindowAnimator, "Show");
}

void LeaderboardsGP::ShowDailyWindow(bool show) { ShowWeeklyWindow(show); }

void LeaderboardsGP::getWeeklyTop() {
    if (!IsSignedIn()) return;
    Debug::LogWarning("getWeeklyTop: score lists are not available from the game-services platform yet");
}

void LeaderboardsGP::getLocalPlayerScore() {
    if (!IsSignedIn()) return;
    Debug::LogWarning("getLocalPlayerScore: score queries are not available from the game-services platform yet");
}

// ---- the match ------------------------------------------------------------------------
// Rooms are not part of the platform yet: what needs no room is done, the rest is logged.

void LeaderboardsGP::MatchNotAvailable(const char* operation) {
    Debug::LogWarning(std::string(operation) + ": real-time rooms are not available yet");
}

void LeaderboardsGP::CreateQuickGame() {
    if (!IsSignedIn()) {
        DebugMultiplayerText("User isn't authenticated!");
        ShowGCAlert();
        return;
    }
    ClearDebugMultiplayerText();
    DebugMultiplayerText("User authenticated. Creating game...");
    state = States::NotConnected;
    masterId.clear();
    answeredPlayers = 0;
    readyPlayers = 0;
    masterOfTheGame = false;
    willPlaySingle = false;
    randNumbers.clear();
    MatchNotAvailable("CreateQuickGame");
}

void LeaderboardsGP::CloseConnection() {
    Trigger(connectingAnimator, "Hide");
    LeaveMultiplayerGame();
}

void LeaderboardsGP::ShowErrorConnection() { LeaveMultiplayerGame(); }

void LeaderboardsGP::LeaveMultiplayerGame() { MatchNotAvailable("LeaveMultiplayerGame"); }

void LeaderboardsGP::ExitToMenu() {
    if (gameUiScript) gameUiScript->GoMenu();
}

void LeaderboardsGP::LoadGameMultiplayerUI() { MatchNotAvailable("LoadGameMultiplayerUI"); }

std::string LeaderboardsGP::GetMyParticipantId() const { return {}; }

void LeaderboardsGP::CheckIfAllPlayersReady() { MatchNotAvailable("CheckIfAllPlayersReady"); }

void LeaderboardsGP::SendRandomNumber() {
    randNumber = Chance::game().Range(0, 32000);
    MatchNotAvailable("SendRandomNumber");
}

void LeaderboardsGP::AddRandomNumber(int number) {
    randNumbers.push_back(number);
    MatchNotAvailable("AddRandomNumber");
}

void LeaderboardsGP::CheckIfMasterExist() { MatchNotAvailable("CheckIfMasterExist"); }

void LeaderboardsGP::ChooseQuestion() { MatchNotAvailable("ChooseQuestion"); }

void LeaderboardsGP::ShowQuestById(int questId) {
    if (logicScript) logicScript->GetQuestionById(questId);
}

void LeaderboardsGP::PlayerAnswered(const std::string& participantId, bool localPlayer) {
    if (participantId != "playerQuit") ++answeredPlayers;
    (void)localPlayer;
    MatchNotAvailable("PlayerAnswered");
}

void LeaderboardsGP::CheckAnswer() {
    if (logicScript) logicScript->StartTickToCheckAnswers();
}

void LeaderboardsGP::PlayerAnswerChecked(bool, const std::string&) { MatchNotAvailable("PlayerAnswerChecked"); }

void LeaderboardsGP::AnimateLifelineUse(int, const std::string&) { MatchNotAvailable("AnimateLifelineUse"); }

void LeaderboardsGP::ChangePlayerAvatarUponQuit(const std::string&) { MatchNotAvailable("ChangePlayerAvatarUponQuit"); }

void LeaderboardsGP::ResetPlayerStatusUI() {}

void LeaderboardsGP::SavePlayerTimerValue(const std::string&) {}

void LeaderboardsGP::ContinueAfterWin() {
    Trigger(winnerAnimator, "Hide");
    willPlaySingle = true;
    ChooseQuestion();
}

void LeaderboardsGP::LeaveAfterWin() {
    Trigger(winnerAnimator, "Hide");
    LeaveMultiplayerGame();
    if (logicScript) logicScript->GameOver();
}

void LeaderboardsGP::ClearDebugMultiplayerText() {
    MenuUI* menu = menuUiScript ? menuUiScript : World::Current().FindObjectOfType<MenuUI>(true);
    if (menu && menu->MenuDebugText) menu->MenuDebugText->text.clear();
}

void LeaderboardsGP::DebugMultiplayerText(const std::string& debugText) {
    MenuUI* menu = menuUiScript ? menuUiScript : World::Current().FindObjectOfType<MenuUI>(true);
    if (menu && menu->MenuDebugText) menu->MenuDebugText->text += "\n" + debugText;
}

void LeaderboardsGP::DebugGameState() {
    if (state == States::Ready) return;
    DebugMultiplayerText(std::string("GameState: ") + EnumNames<States>::names[static_cast<int>(state)]);
}

// ---- match messages -------------------------------------------------------------------

void LeaderboardsGP::SendReady() { MatchNotAvailable("SendReady"); }

void LeaderboardsGP::SendQuestionNo(int) {
    ResetPlayerStatusUI();
    MatchNotAvailable("SendQuestionNo");
}

void LeaderboardsGP::SendTimerStarted() { MatchNotAvailable("SendTimerStarted"); }

void LeaderboardsGP::SendUsedLifeline(int) { MatchNotAvailable("SendUsedLifeline"); }

void LeaderboardsGP::SendAnswered() {
    state = States::WaitingForAllToAnswer;
    MatchNotAvailable("SendAnswered");
}

void LeaderboardsGP::SendToCheckAnswers() { MatchNotAvailable("SendToCheckAnswers"); }

void LeaderboardsGP::SendAnswerChecked(bool) {
    state = States::WaitingForNewQuestion;
    MatchNotAvailable("SendAnswerChecked");
}

void LeaderboardsGP::SendMaster() { MatchNotAvailable("SendMaster"); }
