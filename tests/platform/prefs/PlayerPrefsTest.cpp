/*
 * Runs the plain preferences over both backings, then tests what the file has to withstand: a
 * reopen, content that is not a database, a zeroed page and a writer killed at work. The recovery
 * tests open a harmed file and compare what is left, with Prefs::Report telling what was set
 * aside. In the kill tests a forked child writes, and the parent opens the folder only once the
 * child is gone. The store is shared by the whole process, so it has to be closed before a fork,
 * an edit of the file or a reopen.
 */
#include "platform/prefs/PlayerPrefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "platform/engine/Settings.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsTestSupport.h"
#include "platform/prefs/SqlitePrefStore.h"

namespace {

enum class Backing { File, Memory };

class PlayerPrefsTest : public ::testing::TestWithParam<Backing> {
protected:
    void SetUp() override { Reopen(); }
    void TearDown() override { Prefs::Close(); }
    void Reopen() {
        if (GetParam() == Backing::File) ASSERT_TRUE(Prefs::Open(dir.path(), Settings(), KdfStrength::Minimum));
        else ASSERT_TRUE(Prefs::OpenInMemory());
    }
    ScratchDir dir;
};

TEST_P(PlayerPrefsTest, AbsentKeysReadAsTheReadersDefault) {
    EXPECT_FALSE(PlayerPrefs::HasKey("insurance"));
    EXPECT_EQ(PlayerPrefs::GetInt("insurance"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("progressAnimation", 1), 1);
    EXPECT_EQ(PlayerPrefs::GetString("sound"), "");
    EXPECT_EQ(PlayerPrefs::GetString("animation", "none"), "none");
}

TEST_P(PlayerPrefsTest, WrittenValuesReadBackAndOverwrite) {
    PlayerPrefs::SetInt("quest7", 1);
    PlayerPrefs::SetInt("quest7", 2);
    // The lowest integer is an ordinary value, so it cannot serve as a mark for an absent key.
    PlayerPrefs::SetInt("min", INT32_MIN);
    PlayerPrefs::SetString("language", "EN");
    PlayerPrefs::SetString("language", "DE");
    PlayerPrefs::SetString("empty", "");
    EXPECT_EQ(PlayerPrefs::GetInt("quest7"), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("min", 5), INT32_MIN);
    EXPECT_EQ(PlayerPrefs::GetString("language"), "DE");
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_EQ(PlayerPrefs::GetString("empty", "x"), "");
}

TEST_P(PlayerPrefsTest, ReadingTheOtherTypeGivesTheDefault) {
    PlayerPrefs::SetString("timeMode", "12");
    PlayerPrefs::SetInt("showSkin", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("timeMode", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("showSkin", "d"), "d");
    // HasKey asks about the key alone, whatever type its value has.
    EXPECT_TRUE(PlayerPrefs::HasKey("showSkin"));
}

INSTANTIATE_TEST_SUITE_P(Stores, PlayerPrefsTest, ::testing::Values(Backing::File, Backing::Memory),
                         [](const auto& info) { return info.param == Backing::File ? "File" : "Memory"; });

class PlayerPrefsFileTest : public ::testing::Test {
protected:
    void TearDown() override { Prefs::Close(); }
    void Open() { ASSERT_TRUE(Prefs::Open(dir.path(), Settings(), KdfStrength::Minimum)); }
    ScratchDir dir;
};

TEST_F(PlayerPrefsFileTest, EntriesKeepTheirValueAndTypeAcrossAReopen) {
    // Key names come from content; quotes and SQL in them must stay plain text.
    const std::string odd = "quest'); DROP TABLE plain; --\xc3\xa9";
    Open();
    PlayerPrefs::SetString("timeMode", "12");
    PlayerPrefs::SetInt("quest70", 3);
    PlayerPrefs::SetString(odd, "still here");
    Prefs::Close();

    Open();
    EXPECT_EQ(PlayerPrefs::GetString("timeMode"), "12");
    // Text made of digits must still be text after loading; a numeric SQLite column would have
    // turned it into an integer.
    EXPECT_EQ(PlayerPrefs::GetInt("timeMode", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("quest70"), 3);
    // quest70 is stored and quest7 is not, so a lookup has to match the whole name and not a
    // prefix.
    EXPECT_FALSE(PlayerPrefs::HasKey("quest7"));
    EXPECT_EQ(PlayerPrefs::GetString(odd), "still here");
}

TEST_F(PlayerPrefsFileTest, AFileThatIsNotADatabaseIsKeptAsideAndAFreshStoreTakesItsPlace) {
    const std::string text = "this is not a database, just text long enough to look like one";
    { std::ofstream(dir.file(Prefs::kFileName)) << text; }
    LogCapture log;
    // Opening succeeds although the file is unusable: the old file is moved to another name, the
    // loss is reported, and an empty store starts in its place.
    EXPECT_TRUE(Prefs::Open(dir.path(), Settings(), KdfStrength::Minimum));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    const PrefsReport report = Prefs::Report();
    ASSERT_NE(report.damagedAside.find("prefs.db.damaged-"), std::string::npos) << report.damagedAside;
    EXPECT_EQ(ReadBytes(report.damagedAside), text);
    EXPECT_TRUE(report.lostSome);
    PlayerPrefs::SetInt("insurance", 1);
    Prefs::Close();
    Open();
    EXPECT_EQ(PlayerPrefs::GetInt("insurance"), 1);
    // The report describes the latest opening, so a healthy start after a recovery names no
    // damaged file.
    EXPECT_TRUE(Prefs::Report().damagedAside.empty());
}

// A zeroed leaf in the middle of the plain table: the rows on either side of it are read from
// both ends, written into the fresh store and there after a restart, with their values.
TEST_F(PlayerPrefsFileTest, AZeroedPageLosesOnlyItsOwnRowsAndTheFreshStoreHoldsAllTheOthers) {
    std::map<std::string, PlainValue> plain;
    // Every tenth key holds text and the others integers from -3 to 3: quest10 is "seen 10" and
    // quest13 is 13 % 7 - 3 = 3. The row count is large enough to spread the table over several
    // pages, which the edit below needs.
    for (int i = 0; i < 3000; ++i)
        plain["quest" + std::to_string(i)] = i % 10 ? PlainValue(i % 7 - 3) : PlainValue("seen " + std::to_string(i));
    Open();
    for (auto& [k, v] : plain)
        if (auto* n = std::get_if<int32_t>(&v)) PlayerPrefs::SetInt(k, *n);
        else PlayerPrefs::SetString(k, std::get<std::string>(v));
    for (int i = 0; i < 300; ++i) EncryptedPrefs::SetString("total" + std::to_string(i), std::to_string(i) + "000");
    // The edit below works on the database file alone, so the rows have to be there and not in the
    // write-ahead log, and no connection may be open.
    ASSERT_TRUE(PlayerPrefs::Save());
    Prefs::Close();

    // The plain table's root is the file's second page; zero the child in the middle of it.
    const std::string file = dir.file(Prefs::kFileName);
    std::string bytes = ReadBytes(file);
    // Reads n bytes, at most four, as a big-endian number, the byte order of SQLite's file format:
    // 10 00 gives 4096.
    auto be = [&](size_t at, size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) v = v << 8 | uint8_t(bytes[at + i]);
        return v;
    };
    // The file header holds the page size at offset 16. Pages are packed one after another, so the
    // second starts one page size into the file.
    const size_t pageSize = be(16, 2), root = pageSize;
    // 0x02 marks an interior page of an index b-tree, the kind SQLite also uses for tables without
    // a rowid. A table that fitted on one page would have a leaf here and no child to zero.
    ASSERT_EQ(uint8_t(bytes[root]), 0x02) << "the plain table should span pages";
    // The cell count is at offset 3 of the page header. With three or more, the middle child has
    // neighbours on both sides.
    const size_t cells = be(root + 3, 2);
    ASSERT_GE(cells, 3u);
    // An interior page has a 12-byte header, then two-byte cell offsets counted from the page
    // start; each cell begins with a four-byte child page number. With 9 cells the middle one is
    // number 4, so its offset is read at root + 20.
    const uint32_t child = be(be(root + 12 + 2 * (cells / 2), 2) + root, 4);
    {
        // Opening for both input and output keeps the existing content; output alone would
        // truncate the file.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // Page numbers start at 1, so page 5 of a file with 4096-byte pages begins at byte 16384.
        f.seekp(std::streamoff((child - 1) * pageSize));
        f.write(std::string(pageSize, '\0').data(), std::streamsize(pageSize));
        ASSERT_TRUE(f.good());
    }

    Open();
    const PrefsReport report = Prefs::Report();
    ASSERT_FALSE(report.damagedAside.empty());
    EXPECT_TRUE(report.lostSome);
    Prefs::Close();
    EXPECT_FALSE(std::filesystem::exists(file + ".fresh"));

    bool complete = true;
    // Salvaging the set-aside file a second time gives the yardstick: whatever can be read from it
    // has to be in the fresh store.
    PrefEntries salvaged = SqlitePrefStore::Salvage(report.damagedAside, complete);
    std::string error;
    auto fresh = SqlitePrefStore::Open(file, error);
    ASSERT_TRUE(fresh) << error;
    const PrefEntries& kept = fresh->entries();
    EXPECT_EQ(kept.plain, salvaged.plain);
    EXPECT_EQ(kept.sealed, salvaged.sealed);
    for (auto& [name, value] : salvaged.meta) EXPECT_EQ(kept.meta.count(name), 1u) << name;
    // Only the rows of the zeroed leaf (a tenth of them or less) are gone, those on both sides
    // of it are kept, and every one holds what was written.
    EXPECT_LT(kept.plain.size(), plain.size());
    // With 3000 rows written, between 2701 and 2999 must remain, so losing everything behind the
    // damaged page would fail here.
    EXPECT_GT(kept.plain.size(), plain.size() * 9 / 10);
    for (auto& [k, v] : kept.plain) EXPECT_EQ(v, plain.at(k)) << k;
    // Releases this handle before Prefs opens the same file.
    fresh.reset();

    Open();
    EXPECT_TRUE(Prefs::Report().damagedAside.empty());
    // The sealed entries were outside the zeroed page, so all 300 must be there. Reading them also
    // shows that the recovery kept the key they were sealed with.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(EncryptedPrefs::GetString("total" + std::to_string(i)), std::to_string(i) + "000") << i;
}

TEST(PlayerPrefsBeforeStartUp, KeepsEntriesInMemoryAndSaysSoOnce) {
    // Drops any store an earlier test may have left, so that the write below really comes before
    // start-up.
    Prefs::Close();
    LogCapture log;
    PlayerPrefs::SetInt("insurance", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("insurance"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    Prefs::Close();
}

// A child process writes and is killed with SIGKILL before it can close anything; the parent
// then opens the same folder. Writes are commits of their own, so even unsaved ones survive.
struct KillCase {
    const char* name;
    bool save;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class PrefsSurviveKillTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(PrefsSurviveKillTest, WrittenValuesSurviveTheWriterBeingKilled) {
    ScratchDir dir;
    Prefs::Close();  // the child must not inherit an open connection
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reports through exit codes, since a failed assertion in it would not count in
        // the parent. _exit also skips the exit handlers and stream buffers inherited from the
        // parent.
        if (!Prefs::Open(dir.path(), Settings(), KdfStrength::Minimum)) _exit(2);
        PlayerPrefs::SetInt("playedGames", 41);
        PlayerPrefs::SetString("language", "HU");
        EncryptedPrefs::SetInt("dayNo", 6);
        Money::AddToTotal("newHighscore", 3'000'000'000, "0");
        if (GetParam().save && !(PlayerPrefs::Save() && EncryptedPrefs::Save())) _exit(3);
        // SIGKILL cannot be caught, so no destructor or close gets to run.
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Death by the signal is the expected end; a normal exit carries one of the child's codes and
    // means it failed before the kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    ASSERT_TRUE(Prefs::Open(dir.path(), Settings(), KdfStrength::Minimum));
    EXPECT_EQ(PlayerPrefs::GetInt("playedGames"), 41);
    EXPECT_EQ(PlayerPrefs::GetString("language"), "HU");
    EXPECT_EQ(EncryptedPrefs::GetInt("dayNo"), 6);
    EXPECT_EQ(Money::ReadTotal("newHighscore", "0"), 3'000'000'000);
    Prefs::Close();
}

INSTANTIATE_TEST_SUITE_P(Writes, PrefsSurviveKillTest,
                         ::testing::Values(KillCase{"Saved", true}, KillCase{"Unsaved", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Trials of a writer killed at a random moment of a burst of writes, with the game's own key
// derivation. Every write the writer saw done (it tells the parent after each) must be there
// after a restart. VANTARO_KILL_TRIALS asks for more trials than the suite's 20.
TEST(PrefsSurviveKillDuringBursts, EveryWriteTheWriterSawDoneIsThereAfterARestart) {
    // atoi gives 0 for text that is not a number, and the lower bound turns that into one trial.
    int trials = 20;
    if (const char* n = std::getenv("VANTARO_KILL_TRIALS")) trials = std::max(1, std::atoi(n));
    // The fixed seed repeats the same kill thresholds on each run with the same library; the exact
    // moment within a write still varies.
    std::mt19937 chance(12);
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ScratchDir dir;
        Prefs::Close();
        int acks[2];
        ASSERT_EQ(::pipe(acks), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(acks[0]);
            if (!Prefs::Open(dir.path(), Settings(), KdfStrength::Standard)) _exit(2);
            // The loop has no end of its own: the child leaves through the kill or an exit code.
            for (int32_t i = 1;; ++i) {
                PlayerPrefs::SetInt("playedGames", i);
                EncryptedPrefs::SetInt("dayNo", i);
                Money::AddToTotal("newHighscore", 1, "0");
                if (i % 16 == 0 && !EncryptedPrefs::Save()) _exit(3);
                // Sent only after all three writes have returned, so a number stands for a
                // finished round. Four bytes are within the size that a pipe writes in one piece,
                // so the parent never sees half a number.
                if (::write(acks[1], &i, sizeof i) != sizeof i) _exit(4);
            }
        }
        ::close(acks[1]);
        const int32_t killAt = std::uniform_int_distribution<int32_t>(1, 400)(chance);
        // The parent's own write end is closed by now, so the reads end once the child is gone;
        // otherwise the loop after the kill would block. That loop collects rounds told in the
        // meantime: with killAt 100 the child may have reached 103, and 103 is then the least that
        // must be on disk.
        int32_t acked = 0, got = 0;
        while (acked < killAt && ::read(acks[0], &got, sizeof got) == sizeof got) acked = got;
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child status " << status;
        while (::read(acks[0], &got, sizeof got) == sizeof got) acked = got;
        ::close(acks[0]);

        ASSERT_TRUE(Prefs::Open(dir.path(), Settings(), KdfStrength::Standard));
        // The write after the last one told may have landed too, never less than what was told.
        int32_t played = PlayerPrefs::GetInt("playedGames");
        // The writes of a round are separate commits, so each counter may be one ahead
        // independently: after round 7 was told, playedGames may be 8 while the other two are
        // still 7.
        EXPECT_TRUE(played == acked || played == acked + 1) << played << " after " << acked;
        int32_t day = EncryptedPrefs::GetInt("dayNo");
        EXPECT_TRUE(day == acked || day == acked + 1) << day << " after " << acked;
        // Adding 1 per round from a default of 0 makes the total equal the round number, so a lost
        // or doubled addition would show.
        int64_t total = Money::ReadTotal("newHighscore", "0");
        EXPECT_TRUE(total == acked || total == acked + 1) << total << " after " << acked;
        Prefs::Close();
    }
}

}  // namespace
