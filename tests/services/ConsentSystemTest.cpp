/*
 * Checks how the edition, a language code, gets into the stored "language" preference. The first
 * tests call the first-start step on a TestWorld with no stored language, either with the build's
 * own resources or with a LangResource that swaps in other text, and compare what it returns,
 * stores and logs. The session test takes the path through Session::Start instead, where the code
 * can also come from the options and an unknown one stops the start.
 */
#include "services/ConsentSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/Session.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/Resources.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

std::string BuiltEdition() {
    // Reading with >> stops at white space, so a line break at the end of the file is not part of
    // the code; a missing file gives "".
    std::ifstream in(fs::path(VANTARO_BUILD_DIR) / "Resources" / "lang.txt");
    std::string code;
    in >> code;
    return code;
}

// A resource tree holding only the edition resource "lang"; the build's root comes back after.
class LangResource {
public:
    explicit LangResource(const std::string& text)
        : dir_(fs::temp_directory_path() / ("vantaro-lang-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the root points here.
        std::ofstream(dir_ / "lang.txt") << text;
        Resources::SetRoot(dir_.string());
    }
    ~LangResource() {
        // The root moves back before its folder is deleted, so Resources is not left pointing at a
        // missing tree.
        Resources::SetRoot(EnginePaths::DefaultResourceRoot());
        fs::remove_all(dir_);
    }

private:
    fs::path dir_;
};

TEST(ConsentSystemTest, TheFirstStartStoresTheBuildsEditionAndLaterStartsKeepTheStoredOne) {
    TestWorld w;
    EXPECT_EQ(ConsentSystem::StoreEditionOnFirstStart(), BuiltEdition());
    EXPECT_EQ(PlayerPrefs::GetString("language"), BuiltEdition());
    EXPECT_TRUE(w.Logged("curLang = " + BuiltEdition(), LogLevel::Info));

    PlayerPrefs::SetString("language", "PL");
    auto* consent = w.Make("Consent")->AddComponent<ConsentSystem>();
    w.Frames(1);
    EXPECT_EQ(consent->curLang, "PL");
    EXPECT_EQ(PlayerPrefs::GetString("language"), "PL");
}

TEST(ConsentSystemTest, TheLangResourceIsStoredInUpperCaseWithoutLineBreaks) {
    TestWorld w;
    LangResource lang("vi\r\n");
    EXPECT_EQ(ConsentSystem::StoreEditionOnFirstStart(), "VI");
    EXPECT_EQ(PlayerPrefs::GetString("language"), "VI");
}

TEST(ConsentSystemTest, ALangResourceWithoutAnEditionCodeIsNotStored) {
    TestWorld w;
    LangResource lang("../x\n");
    EXPECT_EQ(ConsentSystem::StoreEditionOnFirstStart(), "");
    EXPECT_FALSE(PlayerPrefs::HasKey("language"));
    EXPECT_TRUE(w.Logged("not an edition code", LogLevel::Warning));
}

// The console and the window start through the session: a fresh data folder plays the
// build's edition, --edition picks another one, and a code outside the editions is refused.
TEST(ConsentSystemSession, AFreshSessionPlaysTheBuildsEditionAndRefusesUnknownCodes) {
    std::string error;
    SessionOptions o;
    o.fastKeyDerivation = true;
    {
        auto s = Session::Start(o, error);
        ASSERT_NE(s, nullptr) << error;
        EXPECT_EQ(PlayerPrefs::GetString("language"), BuiltEdition());
    }
    o.edition = "RO";
    {
        auto s = Session::Start(o, error);
        ASSERT_NE(s, nullptr) << error;
        EXPECT_EQ(PlayerPrefs::GetString("language"), "RO");
    }
    for (const char* bad : {"ro", "XX", "../../etc", "ROU"}) {
        // Lower case "ro" is refused here, although a lower-case code in the lang resource is
        // raised to upper case.
        o.edition = bad;
        // Emptied so that the text checked below comes from this round's refusal.
        error.clear();
        EXPECT_EQ(Session::Start(o, error), nullptr) << bad;
        EXPECT_NE(error.find("unknown edition"), std::string::npos) << bad;
    }
    Application::Reset();
}

}  // namespace
