/*
 * Carries out the score store's calls as Redis commands over one connection, with mutex_ held
 * around them because the connection must not be used by two threads at once. Arguments that need
 * no database are checked before the lock is taken; PlayerExists and Range take no lock themselves
 * and rely on the caller holding it. Scores go out negated and come back through ScoreOf, so
 * callers see them as reported. Related commands travel in one pipeline to save round trips, and
 * their replies are read by position.
 */
#include "server/scores/RedisScoreStore.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <map>

namespace services {

namespace {

// A daily board outlives its day by this much, so yesterday's stays readable for a while.
constexpr int64_t kDailyKeptSeconds = int64_t{2} * 86400;

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale, and 32 bytes hold any such text. Redis refuses "nan" as a score, so the
// fallback cannot be stored.
std::string Number(double v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

std::optional<double> ParseDouble(const std::string& text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a number: an empty text fails, and so does "12x", where parsing stops
    // early.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// A board's member score back to the score: whole, in range, or the board is damaged.
std::optional<int64_t> ScoreOf(const std::string& text) {
    // "-1500" gives 1500 and "0" gives 0, while "3" and "-2.5" are refused. NaN slips past both
    // range tests but never equals its own trunc. Within the range a double holds whole numbers
    // exactly, so the cast loses nothing.
    const auto v = ParseDouble(text);
    if (!v || *v > 0 || *v < -static_cast<double>(checks::kMaxScore) || std::trunc(*v) != *v) return std::nullopt;
    return -static_cast<int64_t>(*v);
}

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// False for a failed command as well as for a reply of another kind; Why then tells the two apart.
bool IsInteger(const RedisResult& r) { return r.ok() && r.reply->kind == RedisReply::Kind::Integer; }

std::string Why(const RedisResult& r, const char* what) {
    return r.ok() ? std::string(what) + ": unexpected reply" : r.error;
}

}  // namespace

Result<std::unique_ptr<RedisScoreStore>> RedisScoreStore::Open(const std::string& address,
                                                               const std::string& cataloguePath,
                                                               const std::string& keyPrefix) {
    // The catalogue is read first, so a bad file is reported without touching the network.
    // Connecting here makes an unreachable server fail the opening instead of the first call.
    auto catalogue = Catalogue::Load(cataloguePath);
    if (!catalogue.ok()) return {std::nullopt, catalogue.error};
    const auto hostPort = RedisConnection::ParseAddress(address);
    if (!hostPort) return {std::nullopt, "scores: the Redis address \"" + address + "\" is not HOST:PORT"};
    auto connection = std::make_unique<RedisConnection>(hostPort->first, hostPort->second);
    if (auto error = connection->Connect(); !error.empty()) return {std::nullopt, error};
    // The constructor is private, which rules out make_unique.
    return {std::unique_ptr<RedisScoreStore>(
                new RedisScoreStore(std::move(connection), std::move(*catalogue.value), keyPrefix)),
            {}};
}

RedisScoreStore::RedisScoreStore(std::unique_ptr<RedisConnection> connection, Catalogue catalogue, std::string prefix)
    : connection_(std::move(connection)), catalogue_(std::move(catalogue)), prefix_(std::move(prefix)) {}

// With prefix "x:" and board "b", the all-time key is "x:board:b", and the daily key at 111600 s
// (1970-01-02 07:00 UTC) is "x:board:b:day:1". The time does not matter for the all-time key, so
// ReportScore passes 0 there.
std::string RedisScoreStore::BoardKey(const std::string& boardId, Span span, int64_t nowUnixSeconds) const {
    std::string key = prefix_ + "board:" + boardId;
    if (span == Span::Daily) key += ":day:" + std::to_string(checks::GameDay(nowUnixSeconds));
    return key;
}

// Answers an empty text when the player exists, otherwise the refusal or the connection's error.
// The caller holds mutex_.
std::string RedisScoreStore::PlayerExists(const std::string& playerId) {
    auto r = connection_->Command({"EXISTS", PlayerKey(playerId)});
    if (!IsInteger(r)) return Why(r, "player");
    return r.reply->integer == 1 ? std::string() : "unknown player \"" + playerId + "\"";
}

// ---- players ----

Result<std::string> RedisScoreStore::RegisterPlayer(const std::string& publicKey, const std::string& name) {
    if (publicKey.size() != 32) return {std::nullopt, "a public key is 32 bytes"};
    std::lock_guard lock(mutex_);
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string id = checks::NewPlayerId();
        // The key claims the id first, so a clash never overwrites another player's name.
        auto claim = connection_->Command({"HSETNX", PlayerKey(id), "key", publicKey});
        if (!IsInteger(claim)) return {std::nullopt, Why(claim, "register")};
        // 0 means the field was already there, so the id is taken and another is drawn, four draws
        // at most.
        if (claim.reply->integer == 0) continue;
        auto rest =
            connection_->Command({"HSET", PlayerKey(id), "name", name, "created", std::to_string(NowSeconds())});
        // HSET answers the number of fields it added, so the kind of reply shows success and the
        // count is not needed.
        if (!IsInteger(rest)) return {std::nullopt, Why(rest, "register")};
        return {std::move(id), {}};
    }
    return {std::nullopt, "register: no free player id"};
}

Result<std::string> RedisScoreStore::PublicKey(const std::string& playerId) {
    std::lock_guard lock(mutex_);
    auto r = connection_->Command({"HGET", PlayerKey(playerId), "key"});
    if (!r.ok()) return {std::nullopt, r.error};
    if (r.reply->IsNil()) return {std::nullopt, "unknown player \"" + playerId + "\""};
    return {std::move(r.reply->text), {}};
}

Result<bool> RedisScoreStore::SetName(const std::string& playerId, const std::string& name) {
    std::lock_guard lock(mutex_);
    // HSET creates a missing hash, so without this check an unknown id would become a player with
    // a name and no public key.
    if (auto error = PlayerExists(playerId); !error.empty()) return {std::nullopt, error};
    auto r = connection_->Command({"HSET", PlayerKey(playerId), "name", name});
    // Overwriting an existing name answers 0, which is a success too; only the kind of reply is
    // tested.
    if (!IsInteger(r)) return {std::nullopt, Why(r, "set name")};
    return {true, {}};
}

Result<std::vector<Profile>> RedisScoreStore::Profiles(const std::vector<std::string>& ids) {
    std::vector<std::vector<std::string>> commands;
    commands.reserve(ids.size());
    // Built before the lock, so the connection is held only for the round trip. Command i belongs
    // to ids[i], which the loop below relies on.
    for (const auto& id : ids) commands.push_back({"HGET", PlayerKey(id), "name"});
    std::lock_guard lock(mutex_);
    auto results = connection_->Pipeline(commands);
    std::vector<Profile> out;
    out.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!results[i].ok()) return {std::nullopt, results[i].error};
        // An unknown id yields an empty name and keeps its place, so the output lines up with ids.
        out.push_back({ids[i], results[i].reply->IsNil() ? std::string() : std::move(results[i].reply->text)});
    }
    return {std::move(out), {}};
}

