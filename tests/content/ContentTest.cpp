// The shipped content: the seventeen dictionaries and question databases as written, and the
// resource tree and packages the build makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "menu/Localisation.h"
#include "platform/engine/AssetBundle.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What was written is read from kContent and what was built from kBuild; the build tests compare
// the two.
const fs::path kContent = fs::path(VANTARO_SOURCE_DIR) / "content";
const fs::path kBuild = fs::path(VANTARO_BUILD_DIR);

// Binary mode keeps line endings as stored, so comparing two results compares bytes. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parsing runs with exceptions off, so bad or empty text gives a discarded value and a recorded
// failure. The caller goes on, and its own is_object assertion then stops the test, since a
// discarded value is no object.
json ReadJson(const fs::path& path) {
    auto j = json::parse(ReadFile(path), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << path << " is not JSON";
    return j;
}

std::vector<std::string> Editions() {
    const auto& codes = Localisation::EditionCodes();
    return {codes.begin(), codes.end()};
}

// Works byte by byte. In the default C locale only A-Z change, so "É" and "é" in UTF-8 stay
// different. The cast to unsigned char is needed because tolower is undefined for negative values
// other than EOF.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips only these four ASCII characters; a no-break space stays. The last search cannot fail
// once the first has found something. With "  ab " the first hit is 2, the last is 3, and the
// length is 3 - 2 + 1 = 2.
std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Counts matches that do not overlap: "aa" occurs once in "aaa". The part must not be empty, or
// the search would never move forward.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
    return n;
}

class EditionContent : public ::testing::TestWithParam<std::string> {};

// ---- dictionaries -------------------------------------------------------------------

// The record's identifier keys are read by no code; every other text is on some screen.
const std::set<std::string> kIdentifierKeys = {"appId",          "admobAppId",    "bannerId",
                                               "interstitialId", "leaderboardId", "appURL"};

// Checks the key set both ways: first that the file has no key unknown to LocaliseJSON::Keys(),
// then that it has each key listed there.
TEST_P(EditionContent, TheDictionaryHasEveryKeyWithTheTextsTheGameShows) {
    const std::string code = GetParam();
    const json d = ReadJson(kContent / "localisation" / ("Dictionary" + code + ".json"));
    ASSERT_TRUE(d.is_object());
    const auto& keys = LocaliseJSON::Keys();
    for (auto& [key, value] : d.items())
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << "unknown key " << key;

    for (const std::string& key : keys) {
        // Must come before the lookups below: operator[] on a const json object requires the key
        // to exist.
        ASSERT_TRUE(d.contains(key)) << key;
        if (key == "answerThink" || key == "quotes") {
            ASSERT_TRUE(d[key].is_array()) << key;
            for (auto& line : d[key]) EXPECT_TRUE(line.is_string() && !Trim(line.get<std::string>()).empty()) << key;
            continue;
        }
        ASSERT_TRUE(d[key].is_string()) << key;
        // Identifier keys must still be present and be strings, but they may be blank.
        if (!kIdentifierKeys.count(key)) {
            EXPECT_FALSE(Trim(d[key].get<std::string>()).empty()) << key;
        }
    }
    EXPECT_GE(d["answerThink"].size(), 6u);
    EXPECT_GE(d["quotes"].size(), 12u);
    // The money text goes in once, at "%d"; no other format sign may be left for it.
    for (const char* key : {"takeMoneyQuestion", "badWin", "goodWin"}) {
        const std::string text = d[key].get<std::string>();
        EXPECT_EQ(Count(text, "%d"), 1u) << key << ": " << text;
        // Together with the count of "%d" this rules out further signs: "%d of %s" has one "%d"
        // but two "%", and "100 % of %d" fails the same way.
        EXPECT_EQ(Count(text, "%"), 1u) << key << ": " << text;
    }
}

// ---- question databases -------------------------------------------------------------

