/*
 * Exercises the encrypted preferences over an in-memory store whose sealed map the tests edit
 * directly, and over a database file whose bytes are searched or altered. Values go in through
 * EncryptedPrefs, are then damaged, read under other keys or reopened, and come back through the
 * same calls or through Money. Prefs holds one store for the whole process, so a test installs or
 * opens it first and closes it when done. Log captures start after the preparing writes, so their
 * counts cover just the calls under test.
 */
#include "platform/prefs/EncryptedPrefs.h"

#include <gtest/gtest.h>

#include "platform/engine/Settings.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefStore.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsKeys.h"
#include "platform/prefs/PrefsTestSupport.h"
#include "platform/prefs/SqlitePrefStore.h"

namespace {

// The password has 13 characters and the salt 10, the lengths that Init accepts; other lengths are
// refused further down.
const PrefsKeys kKeys{"Pw4Tests12345", "Salt4Tests"};
// Same lengths as kKeys, so a mix of one half from each pair is still accepted, and a failed read
// then comes from the wrong key and not from a refused pair.
const PrefsKeys kOtherKeys{"Other4Tests12", "OtherSalt1"};

// Over an in-memory store whose raw entries the test can reach.
class EncryptedPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<MemoryPrefStore>();
        // The pointer has to be taken before the move below, which leaves owned null.
        store = owned.get();
        ASSERT_TRUE(Prefs::Install(std::move(owned), kKeys, KdfStrength::Minimum));
    }
    void TearDown() override { Prefs::Close(); }

    // The digest under which the next write lands: the one sealed entry that was not there.
    std::string DigestWrittenBy(const std::function<void()>& write) {
        // This is a copy, so the write cannot change it and the loop can compare the live map with
        // the earlier state.
        auto before = store->entries().sealed;
        write();
        // An entry counts as written if its digest is new or its value differs, so overwriting an
        // existing key is found as well.
        for (auto& [digest, value] : store->entries().sealed)
            if (!before.count(digest) || before[digest] != value) return digest;
        ADD_FAILURE() << "no sealed entry changed";
        return {};
    }

    // Borrowed: Prefs owns the store after Install, so this must not be used once TearDown has
    // closed Prefs.
    MemoryPrefStore* store = nullptr;
};

TEST_F(EncryptedPrefsTest, OffersThePlainStoresOperations) {
    EXPECT_FALSE(EncryptedPrefs::HasKey("dayNo"));
    EXPECT_EQ(EncryptedPrefs::GetInt("dayNo"), 0);
    EXPECT_EQ(EncryptedPrefs::GetInt("03/05/2026attempts", 2), 2);
    EXPECT_EQ(EncryptedPrefs::GetString("rewardTime"), "");
    EXPECT_EQ(EncryptedPrefs::GetString("xp", "25"), "25");

    EncryptedPrefs::SetInt("dayNo", 3);
    EncryptedPrefs::SetInt("neg", -123456789);
    EncryptedPrefs::SetString("rewardTime", "06/03/2026 21:15:00");
    // An empty text is a stored value and not an absence, so the read further down must not return
    // its default "x".
    EncryptedPrefs::SetString("empty", "");
    EXPECT_TRUE(EncryptedPrefs::HasKey("dayNo"));
    EXPECT_EQ(EncryptedPrefs::GetInt("dayNo"), 3);
    EXPECT_EQ(EncryptedPrefs::GetInt("neg"), -123456789);
    EXPECT_EQ(EncryptedPrefs::GetString("rewardTime"), "06/03/2026 21:15:00");
    EXPECT_EQ(EncryptedPrefs::GetString("empty", "x"), "");
    // The other type reads as the default, as in the plain store.
    EXPECT_EQ(EncryptedPrefs::GetString("dayNo", "d"), "d");
    // The stored text is not converted to a number; asking for the other type gives the caller's
    // default.
    EXPECT_EQ(EncryptedPrefs::GetInt("rewardTime", -1), -1);
    EXPECT_TRUE(EncryptedPrefs::Save());
}