// ---- boards ----

Result<bool> RedisScoreStore::ReportScore(const std::string& boardId, const std::string& playerId, int64_t score,
                                          int64_t nowUnixSeconds) {
    if (auto error = checks::Board(catalogue_, boardId); !error.empty()) return {std::nullopt, error};
    if (auto error = checks::Score(score); !error.empty()) return {std::nullopt, error};
    std::lock_guard lock(mutex_);
    if (auto error = PlayerExists(playerId); !error.empty()) return {std::nullopt, error};
    // The score is already known to lie in 0 to 2^53 - 1, so negating cannot overflow and Redis
    // holds the result exactly as a double.
    const std::string negated = std::to_string(-score);
    // One key for both daily commands below. The ZADD must come before the EXPIREAT, since a key
    // that does not exist cannot be given an expiry.
    const std::string daily = BoardKey(boardId, Span::Daily, nowUnixSeconds);
    // The start of the next game day: at 111600 s the day is 1, so this is 2 * 86400 + 25200 =
    // 198000, and the board expires 172800 s later, at 370800. Each report on that day sets the
    // same moment, so reporting again does not prolong the board.
    const int64_t dayEnd = (checks::GameDay(nowUnixSeconds) + 1) * 86400 + checks::kDayStartSeconds;
    // LT keeps the lowest negated value, so only a better score replaces; CH counts that change.
    auto results = connection_->Pipeline({{"ZADD", BoardKey(boardId, Span::AllTime, 0), "LT", "CH", negated, playerId},
                                          {"ZADD", daily, "LT", negated, playerId},
                                          {"EXPIREAT", daily, std::to_string(dayEnd + kDailyKeptSeconds)}});
    for (const auto& r : results)
        if (!IsInteger(r)) return {std::nullopt, Why(r, "report")};
    // The all-time ZADD answers 1 for a first or better score and 0 when an equal or lower one
    // changed nothing. The daily count is not used, so that command goes without CH.
    return {results[0].reply->integer == 1, {}};
}

