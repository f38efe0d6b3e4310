#pragma once
// The score store in one SQLite file (WAL) in the services' data folder. One connection behind a
// lock: the hub's threads take turns, and every statement is prepared once with bound values.
#include "server/scores/Catalogue.h"
#include "server/scores/ScoreStore.h"

#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace services {

class SqliteScoreStore : public ScoreStore {
public:
    // Opens (creating when missing) dataDir/scores.db and reads the catalogue.
    static Result<std::unique_ptr<SqliteScoreStore>> Open(const std::string& dataDir, const std::string& cataloguePath);
    ~SqliteScoreStore() override;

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

private:
    enum Statement {
        kInsertPlayer,
        kPlayerKey,
        kSetName,
        kPlayerName,
        kUpsertScore,
        kDropOldDays,
        kPlayerScore,
        kCountAhead,
        kRowsFromTop,
        kRowsAbove,
        kRowsBelow,
        kUpsertProgress,
        kProgress,
        kStatementCount
    };

    SqliteScoreStore(sqlite3* db, Catalogue catalogue);
    std::string Prepare();
    std::string Error(const char* what) const;
    bool PlayerExists(const std::string& playerId, std::string& error);
    // The player's score and rank on one board's span, or no value (an empty error) without one.
    Result<BoardRow> RowOf(const std::string& boardId, int64_t day, const std::string& playerId);
    Result<std::vector<BoardRow>> TopOf(const std::string& boardId, int64_t day, int rows);

    sqlite3* db_;
    Catalogue catalogue_;
    sqlite3_stmt* statements_[kStatementCount] = {};
    std::mutex mutex_;
};

}  // namespace services
