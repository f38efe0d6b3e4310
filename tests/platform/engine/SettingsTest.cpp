/*
 * Checks how Settings combines a file, JSON text and environment variables, each laid over what is
 * already there. The failure tests first apply a good base, then a source that must be refused,
 * and compare both the values and the log. LogLines gathers log text for as long as it lives, so
 * it is created after the base and counts the refusals alone. Tests that need files of their own
 * write them to a temporary directory named after the process id, so parallel runs do not collide.
 */
#include "platform/engine/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

#include "platform/engine/Debug.h"

namespace {

// The sink captures this, so the object must stay in place until its destructor removes the sink.
// lines is declared before id and is therefore already constructed when AddSink runs.
struct LogLines {
    LogLines() : id(Debug::AddSink([this](LogLevel, const std::string& t) { lines.push_back(t); })) {}
    ~LogLines() { Debug::RemoveSink(id); }
    std::vector<std::string> lines;
    int id;
};

TEST(Settings, TheShippedFileNamesTheServersAndHoldsNoSecret) {
    Settings s;
    ASSERT_TRUE(s.OverlayFile(std::string(VANTARO_SOURCE_DIR) + "/content/settings.json"));
    for (const char* key : {"serverBaseUrl", "adsBaseUrl", "privacyPolicyUrl", "termsUrl"})
        EXPECT_FALSE(s.Get(key).empty()) << key;
    EXPECT_TRUE(s.Has("prefsPassword"));
    EXPECT_EQ(s.Get("prefsPassword", "x"), "");
    EXPECT_EQ(s.Get("prefsSalt", "x"), "");
}

TEST(Settings, LaterSourcesReplaceEarlierOnesKeyByKey) {
    Settings s;
    ASSERT_TRUE(s.OverlayText(R"({"serverBaseUrl": "http://a", "adsBaseUrl": "http://ads", "fillRate": 0.5,
                                  "ids": {"EN": "1", "DE": "2"}})",
                              "shipped"));
    ASSERT_TRUE(s.OverlayText(R"({"serverBaseUrl": "http://b", "ids": {"DE": "20"}})", "config"));
    std::map<std::string, const char*> env{
        {"VANTARO_ADS_BASE_URL", "http://env-ads"}, {"VANTARO_FILL_RATE", "0.25"}, {"VANTARO_UNKNOWN_KEY", "ignored"}};
    // Stands in for getenv: a null return means that the variable is not set. The text "0.25" has
    // to arrive as a number, and a variable whose key the settings lack adds nothing.
    s.OverlayEnvironment([&](const char* name) {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second;
    });
    EXPECT_EQ(s.Get("serverBaseUrl"), "http://b");
    EXPECT_EQ(s.Get("adsBaseUrl"), "http://env-ads");
    EXPECT_EQ(s.GetJson("fillRate"), 0.25);
    EXPECT_EQ(s.GetJson("ids")["EN"], "1");
    // Nested objects merge as well: the config's "ids" holds DE alone, so DE becomes "20" while EN
    // keeps "1" from the shipped text.
    EXPECT_EQ(s.GetJson("ids")["DE"], "20");
    EXPECT_FALSE(s.Has("unknownKey"));
    EXPECT_EQ(s.Get("missing", "fallback"), "fallback");
}

TEST(Settings, AnUnreadableOrMalformedSourceIsLoggedAndChangesNothing) {
    Settings s;
    ASSERT_TRUE(s.OverlayText(R"({"serverBaseUrl": "http://a", "fillRate": 1})", "shipped"));
    LogLines log;
    EXPECT_FALSE(s.OverlayFile("no/such/settings.json"));
    EXPECT_FALSE(s.OverlayText("{\"serverBaseUrl\": ", "config"));
    EXPECT_FALSE(s.OverlayText("[1, 2]", "config"));
    s.OverlayEnvironment([](const char* name) { return std::string(name) == "VANTARO_FILL_RATE" ? "lots" : nullptr; });
    // One line for each refusal: the missing file, the cut-off text, the array at the top level,
    // and "lots" where a number is expected.
    EXPECT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(s.Get("serverBaseUrl"), "http://a");
    EXPECT_EQ(s.GetJson("fillRate"), 1);
}

TEST(Settings, LoadReadsTheShippedFileThenTheConfigFile) {
    auto dir = std::filesystem::temp_directory_path() / ("vantaro-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "shipped.json") << R"({"serverBaseUrl": "http://a", "termsUrl": "http://t"})"; }
    { std::ofstream(dir / "mine.json") << R"({"serverBaseUrl": "http://127.0.0.1:9999"})"; }
    // Each temporary stream above is closed at the end of its statement, so both files are
    // complete on disk before Load reads them.
    Settings s = Settings::Load((dir / "shipped.json").string(), (dir / "mine.json").string());
    EXPECT_EQ(s.Get("serverBaseUrl"), "http://127.0.0.1:9999");
    EXPECT_EQ(s.Get("termsUrl"), "http://t");
    std::filesystem::remove_all(dir);
}

TEST(Settings, EnvironmentNamesAreUpperSnakeCase) {
    EXPECT_EQ(Settings::EnvironmentName("serverBaseUrl"), "VANTARO_SERVER_BASE_URL");
    EXPECT_EQ(Settings::EnvironmentName("prefsPassword"), "VANTARO_PREFS_PASSWORD");
    EXPECT_EQ(Settings::EnvironmentName("adsBaseUrl"), "VANTARO_ADS_BASE_URL");
    // A capital starts a new word but a digit does not, so push2Id gives PUSH2_ID.
    EXPECT_EQ(Settings::EnvironmentName("push2Id"), "VANTARO_PUSH2_ID");
}

}  // namespace

// Nesting past the bound is refused before parsing (it would overflow the stack), from a
// file, from text and from the environment, and the settings stay as they were.
TEST(Settings, NestingDeeperThanTheBoundIsRefusedFromEverySource) {
    // Builds n arrays inside one another. Wrapped in an object this makes n + 1 levels, so
    // nest(64) gives 65, the first depth past the bound of 64.
    auto nest = [](size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    const auto dir = std::filesystem::temp_directory_path() / ("vantaro-settings-deep-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "deep.json") << "{\"fillRate\": " << nest(200'000) << "}"; }
    struct Case {
        const char* source;
        std::function<void(Settings&)> overlay;
    };
    const Case cases[] = {
        {"a config file 200,000 levels deep",
         [&](Settings& s) { EXPECT_FALSE(s.OverlayFile((dir / "deep.json").string())); }},
        {"the fixture config file 65 levels deep",
         [&](Settings& s) {
             EXPECT_FALSE(s.OverlayFile(VANTARO_SOURCE_DIR "/tests/fixtures/settings/too_deep.json"));
         }},
        {"text 65 levels deep",
         [&](Settings& s) { EXPECT_FALSE(s.OverlayText("{\"fillRate\": " + nest(64) + "}", "config")); }},
        {"an environment value 200,000 levels deep",
         [&](Settings& s) {
             // The lookup hands out a pointer into this string, so it has to outlive the
             // OverlayEnvironment call.
             const std::string deep = nest(200'000);
             s.OverlayEnvironment(
                 [&](const char* name) { return std::string(name) == "VANTARO_FILL_RATE" ? deep.c_str() : nullptr; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Settings s;
        ASSERT_TRUE(s.OverlayText(R"({"fillRate": 1})", "shipped"));
        LogLines log;
        c.overlay(s);
        // Fatal, because lines[0] is read below.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(s.GetJson("fillRate"), 1);
        EXPECT_NE(log.lines[0].find("nesting deeper than 64"), std::string::npos) << log.lines[0];
    }
    std::filesystem::remove_all(dir);
}
