// The score and achievement ops of the hub: ids from the catalogue, reports for the
// connection's own player, and the answers' shapes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "server/HubClient.h"
#include "server/LocalHub.h"

using nlohmann::json;

namespace {

// Two boards keep the rankings apart: the all-time checks use the first, and the daily check sees
// only the scores sent to the second.
constexpr const char* kBoard = "CgkIvantaroLB001";
constexpr const char* kDaily = "CgkIvantaroLB002";

// The path is relative to the source directory given at build time. A file that cannot be opened
// gives an empty string, which shows up later as missing ids.
std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(VANTARO_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the first capture group of each match, in the order of the text and with duplicates
// kept, so the pattern needs at least one group.
std::vector<std::string> QuotedIds(const std::string& text, const std::string& pattern) {
    std::vector<std::string> ids;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    return ids;
}

}  // namespace

// Reads the ids out of the game's own headers, so an id added to or changed in only one of the two
// places fails here.
TEST(HubScores, TheCatalogueHoldsTheIdsTheGameReports) {
    std::vector<services::CatalogueEntry> builtBoards, builtAchievements;
    std::string error;
    ASSERT_TRUE(services::ParseCatalogueText(services::BuiltInCatalogueText(), builtBoards, builtAchievements, error))
        << error;
    std::vector<std::string> boards, achievements;
    for (const auto& b : builtBoards) boards.push_back(b.id);
    for (const auto& a : builtAchievements) achievements.push_back(a.id);
    // The raw strings use the delimiter re because the pattern itself contains a closing
    // parenthesis followed by a quote, which would end a plain raw string early.
    auto gameBoards = QuotedIds(ReadSource("src/online/LeaderboardsGP.h"), R"re(std::string \w+ = "(CgkI\w+)";)re");
    auto gameAchievements = QuotedIds(ReadSource("src/progress/GameStats.h"), R"re(std::string \w+ = "(CgkI\w+)";)re");
    // Only the game's achievements are sorted: the catalogue must list achievements in id order,
    // while its boards must follow the order of the header.
    std::sort(gameAchievements.begin(), gameAchievements.end());
    EXPECT_EQ(boards, gameBoards);
    // A changed header layout that the pattern no longer matches stops here, before the lists are
    // compared. The count has to move with the game's achievements.
    ASSERT_EQ(gameAchievements.size(), 20u);
    EXPECT_EQ(achievements, gameAchievements);
    for (const auto& a : builtAchievements) EXPECT_FALSE(a.name.empty());

    std::vector<services::CatalogueEntry> b, a;
    // In turn: not an object, no achievements list, a board without a name, and the same board id
    // twice.
    for (const char* bad : {"[]", R"({"boards":[]})", R"({"boards":[{"id":"a"}],"achievements":[]})",
                            R"({"boards":[{"id":"a","name":"A"},{"id":"a","name":"B"}],"achievements":[]})"}) {
        EXPECT_FALSE(services::ParseCatalogueText(bad, b, a, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(HubScores, OpsAnswerThroughTheStoreForTheConnectionsOwnPlayer) {
    // 06:59 UTC: the day turns in a minute.
    LocalHub hub({}, services::ParseIsoUtc("2026-12-25T06:59:30Z"));
    HubClient ann(hub.Port()), bob(hub.Port());
    ASSERT_TRUE(ann.Register("Ann").value("ok", false));
    ASSERT_TRUE(bob.Register("Bob").value("ok", false));

    struct Case {
        const char* what;
        HubClient* who;
        json request;
        bool ok;
    };
    // The rows run in order and the checks below build on them. Afterwards Ann has 500 on the
    // first board, since her later 100 does not replace it, and Bob has 9,007,199,254,740,991
    // there and 40 on the daily one. Each refused row has one thing wrong, so the limits show from
    // both sides: 0 and 26 rows, a progress of 101, 101 profile ids.
    const Case cases[] = {
        {"a score", &ann, {{"op", "reportscore"}, {"board", kBoard}, {"score", 500}}, true},
        {"a lower one (best kept)", &ann, {{"op", "reportscore"}, {"board", kBoard}, {"score", 100}}, true},
        {"the largest", &bob, {{"op", "reportscore"}, {"board", kBoard}, {"score", (int64_t(1) << 53) - 1}}, true},
        {"past 2^53-1", &bob, {{"op", "reportscore"}, {"board", kBoard}, {"score", int64_t(1) << 53}}, false},
        {"negative", &bob, {{"op", "reportscore"}, {"board", kBoard}, {"score", -1}}, false},
        {"fractional", &bob, {{"op", "reportscore"}, {"board", kBoard}, {"score", 1.5}}, false},
        {"unknown board", &bob, {{"op", "reportscore"}, {"board", "nope"}, {"score", 1}}, false},
        {"daily", &bob, {{"op", "reportscore"}, {"board", kDaily}, {"score", 40}}, true},
        {"rows 0",
         &ann,
         {{"op", "loadscores"}, {"board", kBoard}, {"start", "top"}, {"rows", 0}, {"span", "alltime"}},
         false},
        {"rows 26",
         &ann,
         {{"op", "loadscores"}, {"board", kBoard}, {"start", "top"}, {"rows", 26}, {"span", "alltime"}},
         false},
        {"bad start",
         &ann,
         {{"op", "loadscores"}, {"board", kBoard}, {"start", "mid"}, {"rows", 5}, {"span", "alltime"}},
         false},
        {"bad span",
         &ann,
         {{"op", "loadscores"}, {"board", kBoard}, {"start", "top"}, {"rows", 5}, {"span", "weekly"}},
         false},
        {"unknown achievement", &ann, {{"op", "reportprogress"}, {"achievement", "nope"}, {"progress", 10}}, false},
        {"progress over 100",
         &ann,
         {{"op", "reportprogress"}, {"achievement", "CgkIvantaro00001"}, {"progress", 101}},
         false},
        {"too many profiles", &ann, {{"op", "profiles"}, {"ids", std::vector<std::string>(101, "x")}}, false},
        {"unknown op", &ann, {{"op", "explode"}}, false},
    };
    for (const auto& c : cases) {
        const json answer = c.who->Request(c.request);
        // The default is the opposite of what the row expects, so an answer without "ok" fails
        // either way.
        EXPECT_EQ(answer.value("ok", !c.ok), c.ok) << c.what << ": " << answer;
    }

    // A report names no player: one for Bob sent by Ann counts for Ann.
    ASSERT_TRUE(ann.Request({{"op", "reportscore"}, {"board", kDaily}, {"score", 70}, {"playerId", bob.playerId}})
                    .value("ok", false));
    const json top =
        ann.Request({{"op", "loadscores"}, {"board", kDaily}, {"start", "top"}, {"rows", 5}, {"span", "daily"}});
    // Had the playerId in the request counted, Bob would hold the 70 and Ann would have no row at
    // all.
    ASSERT_EQ(top["scores"].size(), 2u) << top;
    EXPECT_EQ(top["scores"][0], json({{"rank", 1}, {"playerId", ann.playerId}, {"score", 70}}));
    EXPECT_EQ(top["scores"][1], json({{"rank", 2}, {"playerId", bob.playerId}, {"score", 40}}));

    // Five rows around Ann are asked for but only two players have scores, so both come back, with
    // their ranks from the whole board.
    const json centred =
        ann.Request({{"op", "loadscores"}, {"board", kBoard}, {"start", "centred"}, {"rows", 5}, {"span", "alltime"}});
    ASSERT_EQ(centred["scores"].size(), 2u) << centred;
    EXPECT_EQ(centred["scores"][0].value("playerId", ""), bob.playerId);
    EXPECT_EQ(centred["scores"][1], json({{"rank", 2}, {"playerId", ann.playerId}, {"score", 500}}));

    // Bob asks for Ann's score here, so reading is open to other players although reporting is
    // not.
    EXPECT_EQ(bob.Request({{"op", "playerscore"}, {"board", kBoard}, {"playerId", ann.playerId}, {"span", "alltime"}})
                  .value("rank", 0),
              2);
    const json none = bob.Request(
        {{"op", "playerscore"}, {"board", "CgkIvantaroLB003"}, {"playerId", ann.playerId}, {"span", "alltime"}});
    // A player without a score on a known board is no error: the answer is ok and its score is
    // null.
    EXPECT_TRUE(none.value("ok", false));
    EXPECT_TRUE(none["score"].is_null());

    const json profiles = ann.Request({{"op", "profiles"}, {"ids", {bob.playerId, "nobody", ann.playerId}}});
    // The answer follows the order of the ids asked for, and an unknown id keeps its place with an
    // empty name.
    EXPECT_EQ(profiles["profiles"],
              json::parse(R"([{"id":")" + bob.playerId + R"(","name":"Bob"},{"id":"nobody","name":""},{"id":")" +
                          ann.playerId + R"(","name":"Ann"}])"));

    // Progress keeps its best value: 60 and then 20 must leave 60, which is read back below. The
    // default of true makes a missing "unlocked" fail.
    EXPECT_FALSE(ann.Request({{"op", "reportprogress"}, {"achievement", "CgkIvantaro00005"}, {"progress", 60}})
                     .value("unlocked", true));
    EXPECT_FALSE(ann.Request({{"op", "reportprogress"}, {"achievement", "CgkIvantaro00005"}, {"progress", 20}})
                     .value("unlocked", true));
    // Reaching 100 unlocks it in the same answer.
    EXPECT_TRUE(ann.Request({{"op", "reportprogress"}, {"achievement", "CgkIvantaro00007"}, {"progress", 100}})
                    .value("unlocked", false));
    const json achievements = ann.Request({{"op", "achievements"}});
    ASSERT_EQ(achievements["achievements"].size(), 20u);
    // The list follows the catalogue's id order and counts from zero, so index 4 is the
    // achievement ending in 00005 and index 6 the one ending in 00007.
    EXPECT_EQ(achievements["achievements"][4].value("progress", 0.0), 60.0);
    EXPECT_TRUE(achievements["achievements"][6].value("unlocked", false));
    // Ann's unlock must not show for Bob. The default of 1.0 makes a missing progress fail as
    // well.
    EXPECT_TRUE(bob.Request({{"op", "achievements"}})["achievements"][6].value("progress", 1.0) == 0.0);

    const json catalogue = bob.Request({{"op", "catalogue"}});
    // These counts belong to the built-in catalogue and change with it.
    EXPECT_EQ(catalogue["boards"].size(), 4u);
    EXPECT_EQ(catalogue["achievements"].size(), 20u);
}
