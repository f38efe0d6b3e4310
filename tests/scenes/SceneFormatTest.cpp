// Scene files are kept in one canonical text form (scripts/format-scenes), so a diff of a scene
// shows only what changed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// status stays -1 when the command could not be started, could not be waited for or was ended by a
// signal, so such a run matches none of the exit codes the tests expect.
struct Outcome {
    int status = -1;
    std::string output;
};

Outcome FormatScenes(const std::string& args) {
    // The script's path is quoted here, but args goes to the shell as it is, so callers put their
    // own quotes around paths. popen reads only standard output; 2>&1 brings the error messages
    // into the same text.
    std::string cmd = "'" VANTARO_SOURCE_DIR "/scripts/format-scenes' " + args + " 2>&1";
    Outcome run;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) run.output.append(buf, n);
    // pclose gives a wait status, not the exit code: on Linux an exit with 1 arrives as 256, and
    // WEXITSTATUS turns it back into 1.
    int status = pclose(p);
    if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// Binary mode keeps line ends as they are, so comparisons are byte for byte. A file that can't be
// opened reads as an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ASSERT_TRUE needs a void function and leaves only this one: the calling test records the failure
// and runs on.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// The process id keeps test runs at the same time apart, and the destructor also clears the folder
// when an ASSERT ends the test early.
struct TempFolder {
    fs::path path;
    explicit TempFolder(const std::string& name)
        : path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

// The same small scene twice, its keys in different orders, neither in the form.
const char* kShuffled[] = {
    R"({"objects": [{"children": [], "components": [{"text": "Caf\u00e9 \u20ac", "type": "Text",
        "fontSize": 40, "enabled": false}], "rect": {"size": [900, 140], "pos": [0, 0.50], "anchor": [0.5, 0.8]},
        "name": "A", "active": true}], "clips": {"Fade": {"tracks": [{"keys": [[0, 0], [3e-1, 1]],
        "property": "alpha", "path": ""}], "length": 0.3}}, "templates": {}})",
    R"({"templates": {}, "clips": {"Fade": {"length": 0.30, "tracks": [{"path": "", "property": "alpha",
        "keys": [[0, 0], [0.3, 1]]}]}}, "objects": [{"name": "A", "active": true, "rect": {"anchor": [0.5, 0.8],
        "pos": [0, 0.5], "size": [900, 140]}, "components": [{"type": "Text", "enabled": false, "fontSize": 40,
        "text": "Café €"}], "children": []}]}
)",
};

const char* kCanonical = R"({
  "templates": {},
  "clips": {
    "Fade": {
      "length": 0.3,
      "tracks": [
        {
          "path": "",
          "property": "alpha",
          "keys": [
            [0, 0],
            [0.3, 1]
          ]
        }
      ]
    }
  },
  "objects": [
    {
      "name": "A",
      "active": true,
      "rect": {
        "anchor": [0.5, 0.8],
        "pos": [0, 0.5],
        "size": [900, 140]
      },
      "components": [
        {
          "type": "Text",
          "enabled": false,
          "fontSize": 40,
          "text": "Café €"
        }
      ],
      "children": []
    }
  ]
}
)";

}  // namespace

TEST(SceneFormat, EverySceneFileIsInTheCanonicalForm) {
    Outcome run = FormatScenes("--check");
    EXPECT_EQ(run.status, 0) << "not in the canonical form (run scripts/format-scenes):\n" << run.output;
}

TEST(SceneFormat, CheckNamesFilesOutOfFormAndFormattingGivesOneTextForAnyKeyOrder) {
    TempFolder dir("vantaro-format-scenes");
    // The second file lies one level down, so the script must also search subfolders.
    fs::create_directories(dir.path / "Menu");
    fs::path first = dir.path / "First.json", second = dir.path / "Menu" / "Second.json";
    Write(first, kShuffled[0]);
    Write(second, kShuffled[1]);

    Outcome check = FormatScenes("--check '" + dir.path.string() + "'");
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_NE(check.output.find("First.json"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("Second.json"), std::string::npos) << check.output;
    EXPECT_EQ(Read(first), kShuffled[0]) << "--check changed a file";

    Outcome format = FormatScenes("'" + dir.path.string() + "'");
    EXPECT_EQ(format.status, 0) << format.output;
    EXPECT_EQ(Read(first), kCanonical);
    EXPECT_EQ(Read(second), kCanonical);

    // The formatter's own output has to pass its check.
    Outcome again = FormatScenes("--check '" + dir.path.string() + "'");
    EXPECT_EQ(again.status, 0) << again.output;
}

TEST(SceneFormat, AFileThatIsNoSceneTextIsNamedWithTheReason) {
    TempFolder dir("vantaro-format-scenes-bad");
    fs::path twice = dir.path / "Twice.json";
    // Many JSON parsers accept a repeated key and keep one value, so rewriting this file could
    // silently drop data.
    Write(twice, R"({"objects": [], "objects": []})");

    Outcome run = FormatScenes("'" + twice.string() + "'");
    // 2 sets a file that can't be formatted apart from 1, which --check gives for one merely out
    // of form.
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("Twice.json: key \"objects\" given twice"), std::string::npos) << run.output;
    EXPECT_EQ(Read(twice), R"({"objects": [], "objects": []})");
}
