// A classic game in the window, every lifeline used, its sound recorded by SDL's disk driver
// as the player would hear it: the mix never reaches full scale, and a tap is heard as a click.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;  // the window's mix: stereo, signed 16-bit

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The loudest sample of each frame (both channels), from `from` to `to` seconds.
int PeakBetween(const std::vector<int16_t>& s, double from, double to) {
    size_t a = std::min(s.size(), size_t(from * kRate) * 2), b = std::min(s.size(), size_t(to * kRate) * 2);
    int p = 0;
    for (size_t i = a; i < b; ++i) p = std::max(p, std::abs(int(s[i])));
    return p;
}

TEST(RecordedGame, EveryLifelineOverTheLoopStaysBelowFullScaleAndATapClicks) {
    const fs::path dir = fs::temp_directory_path() / ("vantaro-recorded-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path raw = dir / "mix.raw";
    // The menu is silent until the first tap; on question 1 the fifty-fifty leaves two answers
    // and the second chance is armed, so tapping them in turn answers it (a wrong pick plays
    // the second-chance loop first), and question 2's loop runs under the end of the recording.
    const char* answer = "Canvas/Game/Quest/Answer";
    std::string clicks;
    for (const std::string& c :
         {std::string("Canvas/Menu/Play@1"), std::string("Canvas/Menu/Modes/Classic@1.6"),
          std::string("Canvas/Game/Tutorial/Close@2.6"), std::string("Canvas/Game/Lifelines/Fifty@3.5"),
          std::string("Canvas/Game/Lifelines/Zal@4.2"), std::string("Canvas/Zal/Ok@7.5"),
          std::string("Canvas/Game/Lifelines/Call@8.2"), std::string("Canvas/Call/Ok@9.2"),
          std::string("Canvas/Game/Lifelines/Chance@10"), answer + std::string("A@10.6"),
          answer + std::string("B@11.8"), answer + std::string("C@13"), answer + std::string("D@14.2"),
          std::string("Canvas/Ladder/Continue@18")})
        clicks += " --click " + c;
    const std::string command = "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() +
                                "' '" VANTARO_GAME_EXE "' --hidden --seed 5 --frames 1300 --data '" +
                                (dir / "data").string() + "'" + clicks + " > '" + (dir / "err.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << Slurp(dir / "err.txt");

    // Every lifeline and its window's button took its tap; only answers may miss.
    const std::string log = Slurp(dir / "data" / "vantaro.log");
    for (const char* path : {"Game/Lifelines/", "Zal/Ok", "Call/Ok", "Menu/", "Game/Tutorial/", "Ladder/"})
        EXPECT_EQ(log.find(std::string("click Canvas/") + path), std::string::npos) << log;
    EXPECT_NE(log.find("click Canvas/Game/Quest/Answer"), std::string::npos) << "the removed answers missed";

    const std::string bytes = Slurp(raw);
    std::vector<int16_t> s(bytes.size() / 2);
    std::copy_n(bytes.data(), s.size() * 2, reinterpret_cast<char*>(s.data()));
    ASSERT_GT(s.size(), size_t(18 * kRate) * 2) << "recorded past question 1";

    EXPECT_EQ(std::count_if(s.begin(), s.end(), [](int16_t v) { return std::abs(int(v)) >= 32767; }), 0);
    EXPECT_GT(PeakBetween(s, 2, 18), 16000) << "a game was heard, not silence";

    // The first sound is the first tap's click: a short blip, silence again before the next tap.
    const size_t firstFrame =
        size_t(std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; }) - s.begin()) / 2;
    // The device records from before the game's clock starts (later on a loaded machine), so
    // the tap at 1 s is heard a second or more into the recording.
    const double onset = double(firstFrame) / kRate;
    EXPECT_GT(onset, 0.9) << "nothing sounds before the first tap";
    EXPECT_GT(PeakBetween(s, onset, onset + 0.1), 2000);
    EXPECT_EQ(PeakBetween(s, onset + 0.25, onset + 0.45), 0);
    fs::remove_all(dir);
}

}  // namespace
