// The layers of src/ as the #include lines draw them. Each folder may include only what the
// table below allows; a line that crosses is reported with its file and line.
//
//   platform/engine          the engine and its own libraries; never the game or another platform folder
//   platform/<service>       the engine and itself, with its own libraries; the console bindings of
//                            a fake (any file beside a *Fake.h) may add platform/headless/ConsoleExtensions.h
//   platform/sdl, headless   the engine, itself, the service interfaces (never a fake)
//   the game folders         the engine, the service interfaces (never a fake), other game folders;
//                            the standard library only, JSON through platform/engine/Json.h
//   app                      anything: it chooses what plugs in
//   server                   the engine, the service interfaces, itself and its own libraries; never the game
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Source {
    std::string path;  // from the repository's root, e.g. "src/quiz/GameLogic.cpp"
    std::string text;
};

struct Crossing {
    std::string file;
    int line = 0;
    std::string include;  // as written, brackets or quotes kept
    std::string why;
};

std::string Describe(const Crossing& c) {
    return c.file + ":" + std::to_string(c.line) + ": " + c.include + ": " + c.why;
}

// ---- the table ------------------------------------------------------------------------------

const std::set<std::string> kGameFolders = {"quiz", "progress", "online", "menu", "services", "tools"};
const std::set<std::string> kBackends = {"sdl", "headless"};

// The standard library, C++ and C.
// clang-format off
const std::set<std::string, std::less<>> kStandard = {
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "cassert", "cctype", "cerrno", "cfenv",
    "cfloat", "charconv", "chrono", "cinttypes", "climits", "clocale", "cmath", "codecvt", "compare", "complex",
    "concepts", "condition_variable", "coroutine", "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint",
    "cstdio", "cstdlib", "cstring", "ctime", "cuchar", "cwchar", "cwctype", "deque", "exception", "execution",
    "expected", "filesystem", "format", "forward_list", "fstream", "functional", "future", "initializer_list",
    "iomanip", "ios", "iosfwd", "iostream", "istream", "iterator", "latch", "limits", "list", "locale", "map",
    "memory", "memory_resource", "mutex", "new", "numbers", "numeric", "optional", "ostream", "print", "queue",
    "random", "ranges", "ratio", "regex", "scoped_allocator", "semaphore", "set", "shared_mutex",
    "source_location", "span", "sstream", "stack", "stdexcept", "stop_token", "streambuf", "string",
    "string_view", "syncstream", "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo",
    "unordered_map", "unordered_set", "utility", "valarray", "variant", "vector", "version",
    "assert.h", "ctype.h", "errno.h", "float.h", "inttypes.h", "limits.h", "locale.h", "math.h", "setjmp.h",
    "signal.h", "stdarg.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "string.h", "time.h", "wchar.h"};
// clang-format on

// The operating system and the processor: the platform layer's to use, never the game's.
const std::vector<std::string> kSystem = {"unistd.h", "fcntl.h", "spawn.h", "dlfcn.h", "sys/", "emmintrin.h"};

// Outside libraries by the platform folder that wraps them. Any platform folder may use the
// engine's JSON library directly; above the platform it comes through Json.h.
const std::vector<std::pair<std::string, std::vector<std::string>>> kLibraries = {
    {"engine", {"curl/", "zip.h"}},
    {"prefs", {"sqlite3.h", "sodium.h"}},
    {"culture", {"unicode/"}},
    {"questdb", {"simdjson.h"}},
    {"tts", {"espeak-ng/"}},
    {"sdl", {"SDL.h", "SDL_ttf.h", "SDL_mixer.h", "SDL_image.h"}},
    {"gameservices", {"asio.hpp", "sodium.h"}},
    {"push", {"libnotify/"}},
};

bool Matches(const std::string& name, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return p.back() == '/' ? name.rfind(p, 0) == 0 : name == p; });
}

// Where a file sits: "engine", "service", "backend", "game", "app", "server" or "" for a
// folder the table does not know; `folder` names it ("quiz", "ads", …).
struct Place {
    std::string layer;
    std::string folder;
};

