/*
 * Runs the game in a console session twice, once with the backend it picks by itself and once with
 * a config file that asks for the house ads, and checks that the ad queries answer alike. Each
 * pass starts its own session, sets a preference, lets game time run, and then reads the recorded
 * loads before the banner.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/ConsoleSession.h"

namespace {
namespace fs = std::filesystem;

// Both backends answer the same reads: the game's loads since the last read, and the banner up.
TEST(AdsConsole, RequestsAndBannerReadTheSameWithTheFakeAndTheHouseAds) {
    fs::path config = fs::path(testing::TempDir()) / "house-ads.json";
    std::ofstream(config) << R"({"adsBackend": "house"})";
    for (bool house : {false, true}) {
        SCOPED_TRACE(house);
        std::vector<std::string> args = {"--fast-kdf", "--lang", "EN", "--scene", "Game"};
        if (house) args.insert(args.end(), {"--config", config.string()});
        ConsoleSession console(args);
        ASSERT_TRUE(console.started());
        ASSERT_TRUE(console.Ok("setpref int acceptedGDRP 2"));
        // The house ads fill a load only after a delay, so time must pass before a banner can be
        // up.
        console.Value("tick 1.5");
        auto requests = console.Value("fake ads requests");
        ASSERT_TRUE(requests.is_array());
        std::vector<std::string> kinds;
        for (auto& r : requests)
            if (r["network"] == "main") {
                kinds.push_back(r["kind"].get<std::string>());
                EXPECT_FALSE(r["adUnitId"].get<std::string>().empty());
                EXPECT_TRUE(r["extras"].is_object());
            }
        EXPECT_EQ(kinds, (std::vector<std::string>{"banner", "rewarded", "interstitial"}));
        EXPECT_EQ(console.Value("fake ads requests"), nlohmann::json::array()) << "read once";

        auto banner = console.Value("fake ads banner");
        ASSERT_TRUE(banner.is_object()) << banner.dump();
        // The index counts the loads of both networks: with the house ads two loads of the second
        // network come first, so the banner is entry 2 and not 0.
        EXPECT_EQ(banner["adUnitId"], requests[house ? 2 : 0]["adUnitId"]);
        if (house) {
            EXPECT_EQ(banner["path"], "HouseAds/Banner");
        }
        // Only the fake is scripted by hand.
        EXPECT_EQ(console.Ok("fake ads interstitial on"), !house);
    }
}
}  // namespace
