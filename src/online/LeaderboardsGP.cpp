/*
 * Connects the game to the platform's game services: sign-in, score boards, and a quiz match in a
 * room of players. Board queries answer through callbacks, which check _instance, and for the
 * score window an opening counter, before they touch a widget. A match runs from CreateQuickGame
 * through ready messages to a draw of random numbers that names one master. The master picks the
 * questions and decides when all have answered, and the other devices follow its messages. The
 * state, answeredIds_, pendingQuestion_ and readyForQuestion_ carry a round from one message to
 * the next.
 */
#include "online/LeaderboardsGP.h"

#include <algorithm>
#include <limits>

#include "menu/MenuUI.h"
#include "online/MatchMessages.h"
#include "online/MultiplayerListener.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Settings.h"
#include "platform/engine/UI.h"
#include "platform/engine/Web.h"
#include "platform/engine/World.h"
#include "platform/gameservices/GameServices.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameLogic.h"
#include "quiz/GameUI.h"
#include "quiz/QuestionsHolder.h"

// Besides giving access to the component, this serves as a sign of life: the score callbacks
// compare it with their captured pointer before they read through that pointer.
LeaderboardsGP* LeaderboardsGP::_instance = nullptr;

template <>
struct EnumNames<LeaderboardsGP::States> {
    // Has to follow the order of the States values, as DebugGameState uses the value as an index:
    // 4 prints Answering. A state added to the enum needs its name at the same place here.
    static constexpr const char* names[] = {"NotConnected",          "Ready",       "WaitingForMaster",
                                            "WaitingForNewQuestion", "Answering",   "WaitingForAllToAnswer",
                                            "CheckingAnswer",        "GameFinished"};
};

namespace {
GameServices& Platform() { return GameServices::Current(); }

// Trigger and Show accept null, so an unbound widget is skipped without stopping the flow around
// it.
void Trigger(Animator* a, const char* trigger) {
    if (a) a->SetTrigger(trigger);
}

void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Bounds-checked access for the widget lists. An index below 0 or past the end gives null, which
// Show, Trigger and the tests at the call sites take as nothing to do: a list of three entries
// simply leaves slot 3 alone.
template <typename T>
T* At(const std::vector<T*>& list, int i) {
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : nullptr;
}

// Seats on the match screen. A fifth player would get no seat, yet would still count wherever the
// connected players are counted.
constexpr int kSlots = 4;
// Rows of the score table, and also the number of scores asked for around the player.
constexpr int kTopRows = 5;
}  // namespace

// The registered strings stand apart from the C++ identifiers, so renaming a member does not
// rename its entry. Odd spellings such as OnAddScoreToLeaderBorad are part of the registered name.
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
    t.Field("searchingText", &LeaderboardsGP::searchingText);
    t.Field("errorText", &LeaderboardsGP::errorText);
    t.Field("cancelButton", &LeaderboardsGP::cancelButton);
    t.Field("retryButton", &LeaderboardsGP::retryButton);
    t.Field("winnerAnimator", &LeaderboardsGP::winnerAnimator);
    t.Field("playersZone", &LeaderboardsGP::playersZone);
    t.Field("rightSprite", &LeaderboardsGP::rightSprite);
    t.Field("wrongSprite", &LeaderboardsGP::wrongSprite);
    t.Field("answeredSprite", &LeaderboardsGP::answeredSprite);
    t.Field("exitSprite", &LeaderboardsGP::exitSprite);
    t.Field("fiftySprite", &LeaderboardsGP::fiftySprite);
    t.Field("zalSprite", &LeaderboardsGP::zalSprite);
    t.Field("chanceSprite", &LeaderboardsGP::chanceSprite);
    t.Field("callSprite", &LeaderboardsGP::callSprite);
    t.Field("playerObj", &LeaderboardsGP::playerObj);
    t.Field("playerAvatar", &LeaderboardsGP::playerAvatar);
    t.Field("playerAvatarOutline", &LeaderboardsGP::playerAvatarOutline);
    t.Field("playerNick", &LeaderboardsGP::playerNick);
    t.Field("statusImageObj", &LeaderboardsGP::statusImageObj);
    t.Field("statusImage", &LeaderboardsGP::statusImage);
    t.Field("timeTextObj", &LeaderboardsGP::timeTextObj);
    t.Field("timeText", &LeaderboardsGP::timeText);
    t.Field("playerAnimator", &LeaderboardsGP::playerAnimator);
    t.Field("lifelineImage", &LeaderboardsGP::lifelineImage);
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
    t.Op("QuestionReceived", &LeaderboardsGP::QuestionReceived);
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
    // The boards belong to the maker's account, so the settings name them; the defaults stand otherwise.
    const Settings& settings = Settings::Current();
    // The pairs hold the addresses of the members, so the assignment below changes the component
    // itself and not a copy in the list.
    for (auto [key, board] :
         {std::pair{"leaderboardMain", &leaderboard}, std::pair{"leaderboardDaily", &dailyleaderboard},
          std::pair{"leaderboardOriginal", &leaderboardOriginal},
          std::pair{"leaderboardTimeBased", &leaderboardTimeBased}}) {
        std::string id = settings.Get(key);
        if (!id.empty()) *board = id;
    }
}

