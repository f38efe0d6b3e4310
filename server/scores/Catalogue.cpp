/*
 * Reads the catalogue file into memory and holds the argument checks and small calculations that
 * do not depend on a database. Loading runs both lists through ReadEntries and gives up at the
 * first error, so a Catalogue is handed out complete or not at all. The text checks answer an
 * empty string for an accepted value and the refusal otherwise, so callers test for empty and pass
 * the text on.
 */
#include "server/scores/Catalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <set>

namespace services {

namespace {

std::string ReadEntries(const nlohmann::json& doc, const char* key, std::vector<CatalogueEntry>& out) {
    if (!doc.contains(key) || !doc[key].is_array()) return std::string("catalogue: \"") + key + "\" is not a list";
    std::set<std::string> seen;
    for (const auto& item : doc[key]) {
        if (!item.is_object() || !item.contains("id") || !item["id"].is_string() || !item.contains("name") ||
            !item["name"].is_string())
            return std::string("catalogue: an entry of \"") + key + "\" lacks a text id or name";
        CatalogueEntry e{item["id"].get<std::string>(), item["name"].get<std::string>()};
        if (e.id.empty()) return std::string("catalogue: an entry of \"") + key + "\" has an empty id";
        // The set covers one list, so a board and an achievement may share an id.
        if (!seen.insert(e.id).second) return std::string("catalogue: ") + key + " id \"" + e.id + "\" given twice";
        out.push_back(std::move(e));
    }
    return {};
}

bool Has(const std::vector<CatalogueEntry>& entries, const std::string& id) {
    return std::any_of(entries.begin(), entries.end(), [&](const CatalogueEntry& e) { return e.id == id; });
}

}  // namespace

Result<Catalogue> Catalogue::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, "catalogue: cannot open " + path};
    // The false argument turns exceptions off: malformed JSON comes back as a discarded value,
    // tested next.
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {std::nullopt, "catalogue: " + path + " is not a JSON object"};
    Catalogue c;
    if (auto error = ReadEntries(doc, "boards", c.boards); !error.empty()) return {std::nullopt, error + " in " + path};
    if (auto error = ReadEntries(doc, "achievements", c.achievements); !error.empty())
        return {std::nullopt, error + " in " + path};
    return {std::move(c), {}};
}

bool Catalogue::HasBoard(const std::string& id) const { return Has(boards, id); }
bool Catalogue::HasAchievement(const std::string& id) const { return Has(achievements, id); }

namespace checks {

int64_t GameDay(int64_t unixSeconds) {
    // At 25200 s (07:00) shifted is 0, day 0; at 25199 it is -1, where plain division would also
    // give 0, and the correction makes it day -1.
    const int64_t shifted = unixSeconds - kDayStartSeconds;
    // Floor division, so a time before the first day's start still falls in the day before.
    return shifted / 86400 - (shifted % 86400 < 0 ? 1 : 0);
}

std::string Board(const Catalogue& c, const std::string& boardId) {
    return c.HasBoard(boardId) ? std::string() : "unknown board \"" + boardId + "\"";
}

std::string Achievement(const Catalogue& c, const std::string& achievementId) {
    return c.HasAchievement(achievementId) ? std::string() : "unknown achievement \"" + achievementId + "\"";
}

std::string Score(int64_t score) {
    if (score < 0 || score > kMaxScore) return "score " + std::to_string(score) + " is outside 0 to 2^53 - 1";
    return {};
}

std::string Rows(int rows) {
    if (rows < 1 || rows > kMaxRows)
        return "rows " + std::to_string(rows) + " is outside 1 to " + std::to_string(kMaxRows);
    return {};
}

std::string Progress(double progress) {
    // NaN compares false with both bounds, so only isfinite refuses it.
    if (!std::isfinite(progress) || progress < 0 || progress > 100)
        return "progress " + std::to_string(progress) + " is outside 0 to 100";
    return {};
}

std::pair<size_t, size_t> CentredSplit(size_t above, size_t below, int rows) {
    // Needs rows of at least 1, or the subtraction wraps. With 50 above, 2 below and 10 rows,
    // others is 9: up starts at 4, down is cut to 2, and up then grows to 7 to fill the window.
    const size_t others = static_cast<size_t>(rows) - 1;
    size_t up = std::min(above, others / 2);
    const size_t down = std::min(below, others - up);
    up = std::min(above, others - down);
    return {up, down};
}

std::string NewPlayerId() {
    static thread_local std::random_device device;
    const uint64_t bits = (uint64_t{device()} << 32) | device();
    static const char* digits = "0123456789abcdef";
    std::string id = "p";
    // Takes the top four bits first; shifts 60 down to 0 give 16 digits, leading zeros included.
    for (int shift = 60; shift >= 0; shift -= 4) id += digits[(bits >> shift) & 0xF];
    return id;
}

}  // namespace checks

}  // namespace services
