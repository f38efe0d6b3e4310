// The window's language list on the desktop: a flag plays that edition at once, in its own
// data folder, and the next start plays it again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

int Window(const fs::path& data, const std::string& options) {
    const std::string command = "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VANTARO_GAME_EXE
                                "' --hidden --frames 90 --data '" +
                                data.string() + "' " + options + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

TEST(EditionSwitch, AFlagPlaysItsEditionAtOnceAndTheNextStartPlaysItAgain) {
    const fs::path data = fs::temp_directory_path() / ("vantaro-switch-" + std::to_string(::getpid()));
    fs::remove_all(data);
    // The program starts again with the edition, and the taps replay there: the TR flag then
    // only closes the list.
    ASSERT_EQ(Window(data, "--click Canvas/Menu/Flag@0.5 --click Canvas/Menu/Languages/TR@1.2"), 0);
    EXPECT_NE(Slurp(data / "vantaro.log").find("Localisation/DictionaryEN"), std::string::npos);
    EXPECT_EQ(Slurp(data / "vantaro.log").find("OpenURL"), std::string::npos) << "no store page";
    EXPECT_EQ(Count(Slurp(data / "TR" / "vantaro.log"), "Localisation/DictionaryTR"), 1u);
    EXPECT_TRUE(fs::exists(data / "TR" / "prefs.db")) << "its own data";
    EXPECT_EQ(Slurp(data / "edition"), "TR\n");

    ASSERT_EQ(Window(data, ""), 0);
    EXPECT_EQ(Count(Slurp(data / "TR" / "vantaro.log"), "Localisation/DictionaryTR"), 2u);
    EXPECT_EQ(Count(Slurp(data / "vantaro.log"), "Localisation/DictionaryEN"), 1u) << "not the base edition again";

    // An edition asked for plays, and the remembered one stays for the next plain start.
    ASSERT_EQ(Window(data, "--edition DE"), 0);
    EXPECT_TRUE(fs::exists(data / "DE" / "prefs.db"));
    EXPECT_EQ(Slurp(data / "edition"), "TR\n");
    fs::remove_all(data);
}

}  // namespace
