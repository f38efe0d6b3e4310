#pragma once
// One game's connection to the hub: its frames in, its sign-in, and its queue of frames out.
// Everything of a connection runs on its own strand; other connections reach it only through
// Deliver and Join, which post to that strand.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "server/hub/Frame.h"

namespace services::hub {

class Hub;
class Room;

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Hub& hub, asio::ip::tcp::socket socket);
    void Start();                           // sends hello and reads
    void Deliver(Bytes frame);              // queues a frame to write (any thread)
    void Join(std::shared_ptr<Room> room);  // the lobby made a room with this player (any thread)
    // A room made through the shared lobby, its participants in join order (any thread).
    void JoinShared(std::string room, nlohmann::json participants);
    void Close();  // any thread; idempotent

private:
    void Read();
    void TakeFrames();
    void OnFrame(FrameKind kind, std::vector<uint8_t> body);
    void OnControl(const nlohmann::json& request);
    void OnSend(const std::vector<uint8_t>& message);
    nlohmann::json SignIn(const nlohmann::json& request, bool registering);
    nlohmann::json QuickMatch(const nlohmann::json& request);
    nlohmann::json Scores(const std::string& op, const nlohmann::json& request);
    void LeaveRoom();
    bool InRoom() const;
    bool Dequeue();  // out of the quick-match queue; false when it was in none
    void Answer(const nlohmann::json& answer);
    void Event(const nlohmann::json& event);
    void Write();
    void ArmHeartbeat();
    void CloseNow(const char* why);

    Hub& hub_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer heartbeat_;
    static constexpr size_t kReadChunk = 1024;
    std::vector<uint8_t> in_;  // bytes read, the first used_ of them not yet taken as frames
    size_t used_ = 0;
    std::deque<Bytes> out_;
    size_t outBytes_ = 0;
    bool writing_ = false;
    bool closed_ = false;
    std::chrono::steady_clock::time_point lastHeard_;

    std::string nonceHex_;
    bool signedIn_ = false;
    std::string playerId_;
    std::string name_;
    bool queued_ = false;
    std::shared_ptr<Room> room_;
    std::string ticket_;      // names this connection to the shared lobby
    std::string sharedRoom_;  // the room in the shared lobby, or empty
};

}  // namespace services::hub
