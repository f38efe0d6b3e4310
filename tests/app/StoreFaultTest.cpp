// The preference stores under the faults a player's machine can have: a full disk, read-only
// files and folders, damaged store files and lost key files. Each case runs the console
// program on a data folder of its own with the normal key derivation: a first run writes the
// progress, the fault is made, a second run plays on it, a third (after the fault is gone where
// it can go) reads back. Nothing answered ok may be lost, and nothing lost answered ok.
//
// Full disks and read-only folders are made with a small tmpfs in a mount namespace of the
// console's own (`unshare -rm`), so they hold for root too, which ignores file modes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/prefs/PrefsTestSupport.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

// A running console: one command a line in, one JSON answer a line out.
class ConsoleRun {
public:
    explicit ConsoleRun(const std::vector<std::string>& argv) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 2);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> args;
            args.reserve(argv.size() + 1);
            for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    ~ConsoleRun() { Finish(); }
    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;

    Json Send(const std::string& line) {
        if (!to_ || !from_) return Json();
        std::fprintf(to_, "%s\n", line.c_str());
        std::fflush(to_);
        char* text = nullptr;
        size_t size = 0;
        ssize_t n = ::getline(&text, &size, from_);
        Json answer = n > 0 ? Json::parse(std::string(text, size_t(n)), nullptr, false) : Json();
        std::free(text);
        return answer;
    }
    // The log lines since the last call, as one text.
    std::string Log() {
        std::string all;
        for (auto& l : Send("log").value("value", Json::array())) all += l.value("text", "") + "\n";
        return all;
    }
    // The run's folder as its own mount namespace sees it.
    std::string SeenPath(const std::string& path) const { return "/proc/" + std::to_string(pid_) + "/root" + path; }
    int Finish() {
        if (to_) {
            std::fclose(to_);
            to_ = nullptr;
        }
        if (from_) {
            std::fclose(from_);
            from_ = nullptr;
        }
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return code_;
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    int code_ = -1;
};

// How the data folder is mounted for the second run.
enum class Mount { None, SmallDisk, ReadOnlyFolder, ReadOnlyFile };

