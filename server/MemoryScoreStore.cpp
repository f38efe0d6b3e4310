/*
 * Keeps players, scores and achievement progress in maps that end with the store. One mutex guards
 * the maps, while the two catalogue lists are const and can be checked before it is taken.
 * ReportScore keeps one Best per board and player, with the all-time score and the best of one
 * day; Ranked sorts these into rows on each query, and Top, Centred and PlayerRow cut their
 * answers from it. A new day needs no sweep, since Ranked passes over daily scores from another
 * day.
 */
#include "server/MemoryScoreStore.h"

#include "server/CatalogueFile.h"

#include <algorithm>
#include <cstdio>

namespace services {

int64_t ServicesDay(int64_t unixSeconds) {
    // Shifting by 7 hours makes days turn at 07:00 UTC. Negative values are rounded down, not
    // towards zero: 0 shifts to -25200 and gives day -1, while 25200 gives day 0.
    const int64_t shifted = unixSeconds - 7 * 3600;
    return shifted >= 0 ? shifted / 86400 : -((-shifted + 86399) / 86400);
}

Result<std::string> MemoryScoreStore::RegisterPlayer(const std::string& publicKey, const std::string& name) {
    std::lock_guard lock(mutex_);
    char id[17];
    // Sixteen hex digits and the closing nul fill the 17 bytes; the first player is
    // 0000000000000001.
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(nextPlayer_++));
    players_[id] = {publicKey, name};
    return {std::string(id), {}};
}

Result<std::string> MemoryScoreStore::PublicKey(const std::string& playerId) {
    std::lock_guard lock(mutex_);
    auto it = players_.find(playerId);
    if (it == players_.end()) return {std::nullopt, "unknown player"};
    return {it->second.key, {}};
}

Result<bool> MemoryScoreStore::SetName(const std::string& playerId, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = players_.find(playerId);
    if (it == players_.end()) return {std::nullopt, "unknown player"};
    it->second.name = name;
    return {true, {}};
}

Result<std::vector<Profile>> MemoryScoreStore::Profiles(const std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    std::vector<Profile> out;
    for (const auto& id : ids) {
        auto it = players_.find(id);
        // An unknown id gets an empty name, so the answer keeps the length and order of ids.
        out.push_back({id, it == players_.end() ? std::string() : it->second.name});
    }
    return {std::move(out), {}};
}

Result<bool> MemoryScoreStore::ReportScore(const std::string& boardId, const std::string& playerId, int64_t score,
                                           int64_t nowUnixSeconds) {
    if (!HasEntry(boards_list_, boardId)) return {std::nullopt, "unknown board"};
    std::lock_guard lock(mutex_);
    Best& best = boards_[boardId][playerId];
    best.score = std::max(best.score, score);
    const int64_t day = ServicesDay(nowUnixSeconds);
    // The first report of a day replaces the daily best, even with a lower score: after 500
    // yesterday, 300 today leaves score 500 and daily 300.
    if (best.daily < 0 || best.day != day) best = {best.score, day, score};
    else best.daily = std::max(best.daily, score);
    return {true, {}};
}

// The caller must hold mutex_: this does not lock, and a std::mutex cannot be taken twice by one
// thread.
std::vector<BoardRow> MemoryScoreStore::Ranked(const std::string& boardId, Span span, int64_t now) const {
    std::vector<BoardRow> rows;
    auto board = boards_.find(boardId);
    if (board == boards_.end()) return rows;
    const int64_t day = ServicesDay(now);
    for (const auto& [id, best] : board->second) {
        if (span == Span::AllTime) rows.push_back({0, id, best.score});
        else if (best.day == day && best.daily >= 0) rows.push_back({0, id, best.daily});
    }
    std::sort(rows.begin(), rows.end(), [](const BoardRow& a, const BoardRow& b) {
        return a.score != b.score ? a.score > b.score : a.playerId < b.playerId;
    });
    for (size_t i = 0; i < rows.size(); ++i) rows[i].rank = int64_t(i) + 1;
    return rows;
}

Result<std::vector<BoardRow>> MemoryScoreStore::Top(const std::string& boardId, Span span, int rows,
                                                    int64_t nowUnixSeconds) {
    if (!HasEntry(boards_list_, boardId)) return {std::nullopt, "unknown board"};
    std::lock_guard lock(mutex_);
    auto all = Ranked(boardId, span, nowUnixSeconds);
    if (all.size() > size_t(std::max(rows, 0))) all.resize(size_t(std::max(rows, 0)));
    return {std::move(all), {}};
}

Result<std::vector<BoardRow>> MemoryScoreStore::Centred(const std::string& boardId, Span span,
                                                        const std::string& playerId, int rows, int64_t nowUnixSeconds) {
    if (!HasEntry(boards_list_, boardId)) return {std::nullopt, "unknown board"};
    std::lock_guard lock(mutex_);
    auto all = Ranked(boardId, span, nowUnixSeconds);
    const auto count = int64_t(std::max(rows, 0));
    auto me = std::find_if(all.begin(), all.end(), [&](const BoardRow& r) { return r.playerId == playerId; });
    // Half the rows go above the player, then the window is pulled back inside the list: with 10
    // rows, the player at index 8 and 5 asked for, first goes from 6 to 5 and indexes 5 to 9 are
    // returned. A player with no row gets the top of the board, as first stays 0.
    int64_t first = 0;
    if (me != all.end()) {
        first = std::max<int64_t>(0, (me - all.begin()) - count / 2);
        first = std::max<int64_t>(0, std::min(first, int64_t(all.size()) - count));
    }
    const int64_t last = std::min(int64_t(all.size()), first + count);
    return {std::vector<BoardRow>(all.begin() + first, all.begin() + last), {}};
}

Result<BoardRow> MemoryScoreStore::PlayerRow(const std::string& boardId, Span span, const std::string& playerId,
                                             int64_t nowUnixSeconds) {
    if (!HasEntry(boards_list_, boardId)) return {std::nullopt, "unknown board"};
    std::lock_guard lock(mutex_);
    for (const auto& row : Ranked(boardId, span, nowUnixSeconds))
        if (row.playerId == playerId) return {row, {}};
    // No value and no error text: the player has no row here, which callers tell apart from a
    // failure.
    return {std::nullopt, {}};
}

Result<bool> MemoryScoreStore::ReportProgress(const std::string& achievementId, const std::string& playerId,
                                              double progress) {
    if (!HasEntry(achievements_list_, achievementId)) return {std::nullopt, "unknown achievement"};
    std::lock_guard lock(mutex_);
    double& kept = progress_[playerId][achievementId];
    // Progress does not fall: a report of 25 after 40 keeps 40.
    kept = std::clamp(std::max(kept, progress), 0.0, 100.0);
    return {kept >= 100, {}};
}

Result<std::vector<AchievementState>> MemoryScoreStore::Achievements(const std::string& playerId) {
    std::lock_guard lock(mutex_);
    std::vector<AchievementState> out;
    const auto& mine = progress_[playerId];
    for (const auto& entry : achievements_list_) {
        auto it = mine.find(entry.id);
        const double p = it == mine.end() ? 0 : it->second;
        out.push_back({entry.id, entry.name, p, p >= 100});
    }
    return {std::move(out), {}};
}

}  // namespace services
