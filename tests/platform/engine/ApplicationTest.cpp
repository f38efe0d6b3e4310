/*
 * Checks the engine's view of the outside world: opening addresses, quitting, device facts and the
 * data folders. Most tests call the static Application functions with a fake host behind them and
 * read back what the fake recorded or what was logged as a warning. The last test puts in the real
 * desktop host and lets it start a small script in place of the system's opener. Application is
 * shared state, so each test resets it at the end.
 */
#include "platform/engine/Application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/headless/ApplicationFake.h"

namespace fs = std::filesystem;

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps warnings only, so that a test can count refusals without other log lines getting
        // in.
        sink_ = Debug::AddSink([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Warning) warnings.push_back(line);
        });
    }
    void TearDown() override {
        Debug::RemoveSink(sink_);
        // Drops the installed host and the quit flag, which would otherwise carry over into the
        // next test.
        Application::Reset();
    }

    // GoogleTest builds a new fixture for every test, so each one gets a newly installed fake,
    // before SetUp runs.
    ApplicationFake& fake = ApplicationFake::Install();
    std::vector<std::string> warnings;

private:
    int sink_ = 0;
};

}  // namespace

TEST_F(ApplicationTest, OnlyHttpHttpsAndMarketAddressesAreOpened) {
    struct Case {
        const char* url;
        bool opened;
    };
    // An address passes when its scheme is http, https or market in either case, something follows
    // the two slashes, and it holds no blank or line break. The last row shows why: text after a
    // line break could look like an option to the opener.
    const Case cases[] = {
        {"http://maker.test/privacy_policy.html", true},
        {"https://maker.test/", true},
        {"HTTPS://maker.test", true},
        {"Http://maker.test?x=1", true},
        {"market://details?id=com.tellami.vantaro.tr", true},
        {"MARKET://details?id=x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://maker.test/", false},
        {"", false},
        {"http:", false},
        {"http://", false},
        {"http:/maker.test", false},
        {"market:", false},
        {"maker.test/page", false},
        {" https://maker.test", false},
        {"https://maker.test/a b", false},
        {"https://maker.test/\n--help", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        warnings.clear();
        Application::OpenURL(c.url);
        // Reading hands the list over and empties it, so each case sees only its own address.
        auto opened = fake.Opened();
        if (c.opened) {
            ASSERT_EQ(opened, std::vector<std::string>{c.url});
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_TRUE(opened.empty());
            // A refusal must leave exactly one warning, not pass in silence.
            EXPECT_EQ(warnings.size(), 1u);
        }
    }
}

TEST_F(ApplicationTest, FakeRecordsOpenedAddressesInOrderAndHandsThemOverOnce) {
    Application::OpenURL("https://a.test");
    Application::OpenURL("market://details?id=b");
    EXPECT_EQ(fake.Opened(), (std::vector<std::string>{"https://a.test", "market://details?id=b"}));
    EXPECT_TRUE(fake.Opened().empty());
}

TEST_F(ApplicationTest, QuitRaisesTheFlagTheFrameLoopReads) {
    EXPECT_FALSE(Application::quitRequested());
    EXPECT_FALSE(fake.quitCalled());
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_TRUE(fake.quitCalled());
    Application::Reset();
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(ApplicationTest, DeviceFactsComeFromTheHost) {
    // The value the fake gives until a test sets another.
    EXPECT_EQ(Application::platform(), "LinuxPlayer");
    fake.SetPlatform("Android");
    fake.SetDeviceModel("Xiaomi Redmi 5 Plus");
    fake.SetScreenSize(1080, 1920);
    EXPECT_EQ(Application::platform(), "Android");
    EXPECT_EQ(Application::deviceModel(), "Xiaomi Redmi 5 Plus");
    EXPECT_EQ(Application::screenWidth(), 1080);
    EXPECT_EQ(Application::screenHeight(), 1920);
}

TEST_F(ApplicationTest, ConfigureDropsTrailingSeparatorsAndCreatesTheDataFolder) {
    // The process id keeps test runs at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("vantaro-app-" + std::to_string(::getpid()));
    // Clears what an earlier run left, so the folder found below can only come from Configure.
    fs::remove_all(root);
    Application::Configure((root / "data").string() + "//", (root / "StreamingAssets/").string());
    EXPECT_EQ(Application::persistentDataPath(), (root / "data").string());
    EXPECT_EQ(Application::streamingAssetsPath(), (root / "StreamingAssets").string());
    EXPECT_TRUE(fs::is_directory(root / "data"));
    fs::remove_all(root);
}

TEST_F(ApplicationTest, WithoutAHandlerNothingIsOpened) {
    // The address is one that would be opened, so the warning can only come from the lack of a
    // host.
    Application::SetHost(nullptr);
    Application::OpenURL("https://maker.test");
    EXPECT_EQ(warnings.size(), 1u);
}

// The desktop handler runs xdg-open itself, so an address full of shell syntax reaches it as
// one untouched argument. A stand-in xdg-open early on PATH writes down what it got.
TEST(SystemApplicationHost, OpensTheAddressAsOneArgumentWithoutAShell) {
    fs::path dir = fs::temp_directory_path() / ("vantaro-xdg-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path out = dir / "args";
    {
        // The inner block closes the script before it is run; Linux refuses to execute a file that
        // is still open for writing.
        std::ofstream script(dir / "xdg-open");
        // The script writes the number of arguments and the first one to a temporary file and then
        // renames it. The rename happens in one step, so the wait below cannot find a half-written
        // result.
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out.string() << ".tmp'\nmv '" << out.string()
               << ".tmp' '" << out.string() << "'\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);

    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder goes first so that its script is found before a real xdg-open; the old entries
    // stay because the script needs mv.
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    Application::SetHost(std::make_unique<SystemApplicationHost>());
    // Full of characters a shell would act on, but without a blank, since OpenURL would refuse
    // that.
    std::string url = "https://maker.test/?a=1&b=$(id);c='d'`e`|f>g";
    Application::OpenURL(url);
    setenv("PATH", oldPath.c_str(), 1);
    Application::Reset();

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The script runs in its own process, so its result may come later. If it has not come after
    // ten seconds, the text read is empty and the comparison fails.
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    // The 1 proves that the address was not split into several arguments.
    EXPECT_EQ(got.str(), "1|" + url);
    fs::remove_all(dir);
}
