/*
 * Builds one JSON object of configuration values by laying sources over one another, then answers
 * lookups from it. A file goes through OverlayFile into OverlayText, which checks nesting depth,
 * parses and merges; a refused source leaves the earlier values as they were. The environment has
 * to come last, because it overrides only keys that are already present. One process-wide copy,
 * replaced by SetCurrent, serves callers that hold no Settings of their own.
 */
#include "platform/engine/Settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/engine/Debug.h"
#include "platform/engine/JsonDepth.h"

Settings Settings::Load(const std::string& shippedPath, const std::string& configPath) {
    Settings settings;
    settings.OverlayFile(shippedPath);
    if (!configPath.empty()) settings.OverlayFile(configPath);
    settings.OverlayEnvironment();
    return settings;
}

bool Settings::OverlayFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Debug::LogError("settings: cannot read " + path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return OverlayText(text.str(), path);
}

bool Settings::OverlayText(std::string_view jsonText, std::string_view origin) {
    // Runs before the parse, so text it refuses never becomes a document that merging or dumping
    // would walk recursively.
    if (std::string why; !CheckJsonDepth(jsonText, why)) {
        Debug::LogError("settings: " + std::string(origin) + " refused, " + why);
        return false;
    }
    nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
    // The object test protects earlier sources: merge_patch with a patch that is not an object
    // replaces the whole target.
    if (doc.is_discarded() || !doc.is_object()) {
        Debug::LogError("settings: " + std::string(origin) + " is not a JSON object");
        return false;
    }
    // merge_patch merges objects member by member; a null value removes a key.
    values_.merge_patch(doc);
    return true;
}

void Settings::OverlayEnvironment() {
    OverlayEnvironment([](const char* name) { return std::getenv(name); });
}

void Settings::OverlayEnvironment(const std::function<const char*(const char*)>& lookup) {
    // Values are replaced through the reference and no key is added, so the iteration stays valid.
    // Only top-level keys have a variable.
    for (auto& [key, value] : values_.items()) {
        const char* text = lookup(EnvironmentName(key).c_str());
        if (!text) continue;
        // The text is taken raw here, so 123 becomes the string "123" and needs no quotes.
        if (value.is_string() || value.is_null()) {
            value = text;
            continue;
        }
        // Numbers, flags and tables are given as JSON text.
        if (std::string why; !CheckJsonDepth(text, why)) {
            Debug::LogError("settings: " + EnvironmentName(key) + " refused, " + why + "; keeping the file's value");
            continue;
        }
        // The parsed value replaces the old one whole, whatever its type; a table given here is
        // not merged as a file's would be.
        nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded())
            Debug::LogError("settings: " + EnvironmentName(key) + " is not valid JSON; keeping the file's value");
        else value = std::move(parsed);
    }
}

std::string Settings::Get(const std::string& key, const std::string& def) const {
    const auto& v = GetJson(key);
    if (v.is_null()) return def;
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

const nlohmann::json& Settings::GetJson(const std::string& key) const {
    // Static because the reference returned for an absent key must outlive the call.
    static const nlohmann::json null;
    auto it = values_.find(key);
    return it == values_.end() ? null : *it;
}

bool Settings::Has(const std::string& key) const { return values_.contains(key); }

void Settings::Set(const std::string& key, nlohmann::json value) { values_[key] = std::move(value); }

// An underscore goes before a capital that follows a lower-case letter or a digit, so a run of
// capitals stays together: storeURL2Key ends in STORE_URL2_KEY. Other characters become
// underscores, so a.b and a_b share one name.
std::string Settings::EnvironmentName(std::string_view key) {
    std::string name = "VANTARO_";
    for (size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        bool upper = c >= 'A' && c <= 'Z';
        if (upper && i > 0) {
            char p = key[i - 1];
            if ((p >= 'a' && p <= 'z') || (p >= '0' && p <= '9')) name += '_';
        }
        if (c >= 'a' && c <= 'z') name += char(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
        else name += '_';
    }
    return name;
}

namespace {
Settings& CurrentSettings() {
    static Settings current;
    return current;
}
}  // namespace

const Settings& Settings::Current() { return CurrentSettings(); }

// Assigns into the same object: a reference from Current() sees the new values, but one taken
// earlier from GetJson() must not be used afterwards.
void Settings::SetCurrent(const Settings& settings) { CurrentSettings() = settings; }
