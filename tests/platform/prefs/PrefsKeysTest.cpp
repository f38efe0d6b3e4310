/*
 * Tests where the password and salt of the encrypted preferences come from: the settings if they
 * hold a valid pair, otherwise keys.json in the data folder, which is made when needed. Calling
 * Resolve again on the same folder shows that the kept pair is stable, while bad settings and
 * damaged files show the fallbacks. An unusable kept file is moved aside and not overwritten, and
 * rejected secrets must stay out of the log.
 */
#include "platform/prefs/PrefsKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/engine/Settings.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsTestSupport.h"

namespace {

bool IsPair(const PrefsKeys& k) {
    return PrefsKeys::IsValid(k.password, PrefsKeys::kPasswordLength) &&
           PrefsKeys::IsValid(k.salt, PrefsKeys::kSaltLength);
}

Settings WithPair(const std::string& password, const std::string& salt) {
    Settings s;
    s.Set("prefsPassword", password);
    s.Set("prefsSalt", salt);
    return s;
}

TEST(PrefsKeys, WithoutAConfiguredPairOneIsMadeAtTheFirstStartAndKeptForTheOwnerOnly) {
    ScratchDir dir;
    LogCapture log;
    PrefsKeys first = PrefsKeys::Resolve(WithPair("", ""), dir.path());
    EXPECT_TRUE(IsPair(first));
    struct stat st {};
    ASSERT_EQ(stat(dir.file("keys.json").c_str(), &st), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner and nothing for
    // anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    PrefsKeys again = PrefsKeys::Resolve(Settings(), dir.path());
    EXPECT_EQ(again.password, first.password);
    EXPECT_EQ(again.salt, first.salt);
    EXPECT_TRUE(log.lines.empty());

    ScratchDir otherInstall;
    // Another folder has to get a password of its own, which rules out a fixed built-in one.
    EXPECT_NE(PrefsKeys::Resolve(Settings(), otherInstall.path()).password, first.password);
}

TEST(PrefsKeys, AValidConfiguredPairIsUsedAndNothingIsWritten) {
    ScratchDir dir;
    PrefsKeys k = PrefsKeys::Resolve(WithPair("abcDEF1234567", "0123456789"), dir.path());
    EXPECT_EQ(k.password, "abcDEF1234567");
    EXPECT_EQ(k.salt, "0123456789");
    EXPECT_FALSE(std::filesystem::exists(dir.file("keys.json")));
}

struct BadPair {
    const char* name;
    const char* password;
    const char* salt;
};
void PrintTo(const BadPair& c, std::ostream* os) { *os << c.name; }

class PrefsKeysBadPairTest : public ::testing::TestWithParam<BadPair> {};

TEST_P(PrefsKeysBadPairTest, FallsBackToTheKeptPairWithOneErrorThatShowsNoSecret) {
    ScratchDir dir;
    // Made first, so that the folder already holds a pair to fall back on and the log capture sees
    // only the second call.
    PrefsKeys kept = PrefsKeys::Resolve(Settings(), dir.path());
    LogCapture log;
    PrefsKeys k = PrefsKeys::Resolve(WithPair(GetParam().password, GetParam().salt), dir.path());
    EXPECT_EQ(k.password, kept.password);
    EXPECT_EQ(k.salt, kept.salt);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Error);
    // An empty half is skipped, since searching the log for empty text would prove nothing.
    if (*GetParam().password) {
        EXPECT_FALSE(log.Mentions(GetParam().password));
    }
    if (*GetParam().salt) {
        EXPECT_FALSE(log.Mentions(GetParam().salt));
    }
}

// Valid lengths are 13 and 10, and the length rows miss them by one. In the non-ASCII row 11 ASCII
// characters and a two-byte letter make 13 bytes, so the length passes and only the check of the
// characters can reject it.
INSTANTIATE_TEST_SUITE_P(Pairs, PrefsKeysBadPairTest,
                         ::testing::Values(BadPair{"PasswordTooShort", "abcDEF123456", "0123456789"},
                                           BadPair{"PasswordTooLong", "abcDEF12345678", "0123456789"},
                                           BadPair{"SaltTooShort", "abcDEF1234567", "012345678"},
                                           BadPair{"NotLettersOrDigits", "abcDEF12345-7", "0123456789"},
                                           BadPair{"NonAsciiLetter", "abcDEF12345\xc3\xa9", "0123456789"},
                                           BadPair{"OnlyPassword", "abcDEF1234567", ""},
                                           BadPair{"OnlySalt", "", "0123456789"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each damaged file is kept under a name of its own: a second damage never replaces the first.
TEST(PrefsKeys, DamagedKeptFilesAreEachMovedAsideAndReplaced) {
    ScratchDir dir;
    // The texts fail at different depths: the first is well-formed JSON with a password of the
    // wrong length, the last is not JSON at all.
    std::vector<std::string> damaged = {R"({"prefsPassword": "short", "prefsSalt": "0123456789"})", "", "{garbled"};
    PrefsKeys k;
    // Each round writes over the good file that the round before left, so the damaged copies pile
    // up in the folder.
    for (const auto& text : damaged) {
        { std::ofstream(dir.file("keys.json")) << text; }
        LogCapture log;
        k = PrefsKeys::Resolve(Settings(), dir.path());
        EXPECT_TRUE(IsPair(k));
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    }
    // Directory order is unspecified, and a multiset compares the contents without regard to it
    // while still counting equal ones separately.
    std::multiset<std::string> kept;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("keys.json.damaged-", 0) == 0) kept.insert(ReadBytes(e.path()));
    EXPECT_EQ(kept, std::multiset<std::string>(damaged.begin(), damaged.end()));
    // The file has to hold the very pair returned last, or the next start would derive another
    // key; keyId must match that pair too.
    auto now = nlohmann::json::parse(ReadBytes(dir.file("keys.json")));
    EXPECT_EQ(now["prefsPassword"], k.password);
    EXPECT_EQ(now["prefsSalt"], k.salt);
    EXPECT_EQ(now["keyId"], k.Id());
}

TEST(PrefsKeys, AnotherStartWithTheSameDataFolderReadsTheEncryptedEntries) {
    ScratchDir dir;
    ASSERT_TRUE(Prefs::Open(dir.path(), Settings(), KdfStrength::Minimum));
    EncryptedPrefs::SetString("xp", "480");
    Prefs::Close();
    LogCapture log;
    ASSERT_TRUE(Prefs::Open(dir.path(), Settings(), KdfStrength::Minimum));
    EXPECT_EQ(EncryptedPrefs::GetString("xp"), "480");
    // Nothing is logged on an ordinary second start, so the kept pair was accepted and the entry
    // opened without a warning.
    EXPECT_TRUE(log.lines.empty());
    Prefs::Close();
}

}  // namespace
