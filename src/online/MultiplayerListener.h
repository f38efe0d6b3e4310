#pragma once
// Receives the room's events and messages for the match and hands each to LeaderboardsGP. A plain
// object made on first use and kept for the rest of the run, since the platform holds on to it.
#include <cstdint>
#include <string>
#include <vector>

#include "online/MatchMessages.h"
#include "platform/gameservices/GameServices.h"

class MultiplayerListener : public RoomListener {
public:
    static MultiplayerListener& Instance();

    uint32_t minimumOpponents = 1;
    uint32_t maximumOpponents = 1;
    std::vector<std::string> disconnectedPeerIds;  // who left the current room

    static constexpr int _readyMessageLength = MatchMessages::_readyMessageLength;
    static constexpr int _randomNumberMessageLength = MatchMessages::_randomNumberMessageLength;
    static constexpr int _usedLifelineMessageLength = MatchMessages::_usedLifelineMessageLength;
    static constexpr int _answeredMessageLength = MatchMessages::_answeredMessageLength;
    static constexpr int _masterMessageLength = MatchMessages::_masterMessageLength;
    static constexpr int _checkAnswersMessageLength = MatchMessages::_checkAnswersMessageLength;
    static constexpr int _timerStartedMessageLength = MatchMessages::_timerStartedMessageLength;
    static constexpr int _answerCheckMessageLength = MatchMessages::_answerCheckMessageLength;
    static constexpr int _questionNoMessageLength = MatchMessages::_questionNoMessageLength;

    // Searches a quick match with random opponents of this edition; false opens the platform's
    // invitation screen instead.
    void CreateQuickGame(bool quick);
    // A line of the match's status text, and of the debug log.
    static void ShowMPStatus(const std::string& message);

    void OnRoomSetupProgress(float percent) override;
    void OnRoomConnected(bool success) override;
    void OnLeftRoom() override;
    void OnParticipantLeft(const RoomParticipant& participant) override;
    void OnPeersConnected(const std::vector<std::string>& participantIds) override;
    void OnPeersDisconnected(const std::vector<std::string>& participantIds) override;
    void OnRealTimeMessageReceived(bool isReliable, const std::string& senderId,
                                   const std::vector<uint8_t>& data) override;
};