// Reads positions first to last, counted from 0 with both ends included; the caller holds mutex_.
// A missing board reads as an empty list, so it gives no rows and no error.
Result<std::vector<BoardRow>> RedisScoreStore::Range(const std::string& key, int64_t first, int64_t last) {
    auto r = connection_->Command({"ZRANGE", key, std::to_string(first), std::to_string(last), "WITHSCORES"});
    if (!r.ok()) return {std::nullopt, r.error};
    const auto& items = r.reply->items;
    // The reply alternates player id and score; an odd count would make the loop read past the
    // end.
    if (r.reply->kind != RedisReply::Kind::Array || items.size() % 2 != 0)
        return {std::nullopt, "board: unexpected reply"};
    std::vector<BoardRow> out;
    out.reserve(items.size() / 2);
    for (size_t i = 0; i < items.size(); i += 2) {
        const auto score = ScoreOf(items[i + 1].text);
        if (!score) return {std::nullopt, "board " + key + " holds a bad score \"" + items[i + 1].text + "\""};
        // Positions start at 0 and ranks at 1: with first 4, the pair at i = 2 is position 5, rank
        // 6.
        out.push_back({first + static_cast<int64_t>(i / 2) + 1, items[i].text, *score});
    }
    return {std::move(out), {}};
}

Result<std::vector<BoardRow>> RedisScoreStore::Top(const std::string& boardId, Span span, int rows,
                                                   int64_t nowUnixSeconds) {
    if (auto error = checks::Board(catalogue_, boardId); !error.empty()) return {std::nullopt, error};
    if (auto error = checks::Rows(rows); !error.empty()) return {std::nullopt, error};
    std::lock_guard lock(mutex_);
    // The last position is included, so 10 rows are positions 0 to 9. A shorter board gives fewer
    // rows.
    return Range(BoardKey(boardId, span, nowUnixSeconds), 0, rows - 1);
}

Result<std::vector<BoardRow>> RedisScoreStore::Centred(const std::string& boardId, Span span,
                                                       const std::string& playerId, int rows, int64_t nowUnixSeconds) {
    if (auto error = checks::Board(catalogue_, boardId); !error.empty()) return {std::nullopt, error};
    if (auto error = checks::Rows(rows); !error.empty()) return {std::nullopt, error};
    const std::string key = BoardKey(boardId, span, nowUnixSeconds);
    std::lock_guard lock(mutex_);
    // ZRANK counts from 0 in ascending order, so position 0 is the best score. ZCARD gives the
    // size needed to know how many rows lie below.
    auto found = connection_->Pipeline({{"ZRANK", key, playerId}, {"ZCARD", key}});
    if (!found[0].ok()) return {std::nullopt, found[0].error};
    // Nil means the player has no score on this board, which calls for the top rows instead of an
    // error.
    if (found[0].reply->IsNil()) return Range(key, 0, rows - 1);
    if (!IsInteger(found[0]) || !IsInteger(found[1])) return {std::nullopt, "centred: unexpected reply"};
    const int64_t rank = found[0].reply->integer;  // from 0
    const int64_t total = found[1].reply->integer;
    // With rank 7, total 9 and 5 rows there are 7 above and 1 below, split as 3 and 1, so
    // positions 4 to 8 are read, ranks 5 to 9. The max keeps a negative difference from turning
    // into a huge size_t.
    const auto [above, below] = checks::CentredSplit(static_cast<size_t>(rank),
                                                     static_cast<size_t>(std::max<int64_t>(0, total - rank - 1)), rows);
    return Range(key, rank - static_cast<int64_t>(above), rank + static_cast<int64_t>(below));
}

