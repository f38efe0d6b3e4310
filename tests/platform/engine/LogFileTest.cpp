// The log's sinks as the window sets them up: the terminal takes the lines at its level or
// above, the file takes every line and turns over at its cap.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/LogFile.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; one that cannot be opened comes back as an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("vantaro-logfile-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override {
        // The echo setting belongs to the whole process and would carry over into the next test.
        Debug::SetEcho(false);
        fs::remove_all(dir);
    }
    // What the log wrote on stderr while `body` ran.
    template <typename Body>
    std::string Terminal(Body body) {
        fs::create_directories(dir);
        fs::path out = dir / "stderr.txt";
        // Text still buffered belongs to the real stderr and has to leave before descriptor 2 is
        // pointed elsewhere.
        std::fflush(stderr);
        int saved = ::dup(2);
        // Opening for writing empties the file, so a second capture holds just its own lines.
        std::FILE* f = std::fopen(out.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        ::dup2(::fileno(f), 2);
        body();
        Debug::SetEcho(false);
        // Flushed while descriptor 2 still leads to the file; after the switch back the rest would
        // land on the real stderr.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        std::fclose(f);
        return Slurp(out);
    }
    fs::path dir;
};

TEST_F(LogFileTest, TheTerminalTakesWarningsAndUpAndTheFileTakesEveryLine) {
    std::string error;
    // The folder "sub" does not exist yet, so opening has to make it.
    auto log = LogFile::Open((dir / "sub" / "vantaro.log").string(), error);
    ASSERT_NE(log, nullptr) << error;
    std::string quiet = Terminal([] {
        Debug::SetEcho(true, LogLevel::Warning);
        Debug::Log("correct answer no: 2");
        Debug::LogWarning("a warning");
        Debug::LogError("an error");
    });
    EXPECT_EQ(quiet, "[warning] a warning\n[error] an error\n");
    std::string verbose = Terminal([] {
        Debug::SetEcho(true, LogLevel::Info);
        Debug::Log("Random seed: 7");
    });
    EXPECT_EQ(verbose, "[info] Random seed: 7\n");

    // Read while the log is still open, so lines must reach the file without waiting for the
    // close.
    std::string file = Slurp(dir / "sub" / "vantaro.log");
    for (const char* line :
         {"[info] correct answer no: 2\n", "[warning] a warning\n", "[error] an error\n", "[info] Random seed: 7\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
    log.reset();
    Debug::Log("after the file closed");
    EXPECT_EQ(Slurp(dir / "sub" / "vantaro.log").find("after"), std::string::npos);
}

TEST_F(LogFileTest, PastItsCapTheFileBecomesDotOneReplacingTheOlderOne) {
    const std::uintmax_t cap = 1000;
    fs::create_directories(dir);
    fs::path path = dir / "vantaro.log";
    std::ofstream(dir / "vantaro.log.1") << "the oldest run\n";
    std::string error;
    auto log = LogFile::Open(path.string(), error, cap);
    ASSERT_NE(log, nullptr) << error;
    const std::string filler(100, 'x');
    // A line is over 107 characters, so at most nine fit under 1000 bytes and thirty lines turn
    // the file over at least three times.
    for (int i = 0; i < 30; ++i) {
        Debug::Log("line " + std::to_string(i) + " " + filler);
        ASSERT_LE(fs::file_size(path), cap) << i;
    }
    Debug::Log(std::string(5000, 'y'));  // one line over the cap still keeps it
    EXPECT_LE(fs::file_size(path), cap);
    log.reset();
    std::string older = Slurp(dir / "vantaro.log.1");
    EXPECT_EQ(older.find("the oldest run"), std::string::npos);
    EXPECT_NE(older.find("line 29 "), std::string::npos) << older;  // the file the long line turned over
    EXPECT_LE(older.size(), cap);
    // The 5000-character line was cut to fill the cap exactly, neither dropped nor written whole.
    EXPECT_EQ(fs::file_size(path), cap);

    // The window's cap is a megabyte.
    EXPECT_EQ(LogFile::kDefaultCap, 1024u * 1024u);
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedIsReportedAndNothingIsRegistered) {
    fs::create_directories(dir);
    std::ofstream(dir / "plain") << "not a folder";
    std::string error;
    // "plain" is a file, so no folder can be made on this path.
    auto log = LogFile::Open((dir / "plain" / "vantaro.log").string(), error);
    EXPECT_EQ(log, nullptr);
    EXPECT_NE(error.find("plain"), std::string::npos) << error;
    Debug::Log("still logging");  // no sink left behind to a closed file
}

}  // namespace
