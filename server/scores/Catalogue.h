#pragma once
// The boards and achievements a score store accepts, read from the services' catalogue file:
// {"boards":[{"id":"…","name":"…"}],"achievements":[{"id":"…","name":"…"}]}
#include "server/scores/ScoreStore.h"

#include <utility>

namespace services {

struct Catalogue {
    std::vector<CatalogueEntry> boards;
    std::vector<CatalogueEntry> achievements;

    static Result<Catalogue> Load(const std::string& path);

    bool HasBoard(const std::string& id) const;
    bool HasAchievement(const std::string& id) const;
};

// Checks shared by the back ends, so both refuse the same calls with the same words.
namespace checks {
inline constexpr int64_t kMaxScore = (int64_t{1} << 53) - 1;  // exact as a double, so as a Redis score
inline constexpr int kMaxRows = 100;
inline constexpr int64_t kDayStartSeconds = int64_t{7} * 3600;  // the game's day starts at 07:00 UTC

// The number of the game day holding the time: days since 1970-01-01 07:00 UTC.
int64_t GameDay(int64_t unixSeconds);
std::string Board(const Catalogue& c, const std::string& boardId);
std::string Achievement(const Catalogue& c, const std::string& achievementId);
std::string Score(int64_t score);
std::string Rows(int rows);
std::string Progress(double progress);
// How many rows above and below the player a centred window of `rows` takes, given how many
// there are: the player in the middle, the window shifted to stay inside the board at its ends.
std::pair<size_t, size_t> CentredSplit(size_t above, size_t below, int rows);
// A new player id: "p" and 16 random hex digits, safe in URLs and keys.
std::string NewPlayerId();
}  // namespace checks

}  // namespace services