Place PlaceOf(const std::string& path) {  // relative to src/ for an include, to the root for a file
    std::vector<std::string> parts;
    for (size_t start = 0, slash; start <= path.size(); start = slash + 1) {
        slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
    }
    if (parts.size() < 2) return {};
    const std::string& top = parts[0];
    if (top == "platform") {
        if (parts.size() < 3) return {};
        if (parts[1] == "engine") return {"engine", "engine"};
        return {kBackends.count(parts[1]) ? "backend" : "service", parts[1]};
    }
    if (kGameFolders.count(top)) return {"game", top};
    if (top == "app") return {"app", top};
    return {};
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
bool IsFake(const std::string& path) { return FileName(path).find("Fake.") != std::string::npos; }
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Why `file` (at `from`) may not include the project header `target`; empty when it may.
std::string QuotedCrossing(const Place& from, const std::string& target, bool besideFake) {
    const Place to = PlaceOf(target);
    if (from.layer == "app") return {};
    if (from.layer == "server" && target.rfind("server/", 0) == 0) return {};
    // The server's libraries also name each other from server/ ("scores/ScoreStore.h").
    if (from.layer == "server" && target.find('/') != std::string::npos &&
        fs::is_directory(fs::path(VANTARO_SOURCE_DIR) / "server" / target.substr(0, target.find('/'))))
        return {};
    if (to.layer.empty()) return "not a folder of src/ the layers know";
    if (to.layer == "app") return "the programs are above everything";
    if (to.layer == "engine") return {};
    if (from.layer == "engine") return "the engine includes only the engine";
    if (from.layer == "service") {
        if (to.folder == from.folder) return {};
        if (besideFake && target == "platform/headless/ConsoleExtensions.h") return {};
        return "a platform service includes only the engine and itself";
    }
    if (to.layer == "game") return from.layer == "game" ? "" : "only the game and the programs include game code";
    if (to.layer == "backend") {
        if (from.layer == "backend" && to.folder == from.folder) return {};
        if (from.layer == "backend") return "one backend never includes another";
        return from.layer == "game" ? "game code never names a backend or the console"
                                    : "the server never names a backend or the console";
    }
    // A service interface: open to the backends, the game and the server, but a fake is
    // chosen by the program that starts the game.
    if (IsFake(target)) return "names a fake, not its interface; the program chooses the fake";
    return {};
}

std::string AngleCrossing(const Place& from, const std::string& name) {
    if (kStandard.count(name) || from.layer == "app" || from.layer == "server") return {};
    if (from.layer == "game") {
        if (name.rfind("nlohmann/", 0) == 0) return "JSON comes through \"platform/engine/Json.h\"";
        return "not the standard library: outside libraries sit behind the platform layer";
    }
    if (name.rfind("nlohmann/", 0) == 0 || Matches(name, kSystem)) return {};
    for (const auto& [folder, libraries] : kLibraries)
        if (folder == from.folder && Matches(name, libraries)) return {};
    return "a library this platform folder does not wrap";
}

// Every crossing in `sources`, in the order of the files and their lines.
std::vector<Crossing> FindCrossings(const std::vector<Source>& sources) {
    static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]*)[>"])");
    std::set<std::string> fakeFolders;
    for (const Source& s : sources)
        if (IsFake(s.path)) fakeFolders.insert(FolderOf(s.path));

    std::vector<Crossing> crossings;
    for (const Source& s : sources) {
        Place from = s.path.rfind("src/", 0) == 0 ? PlaceOf(s.path.substr(4)) : Place{};
        if (s.path.rfind("server/", 0) == 0) from = {"server", "server"};
        std::istringstream in(s.text);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, includeLine)) continue;
            const std::string name = m[2];
            const std::string written = m[1] == "<" ? "<" + name + ">" : "\"" + name + "\"";
            std::string why;
            if (from.layer.empty()) {
                crossings.push_back({s.path, number, written, "the file is in a folder the layers do not know"});
                break;  // once for the file
            }
            if (m[1] == "<") {
                why = AngleCrossing(from, name);
            } else if (from.layer == "server" && name.find('/') == std::string::npos) {
                why = {};
            } else if (name.find('/') == std::string::npos) {
                why = "spell the path from src/";
            } else {
                why = QuotedCrossing(from, name, fakeFolders.count(FolderOf(s.path)) > 0);
            }
            if (!why.empty()) crossings.push_back({s.path, number, written, why});
        }
    }
    return crossings;
}

std::vector<Source> Tree() {
    const fs::path root = VANTARO_SOURCE_DIR;
    std::vector<Source> sources;
    for (const char* top : {"src", "server"}) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".inl")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            sources.push_back({fs::relative(entry.path(), root).generic_string(), text.str()});
        }
    }
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    return sources;
}

// ---- the tests ------------------------------------------------------------------------------

TEST(IncludeLayers, EveryIncludeOfTheTreeKeepsToItsLayer) {
    const std::vector<Source> sources = Tree();
    ASSERT_GT(sources.size(), 100u) << "the source tree was not found under " << VANTARO_SOURCE_DIR;
    const std::vector<Crossing> crossings = FindCrossings(sources);
    std::string report;
    for (const Crossing& c : crossings) report += Describe(c) + "\n";
    EXPECT_TRUE(crossings.empty()) << crossings.size() << " includes cross a layer:\n" << report;
}

