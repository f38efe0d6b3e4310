// The store pictures' tour and the auto-clicker, in the real Game scene.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/ScreenCaptureInstall.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Input.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ScreenCapture.h"
#include "platform/prefs/PlayerPrefs.h"
#include "progress/GameStats.h"
#include "quiz/GameUI.h"
#include "support/TestWorld.h"
#include "tools/AutoClicker.h"
#include "tools/HiResScreenShots.h"

namespace fs = std::filesystem;

namespace {

// Reads a whole file unchanged, so two pictures can be compared byte for byte. A missing or
// unreadable file gives an empty string rather than an error, which is why the tour's test asserts
// that a file exists before reading it.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test an empty data folder of its own and puts the process-wide path back afterwards.
// The pictures are looked for under dir, in "screenshots".
class StorePictures : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and the test name keeps tests of one run
        // apart.
        dir = fs::temp_directory_path() / ("vantaro-shots-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Saved before Configure replaces it, since TearDown has to restore the path for whatever
        // runs next in this process.
        data = Application::persistentDataPath();
        Application::Configure(dir.string(), EnginePaths::DefaultStreamingAssets());
    }
    void TearDown() override {
        Application::Configure(data, EnginePaths::DefaultStreamingAssets());
        fs::remove_all(dir);
    }
    // The Game scene in an edition, its tutorial seen, as the tools play it.
    void OpenGame(TestWorld& tw, const std::string& edition) {
        // Both preferences are written before the scene loads, so they are already in place when
        // its objects start.
        PlayerPrefs::SetString("language", edition);
        PlayerPrefs::SetInt("tutorialShown", 1);
        ASSERT_TRUE(tw->LoadScene("Game"));
        tw.Frames(2);
    }
    // Adds the tour to the loaded scene. The small size is set before Wake, so the component never
    // starts with its own defaults.
    HiResScreenShots* AddTour(TestWorld& tw) {
        GameObject* holder = tw.Make("Tour");
        auto* tour = holder->AddComponent<HiResScreenShots>();
        tour->resWidth = 120;
        tour->resHeight = 160;
        tw.Wake(holder);
        return tour;
    }
    // Counts log entries containing the text. Each comparison adds 0 or 1, so an entry that holds
    // the text twice still counts once.
    int Count(const TestWorld& tw, const std::string& part) const {
        int n = 0;
        for (auto& l : tw.logs) n += l.text.find(part) != std::string::npos;
        return n;
    }

    fs::path dir;
    std::string data;
};

}  // namespace

TEST_F(StorePictures, TheTourTakesSixPicturesOfItsLanguageAndKOverwritesTheFirst) {
    InstallScreenCapture();
    TestWorld tw;
    OpenGame(tw, "DE");
    AddTour(tw);
    // Steps a tenth of a second at a time, for at most 450 steps or 45 seconds, and stops as soon
    // as the end is logged. The assertion after it tells a finished tour from one that ran out of
    // time.
    for (int i = 0; i < 45 * 10 && Count(tw, "==========THE END=============") == 0; ++i) tw.Seconds(0.1);
    ASSERT_EQ(Count(tw, "==========THE END============="), 1);
    EXPECT_EQ(Count(tw, "Took screenshot to: "), 6);
    std::set<std::string> pictures;
    for (int n = 1; n <= 6; ++n) {
        const fs::path file = dir / "screenshots" / ("screen_DE_" + std::to_string(n) + ".png");
        ASSERT_TRUE(fs::exists(file)) << file;
        // A set keeps equal contents once, so two identical pictures would leave fewer than six
        // entries.
        pictures.insert(Bytes(file));
    }
    EXPECT_EQ(pictures.size(), 6u) << "six different moments";
    // The second chance forgave the wrong answer, so the right one counted.
    EXPECT_EQ(GameStats::_instance->rigthAnsweredQuestionsNumber, 1);
    EXPECT_EQ(GameStats::_instance->wrongAnsweredQuestionsNumber, 0);

    const fs::path first = dir / "screenshots" / "screen_DE_1.png";
    const std::string before = Bytes(first);
    Input::PressKey("k");
    tw.Frames(2);
    // Two entries name this path: one from the tour and one from the key press.
    EXPECT_EQ(Count(tw, "Took screenshot to: " + first.string()), 2);
    EXPECT_NE(Bytes(first), before) << "the menu now, not the modes window";
}

TEST_F(StorePictures, WithInsuranceOnTheToursAnswersOnlyOpenTheConfirmation) {
    InstallScreenCapture();
    TestWorld tw;
    OpenGame(tw, "EN");
    // Set after the scene has loaded but before the tour is added, so it holds for every answer
    // the tour gives.
    PlayerPrefs::SetInt("insurance", 1);
    AddTour(tw);
    for (int i = 0; i < 45 * 10 && Count(tw, "==========THE END=============") == 0; ++i) tw.Seconds(0.1);
    ASSERT_EQ(Count(tw, "==========THE END============="), 1);
    EXPECT_EQ(GameStats::_instance->rigthAnsweredQuestionsNumber, 0);
    EXPECT_EQ(GameStats::_instance->wrongAnsweredQuestionsNumber, 0);
}

