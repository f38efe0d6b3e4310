#pragma once
// The maker's configuration: server addresses, policy pages, the encrypted store's password
// and salt, per-edition id tables. Read from the shipped settings file, then a file given
// with --config, then environment variables: VANTARO_ and the key in upper snake case
// (serverBaseUrl is VANTARO_SERVER_BASE_URL). Later sources replace earlier ones key by key;
// an object value is merged member by member.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class Settings {
public:
    // The shipped file, the --config file (skipped when empty) and the environment, in that
    // order. A file that cannot be read is logged and skipped.
    static Settings Load(const std::string& shippedPath, const std::string& configPath = "");

    // Each false (with a log line) when the file or text is not a JSON object; nothing changes then.
    bool OverlayFile(const std::string& path);
    bool OverlayText(std::string_view jsonText, std::string_view origin);
    // Only keys already known (from a file) are looked up: an environment holds too much else.
    void OverlayEnvironment();
    void OverlayEnvironment(const std::function<const char*(const char*)>& lookup);

    // A string value as is, any other value as its JSON text; def when absent or null.
    std::string Get(const std::string& key, const std::string& def = "") const;
    // The raw value (null when absent), for tables and numbers.
    const nlohmann::json& GetJson(const std::string& key) const;
    bool Has(const std::string& key) const;
    void Set(const std::string& key, nlohmann::json value);

    static std::string EnvironmentName(std::string_view key);

    // The running game's settings, for components that need an address or a table. The
    // session sets them when it starts; until then they are empty.
    static const Settings& Current();
    static void SetCurrent(const Settings& settings);

private:
    nlohmann::json values_ = nlohmann::json::object();
};