TEST_F(EncryptedPrefsTest, TheSameKeyInBothStoresNeverCollides) {
    PlayerPrefs::SetString("xp", "999");
    EXPECT_FALSE(EncryptedPrefs::HasKey("xp"));
    EXPECT_EQ(EncryptedPrefs::GetString("xp", "25"), "25");

    // Now the other direction: an encrypted write under the same key must leave the plain "999"
    // alone, and an encrypted key must not appear among the plain ones.
    EncryptedPrefs::SetString("xp", "40");
    EncryptedPrefs::SetInt("dayNo", 5);
    EXPECT_EQ(PlayerPrefs::GetString("xp"), "999");
    EXPECT_FALSE(PlayerPrefs::HasKey("dayNo"));
    EXPECT_EQ(EncryptedPrefs::GetString("xp"), "40");
}

// Each way a stored value can go bad reads as absent, with one warning per read.
struct Damage {
    const char* name;
    // The first argument is the entry that the test reads back, the second a sound entry under
    // another key. Edits should go to the first alone, because the test expects the second to stay
    // readable.
    std::function<void(std::string& sealed, std::string& otherSealed)> apply;
};
void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

class EncryptedDamageTest : public EncryptedPrefsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(EncryptedDamageTest, ReadsAsTheDefaultWithOneWarningPerRead) {
    std::string digest = DigestWrittenBy([] { EncryptedPrefs::SetString("newHighscore", "5000"); });
    std::string other = DigestWrittenBy([] { EncryptedPrefs::SetString("newPlayerMoney", "7000"); });
    // Both arguments refer to strings inside the store's own map, so the damage is in place for
    // the next read without any write through EncryptedPrefs.
    GetParam().apply(store->entries().sealed[digest], store->entries().sealed[other]);

    LogCapture log;
    EXPECT_EQ(EncryptedPrefs::GetString("newHighscore", "0"), "0");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_FALSE(EncryptedPrefs::HasKey("newHighscore"));
    EXPECT_EQ(Money::ReadTotal("newHighscore", "0"), 0);
    // GetString, HasKey and ReadTotal each warn once, which makes three. HasKey has to open the
    // value to answer, and ReadTotal must not add a second warning of its own when it falls back
    // to "0".
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
    // The total equals the warning count, so no line of another level was logged beside them.
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_FALSE(log.Mentions(kKeys.password) || log.Mentions(kKeys.salt));
    // The untouched entry still reads.
    EXPECT_EQ(EncryptedPrefs::GetString("newPlayerMoney"), "7000");
    // A new write replaces the damaged value.
    EncryptedPrefs::SetString("newHighscore", "10");
    EXPECT_EQ(EncryptedPrefs::GetString("newHighscore"), "10");
}

