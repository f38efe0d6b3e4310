#include "platform/gameservices/GameServices.h"

#include <utility>

#include "platform/engine/Debug.h"

using nlohmann::json;

namespace {
// No platform installed: the player is never signed in and nothing leaves the game.
class SignedOutServices : public GameServices {
public:
    void Activate() override {}
    void Authenticate(Done done) override {
        if (done) done(false);
    }
    bool IsAuthenticated() const override { return false; }
    std::string LocalUserId() const override { return {}; }
    void SignOut() override {}
    void ReportScore(int64_t, const std::string&, Done done) override {
        if (done) done(false);
    }
    void ShowLeaderboardUI(const std::string&) override {}
    void ReportProgress(const std::string&, double, Done done) override {
        if (done) done(false);
    }
    void ShowAchievementsUI() override {}
    void LoadScores(const ScoreQuery&, ScoresLoaded loaded) override {
        if (loaded) loaded({});
    }
    void LoadUsers(const std::vector<std::string>&, ProfilesLoaded loaded) override {
        if (loaded) loaded({});
    }
    void LoadFilteredScores(const std::string&, const std::vector<std::string>&, FilteredScoresLoaded loaded) override {
        // A default FilteredScores has done == false, so this reads as a failed query and not as a
        // board without rows.
        if (loaded) loaded({});
    }
    // Without a platform there is no room to join: the search fails at once.
    void CreateQuickGame(uint32_t, uint32_t, uint32_t, RoomListener* listener) override {
        if (listener) listener->OnRoomConnected(false);
    }
    void CreateWithInvitationScreen(uint32_t, uint32_t, uint32_t, RoomListener* listener) override {
        if (listener) listener->OnRoomConnected(false);
    }
    void LeaveRoom() override {}
    std::vector<RoomParticipant> GetConnectedParticipants() const override { return {}; }
    RoomParticipant GetSelf() const override { return {}; }
    void SendReliableMessageToAll(const std::vector<uint8_t>&) override {}
};

json Entry(const std::string& senderId, const std::vector<uint8_t>& data) {
    return {{"sender", senderId}, {"bytes", RoomTrace::Hex(data)}};
}

std::unique_ptr<GameServices>& Slot() {
    static std::unique_ptr<GameServices> slot = std::make_unique<SignedOutServices>();
    return slot;
}
}  // namespace

// The previous backend is destroyed here together with its RoomTrace, so references taken from
// Current() earlier must not be used afterwards.
void GameServices::Install(std::unique_ptr<GameServices> backend) {
    Slot() = backend ? std::move(backend) : std::make_unique<SignedOutServices>();
}

GameServices& GameServices::Current() { return *Slot(); }

void RoomTrace::Sent(const std::string& senderId, const std::vector<uint8_t>& data) {
    std::lock_guard lock(mutex_);
    sent_.push_back(Entry(senderId, data));
}

void RoomTrace::Received(const std::string& senderId, const std::vector<uint8_t>& data) {
    std::lock_guard lock(mutex_);
    received_.push_back(Entry(senderId, data));
}

void RoomTrace::Handled() {
    std::lock_guard lock(mutex_);
    ++handled_;
}

// Reading and emptying happen under one lock, so an entry lands in this read or the next, never in
// both. The list restarts as an empty array, not as null.
json RoomTrace::TakeSent() {
    std::lock_guard lock(mutex_);
    return std::exchange(sent_, json::array());
}

json RoomTrace::TakeReceived() {
    std::lock_guard lock(mutex_);
    return std::exchange(received_, json::array());
}

uint64_t RoomTrace::handled() const {
    std::lock_guard lock(mutex_);
    return handled_;
}

uint64_t RoomTrace::awaitedUpTo() const {
    std::lock_guard lock(mutex_);
    return awaitedUpTo_;
}

void RoomTrace::SetAwaitedUpTo(uint64_t count) {
    std::lock_guard lock(mutex_);
    awaitedUpTo_ = count;
}

// High half first, two digits a byte: 0x53 gives '5' and then '3'.
std::string RoomTrace::Hex(const std::vector<uint8_t>& data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t byte : data) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out;
}

// Fills a local list and moves it to out only at the end, so out keeps its old content on failure.
// Empty text is valid and gives no bytes.
bool RoomTrace::ParseHex(const std::string& text, std::vector<uint8_t>& out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> bytes;
    // The first digit of a byte still waiting for its second; -1 when none is. In "53", 5 waits
    // here, then 5 << 4 | 3 stores 0x53.
    int high = -1;
    for (char c : text) {
        if (c == ' ') {
            if (high >= 0) return false;  // a space inside a byte
            continue;
        }
        int value = digit(c);
        if (value < 0) return false;
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    // An odd number of digits leaves one waiting: "015" fails here.
    if (high >= 0) return false;
    out = std::move(bytes);
    return true;
}
