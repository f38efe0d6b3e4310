#pragma once
// Players, leaderboards and achievements behind the hub. One store per hub process; SQLite in
// the services' data folder, or Redis when several hubs share the boards. Every call is made on
// one of the hub's threads and may block briefly; failures come back as text, never as throws.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

enum class Span { AllTime, Daily };

struct BoardRow {
    int64_t rank = 0;  // from 1
    std::string playerId;
    int64_t score = 0;
};

struct Profile {
    std::string id;
    std::string name;  // empty for an unknown id
};

struct AchievementState {
    std::string id;
    std::string name;
    double progress = 0;  // 0 to 100
    bool unlocked = false;
};

struct CatalogueEntry {
    std::string id;
    std::string name;
};

// A result or the reason there is none.
template <typename T>
struct Result {
    std::optional<T> value;
    std::string error;
    bool ok() const { return value.has_value(); }
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    // Players: a new id for a public key (32 raw bytes), the key of an id, names.
    virtual Result<std::string> RegisterPlayer(const std::string& publicKey, const std::string& name) = 0;
    virtual Result<std::string> PublicKey(const std::string& playerId) = 0;  // error when unknown
    virtual Result<bool> SetName(const std::string& playerId, const std::string& name) = 0;
    virtual Result<std::vector<Profile>> Profiles(const std::vector<std::string>& ids) = 0;

    // Boards: the best score per player; `nowUnixSeconds` places a report in its day (from 07:00 UTC).
    virtual Result<bool> ReportScore(const std::string& boardId, const std::string& playerId, int64_t score,
                                     int64_t nowUnixSeconds) = 0;
    virtual Result<std::vector<BoardRow>> Top(const std::string& boardId, Span span, int rows,
                                              int64_t nowUnixSeconds) = 0;
    // `rows` rows with the player in the middle, shifted at the board's ends; the top rows when the
    // player has no score.
    virtual Result<std::vector<BoardRow>> Centred(const std::string& boardId, Span span, const std::string& playerId,
                                                  int rows, int64_t nowUnixSeconds) = 0;
    // The player's row, or no value with an empty error when the player has no score.
    virtual Result<BoardRow> PlayerRow(const std::string& boardId, Span span, const std::string& playerId,
                                       int64_t nowUnixSeconds) = 0;

    // Achievements: progress kept at its highest, unlocked at 100. Answers whether it is unlocked now.
    virtual Result<bool> ReportProgress(const std::string& achievementId, const std::string& playerId,
                                        double progress) = 0;
    virtual Result<std::vector<AchievementState>> Achievements(const std::string& playerId) = 0;

    virtual const std::vector<CatalogueEntry>& Boards() const = 0;
    virtual const std::vector<CatalogueEntry>& AchievementCatalogue() const = 0;
};

}  // namespace services
