/*
 * Turns the platform's room callbacks into calls on the current LeaderboardsGP match and writes
 * status lines on the way. CreateQuickGame passes the listener to the game service; the room then
 * reports setup progress, connection, departures and raw messages through it. The callbacks move
 * the match's state between NotConnected, Ready and CheckingAnswer, and the handlers for leaving
 * read that state to decide how to react. The match may be absent, so its pointer is fetched
 * afresh in a callback and tested before use.
 */
#include "online/MultiplayerListener.h"

#include <algorithm>
#include <cstdio>

#include "menu/Localisation.h"
#include "online/LeaderboardsGP.h"
#include "platform/engine/Debug.h"
#include "quiz/GameLogic.h"

namespace {
LeaderboardsGP* Match() { return LeaderboardsGP::_instance; }

// "%g" drops trailing zeros: 20.0 gives "20" and 12.5 gives "12.5", where std::to_string would
// give "20.000000".
std::string Percent(float percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(percent));
    return text;
}
}  // namespace

MultiplayerListener& MultiplayerListener::Instance() {
    static MultiplayerListener listener;
    return listener;
}

void MultiplayerListener::ShowMPStatus(const std::string& message) {
    Debug::Log(message);
    if (auto* lb = Match()) lb->DebugMultiplayerText(message);
}

void MultiplayerListener::CreateQuickGame(bool quick) {
    // Without a Localisation the variation falls back to 0. Both branches below pass the same
    // number, so invited and random games carry the same variation.
    int variant = Localisation::_instance ? Localisation::_instance->GetMultiplayerVariationNo() : 0;
    ShowMPStatus("gameVariation: " + std::to_string(variant));
    auto number = static_cast<uint32_t>(variant);
    if (quick) {
        GameServices::Current().CreateQuickGame(minimumOpponents, maximumOpponents, number, this);
    } else {
        GameServices::Current().CreateWithInvitationScreen(minimumOpponents, maximumOpponents, number, this);
    }
}

void MultiplayerListener::OnRoomSetupProgress(float percent) {
    ShowMPStatus("We are " + Percent(percent) + "% done with setup");
}

void MultiplayerListener::OnRoomConnected(bool success) {
    auto* lb = Match();
    if (!success) {
        ShowMPStatus("Uh-oh. Encountered some error connecting to the room.");
        if (!lb) return;
        // The state is set before either way out: ExitToMenu when the game logic is already in
        // multiplayer, the error display otherwise, also when there is no logicScript.
        lb->state = LeaderboardsGP::States::NotConnected;
        if (lb->logicScript && lb->logicScript->multiplayer) {
            lb->ExitToMenu();
        } else {
            lb->ShowErrorConnection();
        }
        return;
    }
    // Ids kept from an earlier room would make OnPeersDisconnected take a returning player's next
    // departure for a repeat and skip it.
    disconnectedPeerIds.clear();
    ShowMPStatus("We are connected to the room! I would probably start our game now.");
    if (!lb) return;
    lb->state = LeaderboardsGP::States::Ready;
    lb->LoadGameMultiplayerUI();
    lb->SendReady();
}

void MultiplayerListener::OnLeftRoom() {
    ShowMPStatus("We have left the room. We should probably perform some clean-up tasks.");
    auto* lb = Match();
    if (!lb) return;
    if (lb->state == LeaderboardsGP::States::NotConnected || lb->state == LeaderboardsGP::States::WaitingForMaster)
        lb->ExitToMenu();
    // Set last, since the test above needs the state the match had when the room was left.
    lb->state = LeaderboardsGP::States::NotConnected;
}

void MultiplayerListener::OnParticipantLeft(const RoomParticipant& participant) {
    ShowMPStatus("OnParticipantLeft: " + participant.displayName);
    if (auto* lb = Match()) lb->ShowErrorConnection();
}

void MultiplayerListener::OnPeersConnected(const std::vector<std::string>& participantIds) {
    for (const auto& id : participantIds) ShowMPStatus("Player " + id + " has joined.");
}