std::vector<std::string> ConsoleArgs(const std::string& data, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {VANTARO_HEADLESS_EXE, "--data", data};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The console on a tmpfs that holds a copy of `data`; the folder is copied back when it ends.
std::vector<std::string> MountedConsoleArgs(Mount mount, const std::string& data, const std::string& mnt) {
    std::string setup = "set -e; mount -t tmpfs -o size=512k tmpfs \"$1\"; cp -a \"$0\"/. \"$1\"/; ";
    if (mount == Mount::ReadOnlyFolder) setup += "mount -o remount,ro \"$1\"; ";
    if (mount == Mount::ReadOnlyFile)
        setup += "mount --bind \"$1/prefs.db\" \"$1/prefs.db\"; mount -o remount,ro,bind \"$1/prefs.db\"; ";
    std::string run = "set +e; \"$2\" --data \"$1\"; rc=$?; rm -f \"$1/filler\"; cp -a \"$1\"/. \"$0\"/; exit $rc";
    return {"unshare", "-rm", "sh", "-c", setup + run, data, mnt, VANTARO_HEADLESS_EXE};
}

bool NamespacesWork() {
    static const bool works = std::system("unshare -rm sh -c 'mount -t tmpfs tmpfs /mnt' >/dev/null 2>&1") == 0;
    return works;
}

struct Seeded {
    int playedGames = 41;
    std::string highscore = "200000000000";
    int dayNo = 6;
};

// The progress of a player: plain and encrypted entries, enough encrypted ones that their
// table spans several pages.
void Seed(const std::string& data) {
    ConsoleRun run(ConsoleArgs(data));
    ASSERT_TRUE(run.Send("setpref int playedGames 41").value("ok", false));
    ASSERT_TRUE(run.Send("setepref string newHighscore 200000000000").value("ok", false));
    ASSERT_TRUE(run.Send("setepref int dayNo 6").value("ok", false));
    for (int i = 0; i < 120; ++i)
        ASSERT_TRUE(run.Send("setepref int filler" + std::to_string(i) + " 1").value("ok", false));
    ASSERT_EQ(run.Finish(), 0);
}

void Truncate(const std::string& file, uintmax_t size) { fs::resize_file(file, size); }

void Overwrite(const std::string& file, uintmax_t at, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

uint32_t BigEndian(const std::string& b, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

// The encrypted table is the store's second (its root is page 3); the page its root points to
// last holds a run of its rows.
void ZeroASealedPage(const std::string& file) {
    std::string bytes = ReadBytes(file);
    uint32_t pageSize = BigEndian(bytes, 16, 2);
    if (pageSize == 1) pageSize = 65536;
    size_t root = 2 * size_t(pageSize);
    ASSERT_GT(bytes.size(), root + 12);
    ASSERT_EQ(uint8_t(bytes[root]), 0x02) << "the encrypted table should span pages";
    uint32_t child = BigEndian(bytes, root + 8, 4);
    Overwrite(file, (child - 1) * size_t(pageSize), std::string(pageSize, '\0'));
}

struct FaultCase {
    const char* name;
    Mount mount;
    std::function<void(const std::string& data)> damage;  // after the first run
    bool writesOk;                                        // the second run's writes are answered ok
    const char* logSays;                                  // a line of the second run's log holds this
    const char* noticeKey;                                // the notice's text, as the dictionary's key
    bool seededSurvives;                                  // the first run's values read back
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

std::string EnglishText(const std::string& key) {
    std::ifstream in(VANTARO_SOURCE_DIR "/content/localisation/DictionaryEN.json");
    Json d = Json::parse(in, nullptr, false);
    return d.value(key, "?");
}

class StoreFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StoreFaultTest, NothingAnsweredOkIsLostAndThePlayerIsToldWhatIs) {
    const FaultCase& c = GetParam();
    if (c.mount != Mount::None) {
        ASSERT_TRUE(NamespacesWork()) << "this case needs `unshare -rm` and tmpfs mounts (util-linux)";
    }
    ScratchDir dir;
    const std::string data = dir.file("data");
    const std::string mnt = dir.file("mnt");
    fs::create_directories(mnt);
    Seed(data);
    if (c.damage) c.damage(data);

    bool full = c.mount == Mount::SmallDisk;
    ConsoleRun run(c.mount == Mount::None ? ConsoleArgs(data) : MountedConsoleArgs(c.mount, data, mnt));
    ASSERT_TRUE(run.Send("tick 0.1").value("ok", false));
    std::string startLog = run.Log();
    int burst = 0;
    if (full) {
        // The disk fills up mid-session; writes go on into the log's room until it needs more.
        {
            std::ofstream filler(run.SeenPath(mnt) + "/filler", std::ios::binary);
            ASSERT_TRUE(filler.is_open());
            std::string block(4096, 'x');
            while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
            }
        }
        while (burst < 2000 && run.Send("setpref int burst" + std::to_string(burst) + " 1").value("ok", false)) ++burst;
        ASSERT_LT(burst, 2000) << "the full disk took every write";
    }
    Json a = run.Send("setepref string newHighscore 400000000000");
    Json b = run.Send("setpref int playedGames 42");
    Json d = run.Send("setepref int dayNo 7");
    for (const Json& answer : {a, b, d}) {
        EXPECT_EQ(answer.value("ok", !c.writesOk), c.writesOk) << answer.dump();
        if (!c.writesOk) {
            EXPECT_NE(answer.value("error", "").find("not saved"), std::string::npos) << answer.dump();
        }
    }
    ASSERT_TRUE(run.Send("tick 0.1").value("ok", false));
    std::string log = startLog + run.Log();
    EXPECT_NE(log.find(c.logSays), std::string::npos) << log;
    // One line says why writes fail, not one per write.
    size_t faultLines = 0;
    for (size_t at = log.find("prefs: cannot write"); at != std::string::npos;
         at = log.find("prefs: cannot write", at + 1))
        ++faultLines;
    EXPECT_LE(faultLines, 1u) << log;
    Json shown = run.Send("active Canvas/SaveNotice/Panel");
    Json text = run.Send("text Canvas/SaveNotice/Panel/Label");
    EXPECT_EQ(shown.value("value", false), std::string(c.noticeKey) != "") << text.dump();
    if (*c.noticeKey) {
        std::string expected = EnglishText(c.noticeKey);
        std::string got = text.value("value", "");
        EXPECT_EQ(got.substr(0, 30), expected.substr(0, 30)) << got;
    }
    if (full) {
        // Room again: the next write takes every held entry with it, and the notice goes.
        fs::remove(run.SeenPath(mnt) + "/filler");
        EXPECT_TRUE(run.Send("setpref int insurance 1").value("ok", false));
        ASSERT_TRUE(run.Send("tick 0.1").value("ok", false));
        EXPECT_FALSE(run.Send("active Canvas/SaveNotice/Panel").value("value", true));
    }
    ASSERT_EQ(run.Send("quit").value("ok", false), true);
    ASSERT_EQ(run.Finish(), 0);

    // A restart, with the fault gone where it goes (the mount ends with the run).
    ConsoleRun again(ConsoleArgs(data));
    auto value = [&](const std::string& line) { return again.Send(line)["value"]["value"]; };
    bool written = c.writesOk || full;
    if (written) {
        EXPECT_EQ(value("epref newHighscore"), "400000000000");
        EXPECT_EQ(value("pref playedGames"), 42);
        EXPECT_EQ(value("epref dayNo"), 7);
    } else if (c.seededSurvives) {
        EXPECT_EQ(value("epref newHighscore"), "200000000000");
        EXPECT_EQ(value("pref playedGames"), 41);
        EXPECT_EQ(value("epref dayNo"), 6);
    }
    if (c.seededSurvives) {
        EXPECT_EQ(value("epref filler7"), 1);
    }
    if (full) {
        EXPECT_EQ(value("pref insurance"), 1);
        // The burst's ok writes and the one that was held.
        for (int i = 0; i <= burst; ++i) EXPECT_EQ(value("pref burst" + std::to_string(i)), 1) << i;
    }
    again.Finish();
}

// Settings that name a pair of their own: the stored entries open with neither it nor a file.
TEST(StoreKeys, EntriesThatNoKeyOpensAreKeptUntouchedUntilAResetIsAskedFor) {
    ScratchDir dir;
    const std::string data = dir.file("data");
    Seed(data);
    const std::string config = dir.file("other.json");
    std::ofstream(config) << R"({"prefsPassword": "abcDEF1234567", "prefsSalt": "0123456789"})";
    {
        ConsoleRun run(ConsoleArgs(data, {"--config", config}));
        ASSERT_TRUE(run.Send("tick 0.1").value("ok", false));
        EXPECT_EQ(run.Send("epref newHighscore")["value"]["value"], nullptr);
        Json answer = run.Send("setepref string newHighscore 5");
        EXPECT_FALSE(answer.value("ok", true)) << answer.dump();
        EXPECT_TRUE(run.Send("setpref int playedGames 42").value("ok", false));
        std::string id = nlohmann::json::parse(ReadBytes(data + "/keys.json")).value("keyId", "?");
        std::string log = run.Log();
        EXPECT_NE(log.find("keyId is " + id), std::string::npos) << log;
        EXPECT_NE(log.find("--reset-progress"), std::string::npos) << log;
        EXPECT_TRUE(run.Send("active Canvas/SaveNotice/Panel").value("value", false));
        EXPECT_NE(run.Send("text Canvas/SaveNotice/Panel/Label").value("value", "").find(id), std::string::npos);
        run.Send("quit");
        ASSERT_EQ(run.Finish(), 0);
    }
    {
        ConsoleRun run(ConsoleArgs(data));
        EXPECT_EQ(run.Send("epref newHighscore")["value"]["value"], "200000000000");
        EXPECT_EQ(run.Send("pref playedGames")["value"]["value"], 42);
        run.Send("quit");
        ASSERT_EQ(run.Finish(), 0);
    }
    {
        ConsoleRun run(ConsoleArgs(data, {"--config", config, "--reset-progress"}));
        EXPECT_EQ(run.Send("epref newHighscore")["value"]["value"], nullptr);
        EXPECT_TRUE(run.Send("setepref string newHighscore 5").value("ok", false));
        run.Send("quit");
        ASSERT_EQ(run.Finish(), 0);
    }
    int keptAside = 0;
    for (auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().rfind("prefs.db.reset-", 0) == 0) ++keptAside;
    EXPECT_EQ(keptAside, 1);
}

const std::string kDb = "/prefs.db";
const std::string kKeys = "/keys.json";

INSTANTIATE_TEST_SUITE_P(
    Faults, StoreFaultTest,
    ::testing::Values(
        FaultCase{"FullDiskMidSession", Mount::SmallDisk, nullptr, false, "cannot write", "saveDiskFull", true},
        FaultCase{"ReadOnlyFile", Mount::ReadOnlyFile, nullptr, false, "read-only", "saveReadOnly", true},
        FaultCase{"ReadOnlyFolder", Mount::ReadOnlyFolder, nullptr, false, "progress of this session will not be saved",
                  "progressNotKept", true},
        FaultCase{"TruncatedToNothing", Mount::None, [](const std::string& d) { Truncate(d + kDb, 0); }, true,
                  "the file is empty", "progressRepairedWithLoss", false},
        FaultCase{"TruncatedTo100Bytes", Mount::None, [](const std::string& d) { Truncate(d + kDb, 100); }, true,
                  "is damaged", "progressRepairedWithLoss", false},
        FaultCase{"TruncatedToTwoPages", Mount::None, [](const std::string& d) { Truncate(d + kDb, 8192); }, true,
                  "is damaged", "progressRepairedWithLoss", false},
        FaultCase{"GarbledHeader", Mount::None,
                  [](const std::string& d) { Overwrite(d + kDb, 0, "not a database at all!"); }, true, "is damaged",
                  "progressRepairedWithLoss", false},
        FaultCase{"ZeroedPageOfTheEncryptedTable", Mount::None, [](const std::string& d) { ZeroASealedPage(d + kDb); },
                  true, "is damaged", "progressRepairedWithLoss", false},
        FaultCase{"KeyFileDeleted", Mount::None, [](const std::string& d) { fs::remove(d + kKeys); }, true,
                  "restored keys.json holds it again", "", true},
        FaultCase{"KeyFileEmptied", Mount::None, [](const std::string& d) { Truncate(d + kKeys, 0); }, true,
                  "is damaged; kept it as keys.json.damaged-", "", true},
        FaultCase{"KeyFileGarbled", Mount::None, [](const std::string& d) { Overwrite(d + kKeys, 2, "\x01garbled"); },
                  true, "is damaged; kept it as keys.json.damaged-", "", true},
        FaultCase{"KeyFileOfAnotherInstall", Mount::None,
                  [](const std::string& d) {
                      std::ofstream(d + kKeys) << R"({"prefsPassword": "abcDEF1234567", "prefsSalt": "0123456789"})";
                  },
                  true, "holds another store's pair; kept it as keys.json.other-", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
