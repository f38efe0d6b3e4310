/*
 * Turns the catalogue's JSON text into two lists of ids and names. ParseCatalogueText checks the
 * outer object and has ReadEntries read each list, and the first fault found ends the parse with
 * its reason in error. HasEntry is the lookup by which the memory store and the connections refuse
 * unknown ids.
 */
#include "server/CatalogueFile.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace services {

extern const char* const kCatalogueText;  // generated from catalogue.json

namespace {

bool ReadEntries(const nlohmann::json& doc, const char* key, std::vector<CatalogueEntry>& out, std::string& error) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_array()) {
        error = std::string("catalogue: \"") + key + "\" is not a list";
        return false;
    }
    // Ids must differ within one list; a board and an achievement may share one, as each call has
    // its own set.
    std::set<std::string> seen;
    for (const auto& entry : *it) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() || !entry.contains("name") ||
            !entry["name"].is_string() || entry["id"].get<std::string>().empty()) {
            error = std::string("catalogue: an entry of \"") + key + "\" lacks a text id or name";
            return false;
        }
        CatalogueEntry e{entry["id"].get<std::string>(), entry["name"].get<std::string>()};
        if (!seen.insert(e.id).second) {
            error = "catalogue: " + e.id + " is listed twice";
            return false;
        }
        out.push_back(std::move(e));
    }
    return true;
}

}  // namespace

const std::string& BuiltInCatalogueText() {
    static const std::string text = kCatalogueText;
    return text;
}

bool HasEntry(const std::vector<CatalogueEntry>& entries, const std::string& id) {
    return std::any_of(entries.begin(), entries.end(), [&](const CatalogueEntry& e) { return e.id == id; });
}

bool ParseCatalogueText(const std::string& text, std::vector<CatalogueEntry>& boards,
                        std::vector<CatalogueEntry>& achievements, std::string& error) {
    // With exceptions off, bad JSON comes back as a discarded value, which the next check catches.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "catalogue: not a JSON object";
        return false;
    }
    // Both lists are read aside first, so a fault in either leaves the caller's lists untouched.
    std::vector<CatalogueEntry> b, a;
    if (!ReadEntries(doc, "boards", b, error) || !ReadEntries(doc, "achievements", a, error)) return false;
    boards = std::move(b);
    achievements = std::move(a);
    return true;
}

}  // namespace services