void LeaderboardsGP::Start() {
    if (topView) topView->SetActive(false);
    Platform().Activate();
    LogIn();
}

void LeaderboardsGP::OnDestroy() {
    // A second copy must leave the pointer alone when it goes, or the first one would be cut off
    // while still alive and its pending score callbacks would be dropped.
    if (_instance == this) _instance = nullptr;
}

// ---- session and leaderboards ---------------------------------------------------------

void LeaderboardsGP::LogIn() {
    // The outcome is only logged and nothing waits for it: the board methods and CreateQuickGame
    // ask IsSignedIn at the moment they are called.
    Platform().Authenticate([](bool success) { Debug::Log(success ? "Login Sucess" : "Login failed"); });
}

bool LeaderboardsGP::IsSignedIn() const { return Platform().IsAuthenticated(); }

void LeaderboardsGP::OnShowLeaderBoard() {
    if (IsSignedIn()) Platform().ShowLeaderboardUI("");
    else ShowGCAlert();
}

// Unlike OnShowLeaderBoard, the three openers for a single board do nothing when signed out and
// raise no alert.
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
    // One path for the four boards. The callback captures nothing, so it does not matter whether
    // this component still exists when the answer comes.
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

// Hiding needs no session, while showing without one leaves the window closed. Hiding does not
// advance the opening counter either, so late answers still fill the hidden window.
void LeaderboardsGP::ShowWeeklyWindow(bool show) {
    if (!show) {
        Trigger(weeklyWindowAnimator, "Hide");
        return;
    }
    if (!IsSignedIn()) return;
    if (loadingText) loadingText->SetActive(true);
    // LoadUsersAndDisplay only switches this on, so a badge left from an earlier opening has to be
    // taken down here.
    if (playerPlusPosition) playerPlusPosition->SetActive(false);
    for (size_t i = 0; i < 5; ++i) {
        if (i < playerNames.size() && playerNames[i]) playerNames[i]->text = "";
        if (i < playerScores.size() && playerScores[i]) playerScores[i]->text = "";
        if (i < playerBacks.size() && playerBacks[i]) playerBacks[i]->color = Color{0, 0, 0, 0};
    }
    if (topPlayerName) topPlayerName->text = "";
    if (topPlayerScore) topPlayerScore->text = "";
    // Called after the wipe, since an answer may arrive before the call returns and a later wipe
    // would erase it.
    getWeeklyTop();
    Trigger(weeklyWindowAnimator, "Show");
}

// Both names open the same window, whose queries read the daily board over a daily span.
void LeaderboardsGP::ShowDailyWindow(bool show) { ShowWeeklyWindow(show); }

// Sends two independent queries to one board: the single best score for the headline, and five
// scores centred on the player for the table. They may answer in either order, because each writes
// only its own widgets.
void LeaderboardsGP::getWeeklyTop() {
    if (!IsSignedIn()) return;
    // A window opened again while the last opening's answers are on their way shows only the new ones.
    const int opening = ++topWindowOpening_;
    LeaderboardsGP* self = this;
    // _instance is compared first: if the component has been destroyed, the test stops before self
    // is read. The counter comes next: with the answers of opening 3 on their way and the window
    // opened again as 4, those of 3 are dropped.
    auto current = [self, opening] { return _instance == self && self->topWindowOpening_ == opening; };

    ScoreQuery top{dailyleaderboard, ScoreStart::Top, 1, ScoreCollection::Public, ScoreSpan::Daily};
    Platform().LoadScores(top, [self, current](const std::vector<GameServicesScore>& scores) {
        if (!current()) return;
        if (scores.empty()) {
            Debug::Log("No scores loaded");
            return;
        }
        const std::string rank = std::to_string(scores[0].rank) + ". ";
        // The rank goes up alone at first, for example "1. ". The profile answer rewrites the line
        // with the name behind it, and if no profile comes the rank stays.
        if (self->topPlayerName) self->topPlayerName->text = rank;
        if (self->topPlayerScore) self->topPlayerScore->text = scores[0].formattedValue;
        std::vector<std::string> ids;
        ids.reserve(scores.size());
        for (const auto& s : scores) ids.push_back(s.userId);
        Platform().LoadUsers(ids, [self, current, rank](const std::vector<GameServicesProfile>& profiles) {
            if (!current() || profiles.empty()) return;
            if (self->topPlayerName) self->topPlayerName->text = rank + profiles[0].userName;
        });
    });

    ScoreQuery centred{dailyleaderboard, ScoreStart::PlayerCentred, kTopRows, ScoreCollection::Public,
                       ScoreSpan::Daily};
    Platform().LoadScores(centred, [self, current](const std::vector<GameServicesScore>& scores) {
        if (!current()) return;
        if (scores.empty()) {
            Debug::Log("No scores loaded");
            return;
        }
        std::vector<std::string> ids;
        ids.reserve(scores.size());
        for (const auto& s : scores) ids.push_back(s.userId);
        self->LoadUsersAndDisplay(ids, scores);
    });
}