// The share of players said to answer right, by rung: lower bound included, upper excluded.
std::pair<int, int> PercentRange(int difficulty) {
    // Rungs 1 to 5 share one band, where 80 to 91 pass and 92 does not. Rungs 6 and 7 share the
    // next, 60 to 78.
    if (difficulty <= 5) return {80, 92};
    if (difficulty <= 7) return {60, 79};
    static const std::map<int, std::pair<int, int>> ranges = {{8, {50, 64}},  {9, {30, 49}},  {10, {20, 29}},
                                                              {11, {15, 24}}, {12, {10, 19}}, {13, {5, 9}},
                                                              {14, {3, 6}},   {15, {1, 4}}};
    // Throws for a rung above 15, so callers must check the difficulty first, as QuestionFaults
    // does.
    return ranges.at(difficulty);
}

// The limit of three characters keeps the later std::stoi from overflowing. Signs, spaces and
// units are refused, so "-5" and "88 %" fail, while "007" passes.
bool IsDigits(const std::string& s) {
    return !s.empty() && s.size() <= 3 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One line per faulty question, so a content fix can go straight to it.
std::vector<std::string> QuestionFaults(const json& q) {
    std::vector<std::string> faults;
    // The contains test must come first, because q is const and looking up an absent key in it is
    // not allowed.
    auto isInt = [&](const char* k) { return q.contains(k) && q[k].is_number_integer(); };
    // An absent key and a value of another type both come back as empty text, so they are reported
    // by the same checks as a blank one. A percent stored as a number, for instance, is reported
    // as not being digits.
    auto text = [&](const char* k) {
        return q.contains(k) && q[k].is_string() ? q[k].get<std::string>() : std::string();
    };
    if (!isInt("id")) faults.push_back("no integer id");
    if (Trim(text("Question")).empty()) faults.push_back("no question text");
    std::set<std::string> answers;
    for (const char* k : {"Answer1", "Answer2", "Answer3", "Answer4"}) {
        const std::string a = Trim(text(k));
        if (a.empty()) faults.push_back(std::string("empty ") + k);
        // Answers are compared trimmed and in lower case, so "Paris" and "paris " leave one entry
        // and the set holds fewer than four. Two blank answers also collapse, and are reported
        // both as empty and as not distinct.
        answers.insert(Lower(a));
    }
    if (answers.size() != 4) faults.push_back("answers are not four distinct texts");
    if (!isInt("correctAnswer") || q["correctAnswer"] < 1 || q["correctAnswer"] > 4)
        faults.push_back("correctAnswer not 1-4");
    if (!isInt("difficulty") || q["difficulty"] < 1 || q["difficulty"] > 15) {
        faults.push_back("difficulty not 1-15");
        // Without a valid rung there is no band to hold the percent against, so the percent check
        // is skipped.
        return faults;
    }
    const std::string percent = text("percent");
    if (!IsDigits(percent)) {
        faults.push_back("percent \"" + percent + "\" is not digits");
    } else {
        auto [low, high] = PercentRange(q["difficulty"].get<int>());
        int p = std::stoi(percent);
        // The upper bound is excluded: on rung 8, with {50, 64}, 63 passes and 64 is a fault.
        if (p < low || p >= high)
            faults.push_back("percent " + percent + " outside " + std::to_string(low) + "-" + std::to_string(high));
    }
    return faults;
}

TEST_P(EditionContent, TheDatabaseCoversEveryRungWithWellFormedQuestions) {
    const std::string code = GetParam();
    const json db = ReadJson(kContent / "questions" / ("database" + code + ".json"));
    ASSERT_TRUE(db.is_object() && db.contains("questions") && db["questions"].is_array());

    // These collect across the whole database what QuestionFaults cannot see from one question:
    // the count per rung, repeated ids and repeated texts.
    std::map<int, int> perRung;
    std::set<long long> ids;
    std::set<std::string> texts;
    int faulty = 0;
    for (const json& q : db["questions"]) {
        const std::string where = "question " + (q.contains("id") ? q["id"].dump() : std::string("?"));
        // Only the first 20 faults are printed one by one, but the counter runs on, so the check
        // after the loop can give the full total. Repeated ids and texts are reported apart from
        // this limit.
        for (const std::string& fault : QuestionFaults(q))
            if (++faulty <= 20) ADD_FAILURE() << where << ": " << fault;
        // The second part of insert's result is false when the id is already in the set. The
        // integer test keeps get from throwing on an id of another type.
        if (q.contains("id") && q["id"].is_number_integer() && !ids.insert(q["id"].get<long long>()).second)
            ADD_FAILURE() << where << ": id used twice";
        if (q.contains("Question") && q["Question"].is_string() && !texts.insert(Lower(Trim(q["Question"]))).second)
            ADD_FAILURE() << where << ": the same question twice: " << q["Question"];
        // A question with other faults still counts for its rung. A difficulty outside 1-15 gets
        // an entry that the loop below does not read.
        if (q.contains("difficulty") && q["difficulty"].is_number_integer()) ++perRung[q["difficulty"].get<int>()];
    }
    EXPECT_LE(faulty, 0) << faulty << " faults in all";
    const int least = code == "EN" ? 20 : 5;
    // A rung with no question is not in the map yet; operator[] adds it with 0, which fails the
    // minimum.
    for (int rung = 1; rung <= 15; ++rung) EXPECT_GE(perRung[rung], least) << "rung " << rung;
}

// ---- what the build makes of it -----------------------------------------------------

TEST_P(EditionContent, TheBuildShipsTheDictionaryFlagAndDatabasePackageUnchanged) {
    const std::string code = GetParam();
    EXPECT_EQ(ReadFile(kBuild / "Resources" / "Localisation" / ("Dictionary" + code + ".json")),
              ReadFile(kContent / "localisation" / ("Dictionary" + code + ".json")));
    EXPECT_TRUE(fs::is_regular_file(kBuild / "Resources" / "FlagIcons" / (code + ".png")));

    // The package file has the code in lower case, while the asset inside keeps it as written: for
    // FR, file "datafr" and asset "databaseFR".
    auto bundle =
        AssetBundle::LoadFromFile((kBuild / "StreamingAssets" / "androidBundles" / ("data" + Lower(code))).string());
    ASSERT_NE(bundle, nullptr);
    // Compares the whole list, so an extra asset in the package fails as well as a missing one.
    EXPECT_EQ(bundle->GetAllAssetNames(), std::vector<std::string>{"database" + code});
    auto text = bundle->LoadAsset<TextAsset>("database" + code);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, ReadFile(kContent / "questions" / ("database" + code + ".json")));
    bundle->Unload(false);
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionContent, ::testing::ValuesIn(Editions()),
                         [](const auto& info) { return info.param; });

