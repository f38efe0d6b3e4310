#pragma once
// A score store held in memory: for a hub whose boards need not outlive it (tests, and a
// services process with no data folder to keep them in).
#include <map>
#include <mutex>

#include "server/scores/ScoreStore.h"

namespace services {

class MemoryScoreStore : public ScoreStore {
public:
    MemoryScoreStore(std::vector<CatalogueEntry> boards, std::vector<CatalogueEntry> achievements)
        : boards_list_(std::move(boards)), achievements_list_(std::move(achievements)) {}

    Result<std::string> RegisterPlayer(const std::string& publicKey, const std::string& name) override;
    Result<std::string> PublicKey(const std::string& playerId) override;
    Result<bool> SetName(const std::string& playerId, const std::string& name) override;
    Result<std::vector<Profile>> Profiles(const std::vector<std::string>& ids) override;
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
    const std::vector<CatalogueEntry>& Boards() const override { return boards_list_; }
    const std::vector<CatalogueEntry>& AchievementCatalogue() const override { return achievements_list_; }

private:
    struct Player {
        std::string key, name;
    };
    struct Best {
        int64_t score = 0;
        int64_t day = 0;  // of the daily best
        int64_t daily = -1;
    };
    // The board's rows in rank order: higher score first, ties by player id.
    std::vector<BoardRow> Ranked(const std::string& boardId, Span span, int64_t now) const;

    const std::vector<CatalogueEntry> boards_list_, achievements_list_;
    std::mutex mutex_;
    uint64_t nextPlayer_ = 1;
    std::map<std::string, Player> players_;
    std::map<std::string, std::map<std::string, Best>> boards_;
    std::map<std::string, std::map<std::string, double>> progress_;  // player → achievement → progress
};

// The services' day of a moment: days start at 07:00 UTC.
int64_t ServicesDay(int64_t unixSeconds);

}  // namespace services
