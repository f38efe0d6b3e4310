#pragma once
// The score store in Redis, for hubs that share their boards. A board is a sorted set of player
// ids scored by the negated score, read in ascending order: the best first and equal scores by
// player id, as on SQLite. A daily board lives under its game day and expires two days on.
// Players are hashes; a player's achievements a sorted set of progress, raised only by ZADD GT.
#include "server/redis/RedisConnection.h"
#include "server/scores/Catalogue.h"
#include "server/scores/ScoreStore.h"

#include <mutex>

namespace services {

class RedisScoreStore : public ScoreStore {
public:
    // Connects to "HOST:PORT" and reads the catalogue; every key starts with keyPrefix.
    static Result<std::unique_ptr<RedisScoreStore>> Open(const std::string& address, const std::string& cataloguePath,
                                                         const std::string& keyPrefix = "vantaro:");

    Result<std::string> RegisterPlayer(const std::string& publicKey, const std::string& name) override;
    Result<std::string> PublicKey(const std::string& playerId) override;
    Result<bool> SetName(const std::string& playerId, const std::string& name) override;
    Result<std::vector<Profile>> Profiles(const std::vector<std::string>& ids) override;

    // True when the score became the player's all-time best.
    Result<bool> ReportScore(const std::string& boardId, const std::string& playerId, int64_t score,
                             int64_t nowUnixSeconds) override;
    Result<std::vector<BoardRow>> Top(const std::string& boardId, Span span, int rows, int64_t nowUnixSeconds) override;
    Result<std::vector<BoardRow>> Centred(const std::string& boardId, Span span, const std::string& playerId, int rows,
                                          int64_t nowUnixSeconds) override;
    Result<BoardRow> PlayerRow(const std::string& boardId, Span span, const std::string& playerId,
                               int64_t nowUnixSeconds) override;

    Result<bool> ReportProgress(const std::string& achievementId, const std::string& playerId,
                                double progress) override;
    Result<std::vector<AchievementState>> Achievements(const std::string& playerId) override;

    const std::vector<CatalogueEntry>& Boards() const override { return catalogue_.boards; }
    const std::vector<CatalogueEntry>& AchievementCatalogue() const override { return catalogue_.achievements; }

    // The keys, for tools that read the boards directly.
    std::string PlayerKey(const std::string& playerId) const { return prefix_ + "player:" + playerId; }
    std::string BoardKey(const std::string& boardId, Span span, int64_t nowUnixSeconds) const;
    std::string AchievementsKey(const std::string& playerId) const { return prefix_ + "achievements:" + playerId; }

private:
    RedisScoreStore(std::unique_ptr<RedisConnection> connection, Catalogue catalogue, std::string prefix);
    std::string PlayerExists(const std::string& playerId);
    Result<std::vector<BoardRow>> Range(const std::string& key, int64_t first, int64_t last);

    std::unique_ptr<RedisConnection> connection_;
    Catalogue catalogue_;
    std::string prefix_;
    std::mutex mutex_;
};

}  // namespace services
