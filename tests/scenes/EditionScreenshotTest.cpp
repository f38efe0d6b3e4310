// The question screen of the editions whose scripts leave the labels' own font (Cyrillic,
// Greek, Vietnamese), drawn by the program itself for review. That every character has a glyph
// is checked over all the editions' texts by the glyph test; these pictures show it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/engine/Registry.h"
#include "support/Picture.h"

namespace fs = std::filesystem;

class EditionScreenshot : public ::testing::TestWithParam<const char*> {};

TEST_P(EditionScreenshot, TheQuestionScreenIsDrawnInTheEditionsScript) {
    const std::string lang = GetParam();
    fs::create_directories(VANTARO_BUILD_DIR "/screenshots/editions");
    const std::string menu = VANTARO_BUILD_DIR "/screenshots/editions/menu_" + lang + ".png";
    const std::string file = VANTARO_BUILD_DIR "/screenshots/editions/question_" + lang + ".png";
    fs::remove(menu);
    fs::remove(file);
    // The menu is drawn first, so the question screen can be told from it.
    const std::string script =
        "scene Game\\ntick 3\\ncall DailyRewardSingleton TakeReward\\ntick 1\\nscreenshot " + menu +
        " 540 960\\nclick Canvas/Menu/Play\\ntick 1\\nclick Canvas/Menu/Modes/Classic\\ntick 4\\n"
        "click Canvas/Game/Tutorial/Close\\ntick 3\\nscreenshot " +
        file + " 540 960\\nstate Canvas/Game\\nactive Canvas/Game/Tutorial\\nquit\\n";
    const std::string cmd = "printf '" + script + "' | " + VANTARO_HEADLESS_EXE + " --render --fast-kdf --lang " + lang;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    std::string out;
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << out;
    EXPECT_EQ(out.find("\"ok\":false"), std::string::npos) << out;
    std::vector<Json> answers;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) answers.push_back(Json::parse(line, nullptr, false));
    ASSERT_EQ(answers.size(), 15u) << out;
    EXPECT_EQ(answers[12]["value"], "Stay") << "the game screen shows";
    EXPECT_EQ(answers[13]["value"], false) << "the tutorial closed";

    Picture before, now;
    std::string error;
    ASSERT_TRUE(ReadPicture(menu, before, error)) << error;
    ASSERT_TRUE(ReadPicture(file, now, error)) << error;
    EXPECT_EQ(std::make_pair(now.width, now.height), std::make_pair(540, 960));
    EXPECT_GE(DifferingCells(now, before), CellsAtLeast(Change::Screen))
        << lang << ": the question screen looks like the menu";
}

INSTANTIATE_TEST_SUITE_P(Scripts, EditionScreenshot, ::testing::Values("RU", "GR", "VI"));