Result<BoardRow> RedisScoreStore::PlayerRow(const std::string& boardId, Span span, const std::string& playerId,
                                            int64_t nowUnixSeconds) {
    if (auto error = checks::Board(catalogue_, boardId); !error.empty()) return {std::nullopt, error};
    const std::string key = BoardKey(boardId, span, nowUnixSeconds);
    std::lock_guard lock(mutex_);
    auto found = connection_->Pipeline({{"ZSCORE", key, playerId}, {"ZRANK", key, playerId}});
    for (const auto& r : found)
        if (!r.ok()) return {std::nullopt, r.error};
    // No value and an empty error: the player has no score here, which callers must tell apart
    // from a failure.
    if (found[0].reply->IsNil() || found[1].reply->IsNil()) return {};
    const auto score = ScoreOf(found[0].reply->text);
    if (!score || !IsInteger(found[1])) return {std::nullopt, "board " + key + " holds a bad score for " + playerId};
    return {BoardRow{found[1].reply->integer + 1, playerId, *score}, {}};
}

// ---- achievements ----

Result<bool> RedisScoreStore::ReportProgress(const std::string& achievementId, const std::string& playerId,
                                             double progress) {
    if (auto error = checks::Achievement(catalogue_, achievementId); !error.empty()) return {std::nullopt, error};
    if (auto error = checks::Progress(progress); !error.empty()) return {std::nullopt, error};
    std::lock_guard lock(mutex_);
    if (auto error = PlayerExists(playerId); !error.empty()) return {std::nullopt, error};
    const std::string key = AchievementsKey(playerId);
    // GT adds a missing entry but otherwise only raises it, and its count does not say what is
    // kept, so ZSCORE reads that back in the same round trip. With 100 kept, a report of 40 leaves
    // 100 and the answer is still true.
    auto results =
        connection_->Pipeline({{"ZADD", key, "GT", Number(progress), achievementId}, {"ZSCORE", key, achievementId}});
    if (!IsInteger(results[0])) return {std::nullopt, Why(results[0], "progress")};
    // After a successful ZADD the entry must exist, so Nil is treated as an unexpected reply.
    if (!results[1].ok() || results[1].reply->IsNil()) return {std::nullopt, Why(results[1], "progress")};
    const auto kept = ParseDouble(results[1].reply->text);
    if (!kept) return {std::nullopt, "progress: bad value \"" + results[1].reply->text + "\""};
    return {*kept >= 100, {}};
}

Result<std::vector<AchievementState>> RedisScoreStore::Achievements(const std::string& playerId) {
    std::lock_guard lock(mutex_);
    // Positions 0 to -1 span the whole set. A player without progress, or an unknown one, gives an
    // empty list and so a result of zeros.
    auto r = connection_->Command({"ZRANGE", AchievementsKey(playerId), "0", "-1", "WITHSCORES"});
    if (!r.ok()) return {std::nullopt, r.error};
    const auto& items = r.reply->items;
    if (r.reply->kind != RedisReply::Kind::Array || items.size() % 2 != 0)
        return {std::nullopt, "achievements: unexpected reply"};
    std::map<std::string, double> kept;
    for (size_t i = 0; i < items.size(); i += 2) {
        const auto v = ParseDouble(items[i + 1].text);
        if (!v) return {std::nullopt, "achievements: bad value \"" + items[i + 1].text + "\""};
        kept[items[i].text] = *v;
    }
    std::vector<AchievementState> out;
    out.reserve(catalogue_.achievements.size());
    // The catalogue decides the rows and their order: an achievement without progress shows as 0,
    // and a stored id no longer in the catalogue is left out.
    for (const auto& a : catalogue_.achievements) {
        const auto it = kept.find(a.id);
        const double progress = it == kept.end() ? 0 : it->second;
        out.push_back({a.id, a.name, progress, progress >= 100});
    }
    return {std::move(out), {}};
}

}  // namespace services