void MultiplayerListener::OnPeersDisconnected(const std::vector<std::string>& participantIds) {
    ShowMPStatus("OnPeersDisconnected");
    auto* lb = Match();
    if (!lb) return;
    // In these two states a departure is only logged: the ids are not recorded and the match is
    // not told.
    if (lb->state == LeaderboardsGP::States::NotConnected || lb->state == LeaderboardsGP::States::Ready) {
        ShowMPStatus("Some troubles happened!");
        return;
    }
    for (const auto& id : participantIds) {
        if (std::find(disconnectedPeerIds.begin(), disconnectedPeerIds.end(), id) != disconnectedPeerIds.end()) {
            // A second report of the same departure changes nothing, not even the master check.
            ShowMPStatus("Player " + id + " ALREADY left.");
            return;
        }
        disconnectedPeerIds.push_back(id);
        ShowMPStatus("Player " + id + " has left.");
        lb->ChangePlayerAvatarUponQuit(id);
        // Takes the same path as a received answer, with the fixed word "playerQuit" in place of a
        // participant id.
        lb->PlayerAnswered("playerQuit", false);
    }
    // Runs once after the whole list, when each departed player has been recorded and reported to
    // the match.
    lb->CheckIfMasterExist();
}

void MultiplayerListener::OnRealTimeMessageReceived(bool /*isReliable*/, const std::string& senderId,
                                                    const std::vector<uint8_t>& data) {
    ShowMPStatus("We have received some gameplay messages from participant ID:" + senderId);
    // The type letter sits in the second byte, so a shorter message is dropped before data[1] is
    // read.
    if (data.size() < 2) return;
    ShowMPStatus("Message type = " + MatchMessages::TypeLetter(data[1]));
    MatchMessageRead read = MatchMessages::Read(data);
    // An unreadable message has left its type letter in the status text by now, but goes no
    // further.
    if (!read.ok()) return;
    auto* lb = Match();
    const MatchMessage& m = read.message;
    const std::string sender = " Sender: " + senderId;
    switch (m.type) {
        case MatchMessageType::Ready:
            ShowMPStatus("Received ready message." + sender);
            if (!lb) return;
            // Raised before the check runs, so the check finds this sender already counted.
            ++lb->readyPlayers;
            lb->CheckIfAllPlayersReady();
            break;
        case MatchMessageType::RandomNumber:
            ShowMPStatus("Received rand number: " + std::to_string(m.number) + sender);
            if (lb) lb->AddRandomNumber(m.number);
            break;
        case MatchMessageType::QuestionNo:
            ShowMPStatus("Received questNo: " + std::to_string(m.number) + sender);
            if (lb) lb->QuestionReceived(m.number);
            break;
        case MatchMessageType::TimerStarted:
            ShowMPStatus("Received timer started: " + senderId + sender);
            if (lb) lb->SavePlayerTimerValue(senderId);
            break;
        case MatchMessageType::UsedLifeline:
            ShowMPStatus("Received lifelineNo: " + std::to_string(m.number) + sender);
            if (lb) lb->AnimateLifelineUse(m.number, senderId);
            break;
        case MatchMessageType::Answered:
            ShowMPStatus("Received answered" + sender);
            if (lb) lb->PlayerAnswered(senderId, false);
            break;
        case MatchMessageType::ToCheckAnswers:
            ShowMPStatus("Received to check answers" + sender);
            if (!lb) return;
            // The state changes first, so CheckAnswer already runs in CheckingAnswer.
            lb->state = LeaderboardsGP::States::CheckingAnswer;
            lb->CheckAnswer();
            break;
        case MatchMessageType::AnswerChecked:
            ShowMPStatus(std::string("Received answer check: ") + (m.answeredRight ? "True" : "False") + sender);
            if (lb) lb->PlayerAnswerChecked(m.answeredRight, senderId);
            break;
        case MatchMessageType::Master:
            ShowMPStatus("Received master: " + senderId + sender);
            // The sender names itself: its id replaces whatever masterId held before.
            if (lb) lb->masterId = senderId;
            break;
    }
}