// The nonce row changes the first byte and the tag row the last, so these rows depend on the order
// of the parts in a sealed value and must follow if that order changes.
INSTANTIATE_TEST_SUITE_P(
    Damages, EncryptedDamageTest,
    ::testing::Values(Damage{"FlippedCiphertextBit", [](std::string& s, std::string&) { s[s.size() / 2] ^= 0x01; }},
                      Damage{"FlippedNonceBit", [](std::string& s, std::string&) { s[0] ^= 0x80; }},
                      Damage{"FlippedTagBit", [](std::string& s, std::string&) { s.back() ^= 0x01; }},
                      Damage{"Truncated", [](std::string& s, std::string&) { s.resize(10); }},
                      Damage{"Emptied", [](std::string& s, std::string&) { s.clear(); }},
                      // Another key's value copied over: it opens only under its own key.
                      Damage{"CopiedFromAnotherKey", [](std::string& s, std::string& other) { s = other; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncryptedPrefsTest, EntriesOpenOnlyUnderThePasswordAndSaltTheyWereSealedWith) {
    EncryptedPrefs::SetString("xp", "300");
    ASSERT_TRUE(EncryptedPrefs::Init(kKeys.password, kKeys.salt));  // the menu's repeat: nothing changes
    EXPECT_EQ(EncryptedPrefs::GetString("xp"), "300");

    // Each pair swaps one half only, which shows that the password alone and the salt alone both
    // take part in the key.
    for (const auto& keys : {PrefsKeys{kOtherKeys.password, kKeys.salt}, PrefsKeys{kKeys.password, kOtherKeys.salt}}) {
        ASSERT_TRUE(EncryptedPrefs::Init(keys.password, keys.salt));
        LogCapture log;
        EXPECT_EQ(EncryptedPrefs::GetString("xp", "25"), "25");
        EXPECT_FALSE(log.Mentions(keys.password) || log.Mentions(keys.salt));
    }
    // Failed reads under the wrong keys must neither delete nor rewrite the entry: back under the
    // first pair it opens again.
    ASSERT_TRUE(EncryptedPrefs::Init(kKeys.password, kKeys.salt));
    EXPECT_EQ(EncryptedPrefs::GetString("xp"), "300");
}

TEST_F(EncryptedPrefsTest, APairOfAnotherFormLeavesTheKeysAsTheyWere) {
    EncryptedPrefs::SetString("xp", "300");
    // The first row spells out the pair type and the rows after it take theirs from it. The last
    // one is a single character too long, 14 where 13 are accepted.
    for (const auto& [password, salt] : {std::pair<std::string, std::string>{"", ""},
                                         {kKeys.password, ""},
                                         {"short", kKeys.salt},
                                         {kKeys.password + "x", kKeys.salt}}) {
        LogCapture log;
        EXPECT_FALSE(EncryptedPrefs::Init(password, salt));
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_EQ(EncryptedPrefs::GetString("xp"), "300");
    }
    // The menu's call when it is created: start-up has done the work.
    LogCapture log;
    EXPECT_TRUE(EncryptedPrefs::Init());
    EXPECT_TRUE(log.lines.empty());
}

TEST(EncryptedPrefsFile, HoldsNeitherKeyNamesNorValuesInTheClear) {
    ScratchDir dir;
    Settings settings;
    // The pair is set explicitly because the search below has to know which password and salt to
    // look for; without it one would be generated.
    settings.Set("prefsPassword", kKeys.password);
    settings.Set("prefsSalt", kKeys.salt);
    ASSERT_TRUE(Prefs::Open(dir.path(), settings, KdfStrength::Minimum));
    PlayerPrefs::SetString("plainMarkerKey", "plainMarkerValue");
    EncryptedPrefs::SetString("newHighscoreoriginal", "31415926535");
    EncryptedPrefs::SetString("rewardTime", "secretRewardTime");
    // Stored low byte first, this number is the bytes 34 35 36 37, so an integer left unencrypted
    // would be caught by the same text search as the strings.
    EncryptedPrefs::SetInt("dayNo", 0x37363534);  // "4567" in the file's byte order
    // Look at the file both before Save (log file) and after (database file).
    std::string before = ReadBytes(dir.file("prefs.db")) + ReadBytes(dir.file("prefs.db-wal"));
    ASSERT_TRUE(EncryptedPrefs::Save());
    // SQLite's write-ahead log can hold commits that have not reached the database file, so the
    // two are searched together while the store is open.
    std::string after = ReadBytes(dir.file("prefs.db")) + ReadBytes(dir.file("prefs.db-wal"));
    Prefs::Close();
    std::string closed = ReadBytes(dir.file("prefs.db"));

    for (const std::string* bytes : {&before, &after, &closed}) {
        // The search itself works: the plain entry is there to be found.
        EXPECT_NE(bytes->find("plainMarkerValue"), std::string::npos);
        for (const char* secret : {"newHighscoreoriginal", "31415926535", "rewardTime", "secretRewardTime", "dayNo",
                                   "4567", kKeys.password.c_str(), kKeys.salt.c_str()})
            EXPECT_EQ(bytes->find(secret), std::string::npos) << secret;
    }
}

TEST(EncryptedPrefsFile, ADamagedRowOnDiskReadsAsTheDefaultWithOneWarning) {
    ScratchDir dir;
    ASSERT_TRUE(Prefs::Open(dir.path(), Settings(), KdfStrength::Minimum));
    EncryptedPrefs::SetString("xp", "1200");
    Prefs::Close();

    {
        std::string error;
        // A second handle on the same file, opened after Prefs has closed and released at the end
        // of this block, before Prefs opens the file again.
        auto raw = SqlitePrefStore::Open(dir.file(Prefs::kFileName), error);
        ASSERT_TRUE(raw) << error;
        ASSERT_EQ(raw->entries().sealed.size(), 1u);
        // The binding copies the entry, so the flipped bit reaches the disk only through
        // PutSealed.
        auto [digest, sealed] = *raw->entries().sealed.begin();
        sealed.back() ^= 0x01;
        ASSERT_TRUE(raw->PutSealed(digest, sealed));
    }

    // Settings are empty in both openings, so the pair kept in the folder is used again and the
    // flipped bit is the one reason the read fails.
    ASSERT_TRUE(Prefs::Open(dir.path(), Settings(), KdfStrength::Minimum));
    LogCapture log;
    EXPECT_EQ(Money::ReadTotal("xp", "25"), 25);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    Prefs::Close();
}

}  // namespace