// Fills the table in two steps: ranks, scores and row colours from the scores at hand, then the
// names once the profiles arrive. The first step writes all five rows, so with three scores the
// last two become blank and transparent.
void LeaderboardsGP::LoadUsersAndDisplay(const std::vector<std::string>& userIds,
                                         const std::vector<GameServicesScore>& scores) {
    const std::string localId = Platform().LocalUserId();
    const size_t listed = std::min(userIds.size(), scores.size());
    for (int i = 0; i < kTopRows; ++i) {
        std::string name;
        std::string score;
        Color back{0, 0, 0, 0};
        auto row = static_cast<size_t>(i);
        if (row < listed) {
            const GameServicesScore& s = scores[row];
            name = std::to_string(s.rank) + ". ";
            score = s.formattedValue;
            if (userIds[row] == localId) {
                back = localPlayerColor;
                // localPlayerTempRank holds the rank last seen, with 0 for none yet. A smaller
                // rank is better, so old minus new gives the places gained: from 12 to 9 shows +3,
                // from 9 to 11 shows -2, and no change shows 0.
                if (localPlayerTempRank != 0) {
                    int64_t d = localPlayerTempRank - s.rank;
                    if (playerPlusPositionText)
                        playerPlusPositionText->text = d >= 1 ? "+" + std::to_string(d) : std::to_string(d);
                    if (playerPlusPosition) {
                        playerPlusPosition->SetActive(true);
                        // The badge moves to the height of the player's own row, which can differ
                        // from one query to the next.
                        if (Image* rowBack = At(playerBacks, i))
                            playerPlusPosition->rect.anchoredPosition.y = rowBack->gameObject->rect.anchoredPosition.y;
                    }
                }
                // Stored after the comparison, ready for the next one; stored earlier, it would
                // make the difference 0. The clamp keeps a 64-bit rank from wrapping in the int.
                localPlayerTempRank = static_cast<int>(
                    std::clamp<int64_t>(s.rank, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            } else {
                back = playerColor;
            }
        }
        if (Text* t = At(playerNames, i)) t->text = name;
        if (Text* t = At(playerScores, i)) t->text = score;
        if (Image* b = At(playerBacks, i)) b->color = back;
    }

    LeaderboardsGP* self = this;
    const int opening = topWindowOpening_;
    // The ids and scores are captured by value, because the caller's lists may be gone by the time
    // the answer comes. The opening number is still the one getWeeklyTop tested just before it
    // called this method.
    Platform().LoadUsers(userIds, [self, opening, userIds, scores](const std::vector<GameServicesProfile>& profiles) {
        if (_instance != self || self->topWindowOpening_ != opening || profiles.empty()) return;
        for (int i = 0; i < kTopRows; ++i) {
            auto row = static_cast<size_t>(i);
            std::string name;
            // Names are paired with scores by position, so a row needs an entry in all three
            // lists. With five scores and four profiles the fifth name is left empty.
            if (row < userIds.size() && row < scores.size() && row < profiles.size())
                name = std::to_string(scores[row].rank) + ". " + profiles[row].userName;
            if (Text* t = At(self->playerNames, i)) t->text = name;
        }
        Show(self->loadingText, false);
    });
}

// Reads the player's own entry on the main board for two uses: the rank to compare with later, and
// a single restore of the stored money from the board's value.
void LeaderboardsGP::getLocalPlayerScore() {
    if (!IsSignedIn()) return;
    LeaderboardsGP* self = this;
    Platform().LoadFilteredScores(leaderboard, {Platform().LocalUserId()}, [self](const FilteredScores& result) {
        if (_instance != self || !result.done || result.scores.empty()) return;
        constexpr int64_t kMax = std::numeric_limits<int>::max();
        // A negative start becomes 0, the value LoadUsersAndDisplay reads as no earlier rank.
        self->localPlayerTempRank = static_cast<int>(std::clamp<int64_t>(result.rangeStart, 0, kMax));
        // Once this key exists the stored amounts are no longer touched here, while the rank above
        // is refreshed all the same.
        if (PlayerPrefs::HasKey("restoredHighscore")) return;
        // A board value past what the preference holds is kept at the largest it can hold, never wrapped.
        const int value = static_cast<int>(std::clamp<int64_t>(result.localUserValue, 0, kMax));
        // The restore can only raise the high score: 20000 stored and 50000 on the board puts
        // 50000 in both keys, while 80000 stored leaves both as they are.
        if (PlayerPrefs::GetInt("highscore", 0) < value) {
            PlayerPrefs::SetInt("highscore", value);
            PlayerPrefs::SetInt("playermoney", value);
            MenuUI* menu = self->menuUiScript ? self->menuUiScript : World::Current().FindObjectOfType<MenuUI>(true);
            if (menu) menu->ShowHighscore();
        }
        // Set even when nothing was raised, but reached only with a finished, non-empty answer, so
        // a failed request leaves the restore open for a later call.
        PlayerPrefs::SetInt("restoredHighscore", 1);
    });
}

// ---- the match ------------------------------------------------------------------------

void LeaderboardsGP::CreateQuickGame() {
    if (!IsSignedIn()) {
        DebugMultiplayerText("User isn't authenticated!");
        ShowGCAlert();
        return;
    }
    // DebugMultiplayerText only appends, so each search starts the text afresh.
    ClearDebugMultiplayerText();
    DebugMultiplayerText("User authenticated. Creating game...");
    Show(searchingText, true);
    Show(errorText, false);
    Show(cancelButton, true);
    Show(retryButton, false);
    Trigger(connectingAnimator, "Show");
    // Reset before the search: a platform may answer before the call returns.
    state = States::NotConnected;
    masterId.clear();
    answeredPlayers = 0;
    readyPlayers = 0;
    masterOfTheGame = false;
    willPlaySingle = false;
    randNumbers.clear();
    participantsUITemp.clear();
    answeredIds_.clear();
    // -1 marks that no question is kept, since ChooseQuestion takes any id from 0 up as a kept
    // one.
    pendingQuestion_ = -1;
    readyForQuestion_ = false;
    MultiplayerListener::Instance().CreateQuickGame(true);
}

void LeaderboardsGP::CloseConnection() {
    Trigger(connectingAnimator, "Hide");
    // All four are put back to visible as the window closes; CreateQuickGame picks the right ones
    // again before it next triggers the window.
    for (GameObject* o : {searchingText, errorText, cancelButton, retryButton}) Show(o, true);
    LeaveMultiplayerGame();
}

// Leaves the room, then turns the search window into its error form: the error text and the retry
// button replace the searching text and the cancel button. The window itself is not triggered
// here, so it has to be open already.
void LeaderboardsGP::ShowErrorConnection() {
    LeaveMultiplayerGame();
    Show(searchingText, false);
    Show(errorText, true);
    Show(cancelButton, false);
    Show(retryButton, true);
}

void LeaderboardsGP::LeaveMultiplayerGame() { Platform().LeaveRoom(); }

void LeaderboardsGP::ExitToMenu() {
    if (gameUiScript) gameUiScript->GoMenu();
}

// Moves from the search window to the game screen: starts the multiplayer game in the logic, seats
// the connected players and opens the device for the first question.
void LeaderboardsGP::LoadGameMultiplayerUI() {
    Trigger(connectingAnimator, "Hide");
    for (GameObject* o : {searchingText, errorText, cancelButton, retryButton}) Show(o, true);
    if (gameUiScript) gameUiScript->ShowGame(true);
    if (logicScript) logicScript->NewGame(true);
    // All seats are emptied first, as an earlier match may have filled more of them than this one
    // does.
    for (int i = 0; i < kSlots; ++i) {
        Show(At(playerObj, i), false);
        Show(At(playerAvatarOutline, i), false);
    }
    // The seating is a copy taken once per match, and SlotOf searches it. A player who leaves
    // therefore keeps the seat, and the others do not shift.
    participantsUITemp = GetAllPlayers();
    const std::string myId = GetMyParticipantId();
    for (int i = 0; i < kSlots && static_cast<size_t>(i) < participantsUITemp.size(); ++i) {
        const RoomParticipant& p = participantsUITemp[static_cast<size_t>(i)];
        Show(At(playerObj, i), true);
        Show(At(statusImageObj, i), false);
        Show(At(timeTextObj, i), false);
        if (Text* nick = At(playerNick, i)) nick->text = p.displayName;
        Show(At(playerAvatarOutline, i), p.participantId == myId);
        // Undoes the grey that ChangePlayerAvatarUponQuit may have given this seat in an earlier
        // match.
        if (Image* avatar = At(playerAvatar, i)) avatar->color = Color{1, 1, 1, 1};
    }
    Show(playersZone, true);
    answeredIds_.clear();
    pendingQuestion_ = -1;
    // With this set, a question from the room is shown on arrival and not kept.
    readyForQuestion_ = true;
}

std::string LeaderboardsGP::GetMyParticipantId() const { return Platform().GetSelf().participantId; }

std::vector<RoomParticipant> LeaderboardsGP::GetAllPlayers() const { return Platform().GetConnectedParticipants(); }

// The added one stands for this device: with three players connected, readyPlayers has to be 2.
// The test is for equality, so a count that does not match the room starts no draw.
void LeaderboardsGP::CheckIfAllPlayersReady() {
    if (GetAllPlayers().size() != static_cast<size_t>(readyPlayers) + 1) return;
    state = States::WaitingForMaster;
    SendRandomNumber();
}

// Draws this device's number for the choice of a master. It stays in randNumber and only the
// others' numbers go into randNumbers, hence the added one: a room of three is settled once two
// numbers are in. They may have come before this draw, so the count is tested here as well as in
// AddRandomNumber.
void LeaderboardsGP::SendRandomNumber() {
    randNumber = Chance::game().Range(0, 32000);
    Send(MatchMessage::RandomNumber(randNumber));
    if (GetAllPlayers().size() == randNumbers.size() + 1) CheckRandNumbers();
}

void LeaderboardsGP::AddRandomNumber(int number) {
    randNumbers.push_back(number);
    if (GetAllPlayers().size() == randNumbers.size() + 1) CheckRandNumbers();
}

// Each device compares the same numbers, so they agree on the outcome without a further message:
// of 120, 8700 and 431, the device that drew 8700 becomes master and the other two clear
// masterOfTheGame.
void LeaderboardsGP::CheckRandNumbers() {
    DebugMultiplayerText("Checking random numbers...");
    DebugGameState();
    int highest = randNumber;
    for (int n : randNumbers) highest = std::max(highest, n);
    // randNumbers lacks this device's own number, so it is added by hand: own 500 against 500 and
    // 20 gives 1 + 1 = 2, a tie; own 20 against 500 and 431 gives 1 + 0 = 1, no tie.
    const bool tied = std::count(randNumbers.begin(), randNumbers.end(), highest) + (randNumber == highest ? 1 : 0) > 1;
    if (tied) {
        // Two highest numbers would make two masters: every device sees the tie and draws again.
        DebugMultiplayerText("Same highest number drawn twice: drawing again");
        // Emptied before the new draw, or the numbers of the tied round would count toward the
        // next one.
        randNumbers.clear();
        SendRandomNumber();
        return;
    }
    // Only the draw started by CheckIfAllPlayersReady moves the state on. In a draw held because
    // the master is gone, the state still tells where the round stood, and the new master resumes
    // from there.
    if (state == States::WaitingForMaster) state = States::WaitingForNewQuestion;
    masterOfTheGame = randNumber == highest;
    if (masterOfTheGame) {
        DebugMultiplayerText("You are the master!");
        DebugGameState();
        masterId = GetMyParticipantId();
        randNumbers.clear();
        // The old master may have gone before it called for the check. answeredIds_ is filled on
        // devices that are not master too, so the new one can judge at once who has answered. In
        // the Answering state nothing is due yet: the next PlayerAnswered makes the test.
        if (state == States::WaitingForAllToAnswer) {
            DebugMultiplayerText("Players count: " + std::to_string(GetAllPlayers().size()));
            DebugMultiplayerText("answeredPlayers: " + std::to_string(answeredPlayers));
            CheckWhenAllAnswered();
        } else if (state == States::WaitingForNewQuestion) {
            DebugMultiplayerText("Choosing new question");
            ChooseQuestion();
        }
    }
    randNumbers.clear();
}

// Looks for masterId among the connected players and draws again if it is missing. A draw settles
// only when there is a number for each connected device, so after a departure the remaining
// devices all have to take part.
void LeaderboardsGP::CheckIfMasterExist() {
    if (masterOfTheGame) return;
    bool found = false;
    for (const auto& p : GetAllPlayers()) {
        if (p.participantId != masterId) continue;
        DebugMultiplayerText("master still exist");
        found = true;
    }
    if (found) return;
    DebugMultiplayerText("NO master!!!");
    SendRandomNumber();
}

void LeaderboardsGP::ChooseQuestion() {
    const size_t connected = GetAllPlayers().size();
    DebugMultiplayerText("Players count: " + std::to_string(connected));
    // The last player left gets the winner window and a choice: ContinueAfterWin sets
    // willPlaySingle and calls this method again, while LeaveAfterWin ends the game. Until then
    // the round's fields stay as they were.
    if (connected == 1 && !willPlaySingle) {
        DebugMultiplayerText("Only one player left!");
        Trigger(winnerAnimator, "Show");
        return;
    }
    DebugMultiplayerText(std::string("Choose question? You are master: ") + TrueFalse(masterOfTheGame));
    answeredPlayers = 0;
    // From here on the device can take the next question. The master has the logic pick one;
    // another device shows the one kept in pendingQuestion_ or, with none kept, waits for
    // QuestionReceived.
    readyForQuestion_ = true;
    if (masterOfTheGame) {
        pendingQuestion_ = -1;
        state = States::Answering;
        if (logicScript) logicScript->ChooseQuestion();
    } else if (pendingQuestion_ >= 0) {
        ShowQuestionFromRoom(pendingQuestion_);
    }
}

void LeaderboardsGP::QuestionReceived(int questId) {
    if (!readyForQuestion_) {
        // The last question is still being checked or shown on this device: this one waits its turn.
        pendingQuestion_ = questId;
        DebugMultiplayerText("Question " + std::to_string(questId) + " kept until this one is done");
        return;
    }
    ShowQuestionFromRoom(questId);
}

// Shows a question that the master sent and closes the device to further ones. While question 42
// is up, readyForQuestion_ is false, so an arriving 57 is kept; the next ChooseQuestion shows 57
// and pendingQuestion_ goes back to -1.
void LeaderboardsGP::ShowQuestionFromRoom(int questId) {
    pendingQuestion_ = -1;
    readyForQuestion_ = false;
    state = States::Answering;
    ShowQuestById(questId);
    ResetPlayerStatusUI();
    SendTimerStarted();
}

void LeaderboardsGP::ShowQuestById(int questId) {
    if (!logicScript) return;
    auto* bank = QuestionsHolder::_instance;
    if (bank && !bank->GetQuestById(questId)) {
        // Another edition's bank or an older database: the player still gets a question of this rung.
        if (Quest* stand_in = bank->GetQuestionForDifficulty(logicScript->questionNo)) {
            DebugMultiplayerText("Question " + std::to_string(questId) + " is not in this bank: showing one of rung " +
                                 std::to_string(logicScript->questionNo));
            logicScript->GetQuestionById(stand_in->id);
            return;
        }
    }
    logicScript->GetQuestionById(questId);
}

// Compares ids, not counts. Say A answers and leaves, then B answers while C is still thinking:
// two answers match two connected players, but C's id is missing, so the round goes on.
bool LeaderboardsGP::AllConnectedAnswered() const {
    auto players = GetAllPlayers();
    // all_of is true for an empty range, so without this line an empty room would count as one
    // where everyone has answered.
    if (players.empty()) return false;
    return std::all_of(players.begin(), players.end(), [&](const RoomParticipant& p) {
        return std::find(answeredIds_.begin(), answeredIds_.end(), p.participantId) != answeredIds_.end();
    });
}

// Only the master closes the round: it tells the others to check, then starts its own check. The
// CheckingAnswer state keeps a late report or a departure from closing the same round twice;
// SendAnswerChecked ends that state.
void LeaderboardsGP::CheckWhenAllAnswered() {
    if (!masterOfTheGame || state == States::CheckingAnswer || !AllConnectedAnswered()) return;
    SendToCheckAnswers();
    CheckAnswer();
    state = States::CheckingAnswer;
}

// Records one answer and marks the player's seat, then lets the master test whether the round is
// complete. For the local player the id passed in is ignored and the room's own id is used.
void LeaderboardsGP::PlayerAnswered(const std::string& participantId, bool localPlayer) {
    // The value "playerQuit" records no answer and only repeats the test, because a departure can
    // complete the round: if A and B have answered and C leaves, nobody is left to wait for.
    if (participantId != "playerQuit") {
        ++answeredPlayers;
        const std::string id = localPlayer ? GetMyParticipantId() : participantId;
        // A repeated report adds no second id, though answeredPlayers still counts it. The end of
        // the round rests on the ids; the count goes only into the debug text here.
        if (std::find(answeredIds_.begin(), answeredIds_.end(), id) == answeredIds_.end()) answeredIds_.push_back(id);
        int slot = SlotOf(id);
        if (slot >= 0) {
            Show(At(statusImageObj, slot), true);
            if (Image* icon = At(statusImage, slot)) icon->sprite = answeredSprite;
            Show(At(timeTextObj, slot), false);
        }
    }
    CheckWhenAllAnswered();
}

void LeaderboardsGP::CheckAnswer() {
    // Answers from here on are for the next question.
    answeredIds_.clear();
    if (logicScript) logicScript->StartTickToCheckAnswers();
}

// Finds the seat by the copy made at the start of the match, so it also works for a player who has
// left. Gives -1 for an unknown id or a player beyond the fourth, and the callers then leave the
// screen alone.
int LeaderboardsGP::SlotOf(const std::string& participantId) const {
    for (int i = 0; i < kSlots && static_cast<size_t>(i) < participantsUITemp.size(); ++i)
        if (participantsUITemp[static_cast<size_t>(i)].participantId == participantId) return i;
    return -1;
}

// Replaces the answered mark at the player's seat with the verdict.
void LeaderboardsGP::PlayerAnswerChecked(bool rightAnswer, const std::string& participantId) {
    int slot = SlotOf(participantId);
    if (slot < 0) return;
    Show(At(statusImageObj, slot), true);
    if (Image* icon = At(statusImage, slot)) icon->sprite = rightAnswer ? rightSprite : wrongSprite;
    Show(At(timeTextObj, slot), false);
}

void LeaderboardsGP::AnimateLifelineUse(int lifelineNo, const std::string& participantId) {
    int slot = SlotOf(participantId);
    if (slot < 0) return;
    std::shared_ptr<Sprite> picture;
    // The numbers are the ones SendUsedLifeline carries, so both ends must agree on them. They do
    // not follow the order in which the sprites are registered: 3 is callSprite and 4 is
    // chanceSprite.
    switch (lifelineNo) {
        case 1: picture = fiftySprite; break;
        case 2: picture = zalSprite; break;
        case 3: picture = callSprite; break;
        case 4: picture = chanceSprite; break;
        default: break;
    }
    // No picture for a number outside the four: the slot still jumps, with nothing on it.
    if (Image* icon = At(lifelineImage, slot)) {
        icon->sprite = picture;
        icon->setEnabled(picture != nullptr);
    }
    Trigger(At(playerAnimator, slot), "Jack");
}

// Changes only the look of the seat. Who still counts in the round comes from the platform's list
// of connected players, not from here.
void LeaderboardsGP::ChangePlayerAvatarUponQuit(const std::string& participantId) {
    int slot = SlotOf(participantId);
    if (slot < 0) return;
    Show(At(statusImageObj, slot), true);
    if (Image* icon = At(statusImage, slot)) icon->sprite = exitSprite;
    if (Image* avatar = At(playerAvatar, slot)) avatar->color = Color{0.5f, 0.5f, 0.5f, 1};
}

// Runs at each new question. It also hides the exit picture of a player who has left; the grey
// avatar is not touched and goes on marking that seat.
void LeaderboardsGP::ResetPlayerStatusUI() {
    for (int i = 0; i < kSlots; ++i) {
        Show(At(statusImageObj, i), false);
        Show(At(timeTextObj, i), false);
    }
}

void LeaderboardsGP::SavePlayerTimerValue(const std::string&) {}

void LeaderboardsGP::ContinueAfterWin() {
    Trigger(winnerAnimator, "Hide");
    // Has to be set before ChooseQuestion, which would otherwise find a single player again and
    // bring the winner window straight back.
    willPlaySingle = true;
    ChooseQuestion();
}

// The other way out of the winner window: the room is given up before the logic ends the game.
void LeaderboardsGP::LeaveAfterWin() {
    Trigger(winnerAnimator, "Hide");
    LeaveMultiplayerGame();
    if (logicScript) logicScript->GameOver();
}

void LeaderboardsGP::ClearDebugMultiplayerText() {
    // Prefers the bound menu and searches the world only when there is none. With neither, there
    // is nothing to clear.
    MenuUI* menu = menuUiScript ? menuUiScript : World::Current().FindObjectOfType<MenuUI>(true);
    if (menu && menu->MenuDebugText) menu->MenuDebugText->text.clear();
}

void LeaderboardsGP::DebugMultiplayerText(const std::string& debugText) {
    MenuUI* menu = menuUiScript ? menuUiScript : World::Current().FindObjectOfType<MenuUI>(true);
    if (menu && menu->MenuDebugText) menu->MenuDebugText->text += "\n" + debugText;
}

void LeaderboardsGP::DebugGameState() {
    // The Ready state is left out of the debug text.
    if (state == States::Ready) return;
    DebugMultiplayerText(std::string("GameState: ") + EnumNames<States>::names[static_cast<int>(state)]);
}

namespace {
// Resumes once a frame until the download is through; the slot shows black until then, and on an error.
Routine DownloadAvatar(std::string url, Image* avatarImage) {
    // The url is a parameter by value because the routine outlives the call that starts it: after
    // the first co_await the caller's string may be gone, while the copy lives on in the routine.
    // The fallback is a single opaque black pixel.
    auto black = std::make_shared<Sprite>();
    black->width = 1;
    black->height = 1;
    black->rgba = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{0, 0, 0, 255});
    std::shared_ptr<Sprite> picture = black;
    if (url.empty()) {
        MultiplayerListener::ShowMPStatus("No URL found.");
    } else {
        auto request = WebRequest::GetTexture(url);
        request->Send();
        while (request->result() == WebResult::InProgress) co_await NextFrame{};
        auto downloaded = std::make_shared<Sprite>();
        std::vector<uint8_t> bytes(request->data().begin(), request->data().end());
        // Both failures fall through with picture still black, so the one assignment at the end
        // covers each outcome. ReadPngSize tests the format and fills in the width and height in
        // one go, and the bytes are moved only after it has read them.
        if (request->result() != WebResult::Success) {
            MultiplayerListener::ShowMPStatus("Error downloading image: " + request->error());
        } else if (!Resources::ReadPngSize(bytes, downloaded->width, downloaded->height)) {
            MultiplayerListener::ShowMPStatus("Error downloading image: not a PNG picture");
        } else {
            downloaded->png = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
            picture = downloaded;
        }
    }
    if (avatarImage) avatarImage->sprite = picture;
}
}  // namespace

void LeaderboardsGP::LoadAvatar(const std::string& AvatarURL, Image* avatarImage) {
    StartCoroutine(DownloadAvatar(AvatarURL, avatarImage));
}

// ---- match messages -------------------------------------------------------------------

void LeaderboardsGP::Send(const MatchMessage& message) {
    // The match messages below all pass through here and ask for reliable delivery. The round
    // depends on it: if a connected player's Answered message were lost, the master would go on
    // waiting.
    Platform().SendReliableMessageToAll(MatchMessages::Build(message));
}

void LeaderboardsGP::SendReady() {
    Send(MatchMessage::Ready());
    // The others may all have reported ready before this device, and then no further message would
    // come to start the draw.
    CheckIfAllPlayersReady();
}

// The master's counterpart of ShowQuestionFromRoom: the marks of the last round go and the device
// closes to further questions before the number is sent, so that an early answer to it is not
// wiped off the screen.
void LeaderboardsGP::SendQuestionNo(int questionNo) {
    ResetPlayerStatusUI();
    pendingQuestion_ = -1;
    readyForQuestion_ = false;
    Send(MatchMessage::QuestionNo(questionNo));
}

void LeaderboardsGP::SendTimerStarted() { Send(MatchMessage::TimerStarted()); }

void LeaderboardsGP::SendUsedLifeline(int lifelineNo) { Send(MatchMessage::UsedLifeline(lifelineNo)); }

// Moves the state only; the answer itself is recorded by PlayerAnswered. That call can take the
// master on to CheckingAnswer, so it belongs after this one, which would otherwise set the state
// back.
void LeaderboardsGP::SendAnswered() {
    state = States::WaitingForAllToAnswer;
    Send(MatchMessage::Answered());
}

void LeaderboardsGP::SendToCheckAnswers() { Send(MatchMessage::ToCheckAnswers()); }

// Ends CheckingAnswer on this device, which lets the next round be closed in its turn. If the
// master leaves now, a newly drawn one finds WaitingForNewQuestion and goes on by choosing a
// question.
void LeaderboardsGP::SendAnswerChecked(bool answeredRight) {
    state = States::WaitingForNewQuestion;
    Send(MatchMessage::AnswerChecked(answeredRight));
}

void LeaderboardsGP::SendMaster() { Send(MatchMessage::Master()); }