// Planted files, each with one include line on line 3: whether it crosses, and what the
// report says. A small tree of fakes stands beside them, as in the real one.
TEST(IncludeLayers, ACrossingIsReportedWithItsFileAndLine) {
    struct Case {
        const char* file;
        const char* include;
        const char* why;  // empty: allowed
    };
    const Case cases[] = {
        {"src/quiz/X.h", "\"platform/ads/AdsFake.h\"", "names a fake, not its interface"},
        {"src/quiz/X.h", "\"platform/ads/AdNetworks.h\"", ""},
        {"src/quiz/X.h", "\"platform/engine/Json.h\"", ""},
        {"src/quiz/X.h", "\"menu/MenuUI.h\"", ""},
        {"src/quiz/X.h", "<vector>", ""},
        {"src/quiz/X.h", "<nlohmann/json.hpp>", "JSON comes through \"platform/engine/Json.h\""},
        {"src/menu/X.cpp", "<simdjson.h>", "not the standard library"},
        {"src/menu/X.cpp", "<unistd.h>", "not the standard library"},
        {"src/services/X.cpp", "\"platform/headless/ConsoleExtensions.h\"", "never names a backend or the console"},
        {"src/quiz/X.cpp", "\"platform/sdl/Offscreen.h\"", "never names a backend or the console"},
        {"src/online/X.cpp", "\"app/Session.h\"", "the programs are above everything"},
        {"src/platform/engine/X.cpp", "\"quiz/GameLogic.h\"", "the engine includes only the engine"},
        {"src/platform/engine/X.cpp", "\"platform/prefs/PlayerPrefs.h\"", "the engine includes only the engine"},
        {"src/platform/engine/X.cpp", "<curl/curl.h>", ""},
        {"src/platform/engine/X.cpp", "<sqlite3.h>", "a library this platform folder does not wrap"},
        {"src/platform/prefs/X.cpp", "<sqlite3.h>", ""},
        {"src/platform/prefs/X.cpp", "\"platform/culture/Culture.h\"", "includes only the engine and itself"},
        {"src/platform/questdb/X.cpp", "<simdjson.h>", ""},
        {"src/platform/ads/AdsConsole.cpp", "\"platform/headless/ConsoleExtensions.h\"", ""},
        {"src/platform/prefs/X.cpp", "\"platform/headless/ConsoleExtensions.h\"",
         "includes only the engine and itself"},
        {"src/platform/headless/X.cpp", "\"platform/push/PushService.h\"", ""},
        {"src/platform/headless/X.cpp", "\"platform/push/PushFake.h\"", "names a fake"},
        {"src/platform/headless/X.cpp", "\"services/AdsSingleton.h\"",
         "only the game and the programs include game code"},
        {"src/platform/sdl/X.cpp", "\"platform/headless/Renderer.h\"", "one backend never includes another"},
        {"src/app/X.cpp", "\"platform/ads/AdsFake.h\"", ""},
        {"src/app/X.cpp", "<SDL.h>", ""},
        {"src/quiz/X.h", "\"X.h\"", "spell the path from src/"},
        {"src/newfolder/X.h", "<vector>", "a folder the layers do not know"},
        {"server/X.cpp", "\"quiz/GameLogic.h\"", "only the game and the programs include game code"},
        {"server/X.cpp", "\"Rooms.h\"", ""},
        {"server/X.cpp", "<asio.hpp>", ""},
        {"server/X.cpp", "\"server/Rooms.h\"", ""},
        {"server/X.cpp", "\"platform/gameservices/GameServices.h\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
        const std::vector<Source> sources = {
            {"src/platform/ads/AdsFake.h", "#pragma once\n"},
            {c.file, std::string("#pragma once\n// planted\n#include ") + c.include + "\n#include <string>\n"},
        };
        const std::vector<Crossing> found = FindCrossings(sources);
        if (*c.why == '\0') {
            EXPECT_TRUE(found.empty()) << (found.empty() ? "" : Describe(found[0]));
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].file, c.file);
        EXPECT_EQ(found[0].line, 3);
        EXPECT_EQ(found[0].include, c.include);
        EXPECT_NE(Describe(found[0]).find(c.why), std::string::npos) << Describe(found[0]);
        EXPECT_EQ(Describe(found[0]).rfind(std::string(c.file) + ":3: ", 0), 0u) << Describe(found[0]);
    }
}

}  // namespace