TEST(BuiltContent, TheQuestionsPackageHoldsEveryEditionsDatabase) {
    auto bundle = AssetBundle::LoadFromFile((kBuild / "StreamingAssets" / "questions").string());
    ASSERT_NE(bundle, nullptr);
    // A database absent from the package ends the test at that edition, while one with different
    // text is recorded and the loop goes on.
    for (const std::string& code : Editions()) {
        auto text = bundle->LoadAsset<TextAsset>("database" + code);
        ASSERT_NE(text, nullptr) << code;
        EXPECT_EQ(text->text, ReadFile(kContent / "questions" / ("database" + code + ".json"))) << code;
    }
    bundle->Unload(false);
}

TEST(BuiltContent, TheSoundsPackageHoldsTheEighteenClipsAsSound) {
    auto bundle = AssetBundle::LoadFromFile((kBuild / "StreamingAssets" / "androidBundles" / "sounds").string());
    ASSERT_NE(bundle, nullptr);
    for (const char* name : {"pods", "claps", "TouchSound", "GameStart", "Question1_5", "Question6_10", "Question11",
                             "Question15", "RightAnswer", "WrongAnswer", "50x50", "CallFriend", "ZalHelp",
                             "SecondChance", "AnswerAccepted", "chooseAnswer", "time_up", "win"}) {
        // Asking for an AudioClip checks the kind of asset as well as its name. The two lower
        // limits below are strict, so a frequency of exactly 8000 fails.
        auto clip = bundle->LoadAsset<AudioClip>(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_GT(clip->length, 0.05f) << name;
        EXPECT_GT(clip->frequency, 8000) << name;
    }
    bundle->Unload(false);
}

TEST(BuiltContent, TheFontsOfTheEditionsAreInTheResourceTree) {
    // Checks only that the files exist; it does not open them.
    for (const char* font : {"Montserrat-SemiBold", "Montserrat-Medium", "Lato-Regular"})
        EXPECT_TRUE(fs::is_regular_file(kBuild / "Resources" / "Fonts" / (std::string(font) + ".ttf"))) << font;
}

}  // namespace