TEST_F(StorePictures, AFailedPictureIsToldAndTheTourGoesOn) {
    // With no capture function installed, each of the six pictures fails and logs one error, yet
    // the tour must still reach its end.
    ScreenCapture::Install(nullptr);
    TestWorld tw;
    OpenGame(tw, "EN");
    AddTour(tw);
    for (int i = 0; i < 45 * 10 && Count(tw, "==========THE END=============") == 0; ++i) tw.Seconds(0.1);
    EXPECT_EQ(Count(tw, "==========THE END============="), 1);
    EXPECT_EQ(tw.CountLogs(LogLevel::Error), 6);
    // The capture function is shared by the whole process, so it is put back for later tests. The
    // checks above are EXPECTs, which let a failing test still get here.
    InstallScreenCapture();
}

TEST_F(StorePictures, TwentyAutoClickedGamesAreBookedOnceEachWithNoEndControlsLeftOver) {
    TestWorld tw;
    OpenGame(tw, "EN");
    GameStats* stats = GameStats::_instance;
    ASSERT_NE(stats, nullptr);
    // Games are counted as a difference from this value, so an earlier total doesn't matter.
    const int before = stats->numberOfPlayedGames;
    GameObject* holder = tw.Make("Clicker");
    holder->AddComponent<AutoClicker>();
    tw.Wake(holder);
    // A loop is three seconds: a wrong answer, the end of the game, a new game. The first finds
    // the menu, where there is no game to end; each later one ends the game the last one began.
    // Half a second after each new game, its screen shows no end controls of the one before.
    auto* ui = tw->FindObjectOfType<GameUI>(true);
    Animator* endControls = ui ? ui->endGameButtonAnimator : nullptr;
    ASSERT_NE(endControls, nullptr);
    // Taken before any game has ended, this is the state each later game has to show again.
    const std::string fresh = endControls->currentState();
    // This offset places every later check at 2.5 + 3 × loop seconds: 5.5 for the first, 62.5 for
    // the twentieth.
    tw.Seconds(2.5);
    EXPECT_EQ(stats->numberOfPlayedGames - before, 0);
    for (int loop = 1; loop <= 20; ++loop) {
        tw.Seconds(3.0);
        EXPECT_EQ(stats->numberOfPlayedGames - before, loop) << "loop " << loop;
        EXPECT_EQ(endControls->currentState(), fresh) << "loop " << loop;
    }
    holder->SetActive(false);
    // Six seconds is two loops, so a clicker still running would bring the count to 22.
    tw.Seconds(6.0);
    EXPECT_EQ(stats->numberOfPlayedGames - before, 20) << "stopped when disabled";
}

// Runs the real tool as a separate process, so its results are judged only by exit status, printed
// text and files.
TEST(StorePicturesProgram, WritesTheSixPicturesOfAnEditionAtStoreSize) {
    const fs::path out = fs::temp_directory_path() / ("vantaro-shots-program-" + std::to_string(::getpid()));
    fs::remove_all(out);
    // Appended step by step: GCC 12 warns falsely (array-bounds) on the chained sum for some
    // lengths of the program's path.
    std::string command = VANTARO_TOOLS_EXE;
    command += " screenshots --edition DE --out ";
    command += out.string();
    // Joins error output to the pipe, so a failed run's messages appear in the assertion text.
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string printed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) printed += buffer;
    // Called after the output is read to its end, so the child can't block on a full pipe while
    // this waits for it. The exit code means something only if WIFEXITED holds, hence the order of
    // the next check.
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    for (int n = 1; n <= 6; ++n) {
        const fs::path file = out / ("screen_DE_" + std::to_string(n) + ".png");
        EXPECT_NE(printed.find(file.string()), std::string::npos) << printed;
        const std::string png = Bytes(file);
        int width = 0, height = 0;
        ASSERT_TRUE(Resources::ReadPngSize(std::vector<uint8_t>(png.begin(), png.end()), width, height)) << file;
        EXPECT_EQ(width, 2550);
        EXPECT_EQ(height, 3300);
        // Byte 25 is the PNG colour type: 8 bytes of signature, 8 of chunk length and name, 4 each
        // of width and height, and 1 of bit depth come before it. The size check above has to pass
        // first, as it stops the test on an empty file.
        EXPECT_EQ(static_cast<int>(png[25]), 2) << "RGB without alpha";
    }
    fs::remove_all(out);
}
