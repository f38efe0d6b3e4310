// The question screen of the editions whose scripts leave the labels' own font (Cyrillic,
// Greek, Vietnamese), drawn by the program itself for review. That every character has a glyph
// is checked over all the editions' texts by the glyph test; these pictures show it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

class EditionScreenshot : public ::testing::TestWithParam<const char*> {};

TEST_P(EditionScreenshot, TheQuestionScreenIsDrawnInTheEditionsScript) {
    const std::string lang = GetParam();
    fs::create_directories(VANTARO_BUILD_DIR "/screenshots/editions");
    const std::string file = VANTARO_BUILD_DIR "/screenshots/editions/question_" + lang + ".png";
    fs::remove(file);
    const std::string script =
        "scene Game\\ntick 3\\ncall DailyRewardSingleton TakeReward\\ntick 1\\nclick Canvas/Menu/Play\\ntick 1\\n"
        "click Canvas/Menu/Modes/Classic\\ntick 4\\nclick Canvas/Game/Tutorial/Close\\ntick 3\\nscreenshot " +
        file + " 540 960\\nquit\\n";
    const std::string cmd = "printf '" + script + "' | " + VANTARO_HEADLESS_EXE + " --render --fast-kdf --lang " + lang;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    std::string out;
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << out;
    EXPECT_EQ(out.find("\"ok\":false"), std::string::npos) << out;
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    auto be = [&](int at) { return int(h[at]) << 24 | int(h[at + 1]) << 16 | int(h[at + 2]) << 8 | int(h[at + 3]); };
    EXPECT_EQ(be(16), 540);
    EXPECT_EQ(be(20), 960);
}

INSTANTIATE_TEST_SUITE_P(Scripts, EditionScreenshot, ::testing::Values("RU", "GR", "VI"));
