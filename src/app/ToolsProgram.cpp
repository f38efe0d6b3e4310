/*
 * Runs the content tools' command line. Each subcommand binds its options to local variables, and
 * its callback does the work during the parse and leaves an exit code: 0 for success, 1 for failed
 * work, 2 for misuse found after parsing. The converters read a database or text, change it in
 * memory and save it, taking their draws from a source whose seed is given or printed. The review,
 * screenshot and autoclick commands start a Session instead. The review hands it to the installed
 * window runner, while the other two step the world themselves in fixed frames.
 */
#include "app/ToolsProgram.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>

#include "app/CommandLine.h"
#include "app/Session.h"
#include "app/ToolsSpeech.h"
#include "menu/Localisation.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Files.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"
#include "progress/GameStats.h"
#include "tools/AutoClicker.h"
#include "tools/CheckQuestionsScene.h"
#include "tools/HiResScreenShots.h"
#include "tools/QuestionConverters.h"
#include "tools/ToolOutput.h"

namespace fs = std::filesystem;
using namespace QuestionTools;

namespace {

// What every converter shares: the folder for outputs without an option, and the draws.
struct Common {
    std::string dataDir = ".";
    // Empty until --seed is given, so a given seed of 0 still counts as given.
    std::optional<uint64_t> seed;
};

// The options write into `c` while the command line is parsed, so `c` must outlive the parse. With
// `draws` false the command has no --seed at all, and giving one is a usage error.
void AddCommon(CLI::App& cmd, Common& c, bool draws) {
    cmd.add_option("--data", c.dataDir, "Folder for an output not named by an option (default: the current folder)")
        ->type_name("DIR");
    if (draws)
        cmd.add_option("--seed", c.seed, "Seed of the draws; without one a seed is drawn and printed")->type_name("N");
}

// The run's random source; a drawn seed is printed so the run can be repeated.
Random MakeRandom(const Common& c, std::ostream& out) {
    uint64_t seed = 0;
    if (c.seed) {
        seed = *c.seed;
    } else {
        std::random_device device;
        // Two 32-bit draws fill the 64 bits, the first in the high half: draws of 1 and 2 make
        // 4294967298.
        seed = (uint64_t(device()) << 32) | device();
        out << "seed: " << seed << "\n";
    }
    return Random(seed);
}

// A path given by option is used as it stands, without --data. Otherwise the default name goes
// into that folder: --data out with databasePL.json gives out/databasePL.json.
std::string OutputPath(const std::string& option, const Common& c, const std::string& name) {
    return option.empty() ? (fs::path(c.dataDir) / name).string() : option;
}

// Prints the reason itself, so a caller that gets false only has to set its exit code.
bool Read(const std::string& path, std::string& text, std::ostream& err) {
    std::string error;
    if (Files::Read(path, text, error)) return true;
    err << error << "\n";
    return false;
}

// False means the reason is already printed, whether the file could not be read or its text was
// rejected; callers then leave `db` alone.
bool ReadDb(const std::string& path, QuestJson& db, std::ostream& err) {
    std::string text;
    if (!Read(path, text, err)) return false;
    auto r = ReadDatabase(text, path, db);
    if (!r.ok) err << r.error << "\n";
    return r.ok;
}

// Returns an exit code, not a success flag: 0 is success here, where Read and ReadDb answer true.
// Of the two callbacks, the first takes lines for `out` and the second lines for `err`.
int Save(const QuestJson& db, const std::string& path, std::ostream& out, std::ostream& err) {
    bool ok = ToolOutput::SaveDatabase(
        db, path, [&out](std::string_view line) { out << line << "\n"; },
        [&err](std::string_view line) { err << line << "\n"; });
    return ok ? 0 : 1;
}

// The array counts from 0 and the levels from 1: placed[0] is printed as level 1, placed[14] as
// level 15.
void PrintLevels(const std::array<int, 15>& placed, std::ostream& out) {
    for (size_t k = 0; k < placed.size(); ++k) out << "level " << k + 1 << ": " << placed[k] << "\n";
}

// Holds the one runner of the process, created on first use and empty until SetToolsWindowRunner
// fills it; RunReview tests for the empty case.
ToolsWindowRunner& WindowRunner() {
    static ToolsWindowRunner runner;
    return runner;
}

// The review scene on the given files, in a window; the kept questions go to `out`.
struct Review {
    std::string db, base, out;
    int start = 0;
};

// The inputs, the output folder and the runner are all checked before the session starts, so a
// mistyped path fails at once and not after a review. Past those checks the result is the runner's
// own exit code.
int RunReview(const Review& r, std::ostream& err) {
    std::string dbText, baseText, error;
    if (!Read(r.db, dbText, err) || (!r.base.empty() && !Read(r.base, baseText, err))) return 1;
    // Made absolute because a bare name such as kept.json has an empty parent path, which the
    // folder test would reject. In /work it becomes /work/kept.json, whose parent is /work.
    const fs::path out = fs::absolute(r.out);
    if (!fs::is_directory(out.parent_path())) {
        err << "no folder for " << r.out << "\n";
        return 1;
    }
    if (!WindowRunner()) {
        err << "this program has no window\n";
        return 1;
    }
    // The options not set here keep their defaults: scripted fakes and a temporary data folder
    // that goes away with the session.
    SessionOptions options;
    options.manualClock = false;
    options.scene = "CheckQuestions";
    auto session = Session::Start(options, error);
    if (!session) {
        err << error << "\n";
        return 1;
    }
    auto* objects = session->world().Find("Review");
    // Covers both failures with one null: no object of that name, or an object without the
    // component.
    auto* scene = objects ? objects->GetComponent<CheckQuestionsScene>() : nullptr;
    if (!scene) {
        err << "the review scene is missing\n";
        return 1;
    }
    // The files stand in for the build's database resources; the scene starts on its first frame.
    Resources::PutText("Databases/review", dbText);
    scene->databaseName = "review";
    // Cleared first, so that without --base the scene gets an empty base name whatever it was
    // loaded with.
    scene->baseToAddName.clear();
    if (!r.base.empty()) {
        Resources::PutText("Databases/base", baseText);
        scene->baseToAddName = "base";
    }
    scene->startQuestNo = r.start;
    scene->saveToName = out.filename().string();
    // The scene is given only a file name, so the output's folder becomes the application's data
    // folder; the streaming assets path is passed back unchanged. For /work/kept/q.json the folder
    // is /work/kept and the name q.json. The session keeps its own temporary path, so its clean-up
    // does not touch this folder.
    Application::Configure(out.parent_path().string(), Application::streamingAssetsPath());
    return WindowRunner()(*session, "Vantaro question review", err);
}

// A game of the edition on a fresh data folder, its tutorial already seen and no video ready,
// so nothing covers what a tool drives.
std::unique_ptr<Session> StartGame(const std::string& edition, uint64_t seed, std::ostream& err) {
    // entropySeed stays false, so the world's draws start from exactly `seed`. The scene stays
    // empty, because a preference has to be stored before Game is loaded.
    SessionOptions options;
    options.edition = edition;
    options.seed = seed;
    std::string error;
    auto session = Session::Start(options, error);
    if (!session) {
        err << error << "\n";
        return nullptr;
    }
    // Must come after Start, which opens the preference store, and before LoadScene, so the scene
    // finds the value from its beginning.
    PlayerPrefs::SetInt("tutorialShown", 1);
    if (!session->world().LoadScene("Game")) {
        err << "the Game scene cannot be loaded\n";
        return nullptr;
    }
    return session;
}

// Log lines of a running tool, read between frames.
struct LogWatch {
    // The sink keeps a pointer to this object, so a LogWatch must stay where it was made and not
    // be copied: a copy would also remove the same sink a second time.
    LogWatch() {
        sink = Debug::AddSink([this](LogLevel level, const std::string& text) { lines.push_back({level, text}); });
    }
    ~LogWatch() { Debug::RemoveSink(sink); }
    std::vector<std::pair<LogLevel, std::string>> lines;
    int sink = 0;
};

// Sixty steps make one second of game time; the frame limits in the loops below are reckoned from
// this.
constexpr double kFrame = 1.0 / 60.0;

struct Shots {
    // Empty means every edition code the game knows.
    std::vector<std::string> editions;
    std::string size = "2550x3300";
    std::string outDir = "screenshots";
    uint64_t seed = 1;
};

// The store pictures' tour in each edition, as fast as frames render.
int RunScreenshots(const Shots& shots, std::ostream& out, std::ostream& err) {
    int width = 0, height = 0;
    // Both numbers must be read and lie between 1 and 16384. A size of 2550 alone yields one
    // number and is refused with 2, the code for misuse.
    if (std::sscanf(shots.size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 || width > 16384 ||
        height > 16384) {
        err << "--size takes WIDTHxHEIGHT, e.g. 2550x3300\n";
        return 2;
    }
    std::error_code ec;
    fs::create_directories(shots.outDir, ec);
    // A folder that already exists leaves `ec` clear, so repeated runs can share one.
    if (ec) {
        err << "cannot make " << shots.outDir << ": " << ec.message() << "\n";
        return 1;
    }
    std::vector<std::string> editions = shots.editions;
    if (editions.empty())
        for (const char* code : Localisation::EditionCodes()) editions.emplace_back(code);
    // A tour that falls short or a failed copy sets this to 1 and the remaining editions still
    // run; a game that cannot start ends the whole run.
    int result = 0;
    for (const std::string& edition : editions) {
        // Declared before the session, so it hears the lines logged while the session starts and
        // is destroyed after it.
        LogWatch log;
        auto session = StartGame(edition, shots.seed, err);
        if (!session) return 1;
        World& world = session->world();
        GameObject* holder = world.CreateObject("HiResScreenShots");
        auto* tour = holder->AddComponent<HiResScreenShots>();
        // The size is set before Activate, so it is in place when the component begins to run.
        tour->resWidth = width;
        tour->resHeight = height;
        world.Activate(holder);
        bool ended = false;
        // Index of the first line not yet handled. It lives outside the frame loop so that no line
        // is handled twice.
        size_t read = 0;
        int pictures = 0;
        // The tour takes about half a minute of game time; a stuck one is given up.
        for (int frame = 0; frame < 120 * 60 && !ended; ++frame) {
            // The limit of 120 * 60 frames is two minutes of game time, some four times what the
            // tour needs.
            world.Step(kFrame);
            for (; read < log.lines.size(); ++read) {
                // These names refer into `log.lines`, so the body must not log through Debug: the
                // sink would append to the vector and could move its elements.
                const auto& [level, text] = log.lines[read];
                // The log is the only way the tour reports back here. This prefix and the end line
                // below must match its texts exactly, or no picture is copied and the loop runs to
                // its limit.
                static const std::string took = "Took screenshot to: ";
                // Searching backwards from position 0 can match only there, so this tests for a
                // prefix.
                if (text.rfind(took, 0) == 0) {
                    const fs::path from = text.substr(took.size());
                    const fs::path to = fs::path(shots.outDir) / from.filename();
                    // Copied while the session is alive, since its temporary data folder is
                    // deleted with it. A picture left from an earlier run is replaced.
                    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
                    if (ec) {
                        err << "cannot copy " << from.filename().string() << " to " << shots.outDir << ": "
                            << ec.message() << "\n";
                        result = 1;
                    } else {
                        out << to.string() << "\n";
                        ++pictures;
                    }
                } else if (text == "==========THE END=============") {
                    ended = true;
                } else if (level == LogLevel::Error) {
                    // Errors logged by the game are passed on with their edition but do not change
                    // the exit code by themselves.
                    err << edition << ": " << text << "\n";
                }
            }
        }
        // Only copied pictures count, so a failed copy is reported here as well: five copies and a
        // finished tour print "ended with 5 pictures".
        if (!ended || pictures != 6) {
            err << edition << ": the tour " << (ended ? "ended" : "did not end") << " with " << pictures
                << " pictures\n";
            result = 1;
        }
    }
    return result;
}

// One-question games, always answered wrong, until `games` are booked.
int RunAutoclick(int games, const std::string& edition, uint64_t seed, std::ostream& out, std::ostream& err) {
    auto session = StartGame(edition, seed, err);
    if (!session) return 1;
    World& world = session->world();
    GameStats* stats = GameStats::_instance;
    if (!stats) {
        err << "the Game scene has no statistics\n";
        return 1;
    }
    // The count may not start at zero, so progress is measured as the difference from this value.
    const int before = stats->numberOfPlayedGames;
    world.Activate(world.CreateObject("AutoClicker"));
    world.Find("AutoClicker")->AddComponent<AutoClicker>();
    // Each loop is three seconds of game time; a loop that stopped booking games is given up.
    for (int frame = 0; frame < (games + 2) * 4 * 60 && stats->numberOfPlayedGames - before < games; ++frame)
        world.Step(kFrame);
    // The loop allows four game seconds for each game and two games to spare: 20 games get 22 * 4
    // * 60 = 5280 frames, or 88 seconds. If it runs out, `played` stays below `games` and the exit
    // code is 1.
    const int played = stats->numberOfPlayedGames - before;
    out << "games: " << played << "\n";
    return played >= games ? 0 : 1;
}

}  // namespace

// Has to be called before RunTools for the review command to have a window; a later call replaces
// the runner.
void SetToolsWindowRunner(ToolsWindowRunner runner) { WindowRunner() = std::move(runner); }

// Options and callbacks hold references to the locals of this function and run inside
// ParseCommandLine near its end. Anything they use must therefore be declared at this level, not
// in an inner block that closes before the parse.
int RunTools(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"vantaro-tools: the question database converters and content tools"};
    // Exactly one subcommand per run, which is why all callbacks can share one `code`.
    app.require_subcommand(1);
    // A usage error answers with the usage of the command that was misused.
    app.failure_message(CLI::FailureMessage::help);
    app.set_version_flag("--version", "vantaro-tools " VANTARO_VERSION);
    std::optional<int> code;

    // import-blocks: the block text format.
    Common blocks;
    std::string blocksIn, blocksOut;
    int blocksStart = 0;
    auto* importBlocks = app.add_subcommand("import-blocks", "Import questions from the block text format");
    importBlocks->add_option("input", blocksIn, "Block text file")->required()->type_name("FILE");
    importBlocks->add_option("--out", blocksOut, "Output database (default: databasePL.json in --data)")
        ->type_name("FILE");
    importBlocks->add_option("--start-id", blocksStart, "First id to give")->type_name("N");
    AddCommon(*importBlocks, blocks, true);
    importBlocks->callback([&] {
        std::string text, error;
        // The cast to void lets one statement set the exit code and leave a callback that returns
        // nothing.
        if (!Read(blocksIn, text, err)) return void(code = 1);
        // Checked before the random source is made, so a refused file prints no seed.
        if (!CheckUtf8(WithoutBom(text), blocksIn, error)) {
            err << error << "\n";
            return void(code = 1);
        }
        Random random = MakeRandom(blocks, out);
        BlockImport r = ImportBlocks(text, blocksStart, random);
        // Warnings go to `err` and leave the exit code alone, which depends on the save.
        for (const auto& w : r.warnings) err << blocksIn << ": " << w << "\n";
        out << "imported: " << r.questions.questions.size() << ", skipped audio or picture blocks: " << r.skipped
            << "\n";
        code = Save(r.questions, OutputPath(blocksOut, blocks, "databasePL.json"), out, err);
    });

    // merge and merge-features: a batch spread over the rungs after an old database.
    Common merge;
    std::string mergeOld, mergeNew, mergeOut, mergeName = "database";
    int mergeNewId = 0;
    // Registers both merge commands on the same variables, which works because only one of them
    // can run. The command is returned so that each caller can attach its own callback.
    auto addMerge = [&](const char* name, const char* what, const char* batchWhat) {
        auto* cmd = app.add_subcommand(name, what);
        cmd->add_option("batch", mergeNew, batchWhat)->required()->type_name("FILE");
        cmd->add_option("--old", mergeOld, "Existing database, renumbered by position (its percents are dropped)")
            ->type_name("FILE");
        cmd->add_option("--new-id", mergeNewId, "First id of the batch when there is no old database")->type_name("N");
        cmd->add_option("--name", mergeName, "Output name without .json, in --data (default: database)")
            ->type_name("NAME");
        cmd->add_option("--out", mergeOut, "Output database (overrides --name)")->type_name("FILE");
        AddCommon(*cmd, merge, true);
        return cmd;
    };
    // Shared by both callbacks, which hold it by reference. `features` decides how the batch is
    // read and which merge runs; the old database is read the same way for both.
    auto runMerge = [&](bool features) {
        QuestJson old, batch;
        GeoJsoner geo;
        if (!mergeOld.empty() && !ReadDb(mergeOld, old, err)) return void(code = 1);
        if (features) {
            std::string text;
            if (!Read(mergeNew, text, err)) return void(code = 1);
            if (auto r = ReadFeatures(text, mergeNew, geo); !r.ok) {
                err << r.error << "\n";
                return void(code = 1);
            }
        } else if (!ReadDb(mergeNew, batch, err)) {
            return void(code = 1);
        }
        Random random = MakeRandom(merge, out);
        // Null, not an empty database, tells the merge that there is no old one; that is the case
        // --new-id is meant for.
        const QuestJson* oldDb = mergeOld.empty() ? nullptr : &old;
        Merge m =
            features ? MergeFeatures(oldDb, geo, mergeNewId, random) : MergeBatch(oldDb, batch, mergeNewId, random);
        // Printed before the save, so the counts appear even if writing then fails.
        PrintLevels(m.placed, out);
        out << "existing ids changed: " << m.renumbered << "\n";
        // With no options at all the result goes to ./database.json.
        code = Save(m.questions, OutputPath(mergeOut, merge, mergeName + ".json"), out, err);
    };
    addMerge("merge", "Merge a batch of easy/medium/hard (1-3) questions, Answer1 right, into a database",
             "Batch database")
        ->callback([&] { runMerge(false); });
    addMerge("merge-features", "Merge a feature list (difficulty 1-6, answer1 right) into a database",
             "Feature list (JSON)")
        ->callback([&] { runMerge(true); });

    // renumber: ids from a start.
    Common renumber;
    std::string renumberIn, renumberOut, renumberLang;
    int renumberStart = 0;
    auto* renumberCmd = app.add_subcommand("renumber", "Give a database's questions the ids start, start+1, ...");
    renumberCmd->add_option("input", renumberIn, "Database")->required()->type_name("FILE");
    renumberCmd->add_option("--lang", renumberLang, "Edition code: the output is databaseXX.json in --data")
        ->required()
        ->type_name("XX");
    renumberCmd->add_option("--start-id", renumberStart, "First id")->type_name("N");
    renumberCmd->add_option("--out", renumberOut, "Output database")->type_name("FILE");
    // Renumbering draws nothing, so the command offers no --seed.
    AddCommon(*renumberCmd, renumber, false);
    renumberCmd->callback([&] {
        QuestJson db;
        if (!ReadDb(renumberIn, db, err)) return void(code = 1);
        Renumber(db, renumberStart);
        out << renumberLang << " questions count now:" << db.questions.size() << "\n";
        // With --lang DE and no --out the file is databaseDE.json in the --data folder.
        code = Save(db, OutputPath(renumberOut, renumber, "database" + renumberLang + ".json"), out, err);
    });

    // add-percents: each input written under its own name without extension.
    Common percents;
    std::vector<std::string> percentsIn;
    std::string percentsOut;
    auto* percentsCmd = app.add_subcommand("add-percents", "Fill percent from each question's rung band");
    percentsCmd->add_option("inputs", percentsIn, "Databases")->required()->type_name("FILE...");
    percentsCmd->add_option("--out", percentsOut, "Output database (one input only)")->type_name("FILE");
    AddCommon(*percentsCmd, percents, true);
    percentsCmd->callback([&] {
        // Several inputs would all be written to the one --out path, each over the last. The
        // parser cannot tell, so the rule is checked here and answered with the command's help and
        // code 2.
        if (!percentsOut.empty() && percentsIn.size() != 1) {
            err << "add-percents: --out takes one input only\n" << percentsCmd->help();
            return void(code = 2);
        }
        // One source serves all inputs, so a drawn seed is printed once for the whole run.
        Random random = MakeRandom(percents, out);
        int result = 0;
        for (const std::string& in : percentsIn) {
            QuestJson db;
            if (!ReadDb(in, db, err)) {
                // A bad input is noted and the next one still handled; once set to 1, the result
                // stays so.
                result = 1;
                continue;
            }
            AddPercents(db, random);
            // stem() drops the folder and the last extension only: in/q.v2.json is written as q.v2
            // in the --data folder.
            if (Save(db, OutputPath(percentsOut, percents, fs::path(in).stem().string()), out, err) != 0) result = 1;
        }
        code = result;
    });

    // drop-audio-questions: the TR edition's sound questions.
    Common audio;
    std::string audioIn, audioOut;
    auto* audioCmd = app.add_subcommand("drop-audio-questions", "Drop the questions about a played sound (TR)");
    audioCmd->add_option("input", audioIn, "Database")->required()->type_name("FILE");
    audioCmd->add_option("--out", audioOut, "Output database (default: databaseTR.json in --data)")->type_name("FILE");
    AddCommon(*audioCmd, audio, false);
    audioCmd->callback([&] {
        QuestJson db;
        if (!ReadDb(audioIn, db, err)) return void(code = 1);
        // This output line also does the work: the call removes the questions from `db` and
        // returns how many, so it must stay before the save.
        out << "removed questions: " << DropAudioQuestions(db) << "\n";
        code = Save(db, OutputPath(audioOut, audio, "databaseTR.json"), out, err);
    });

    // check: what the game's load would make of a file.
    std::vector<std::string> checkIn;
    auto* checkCmd = app.add_subcommand("check", "Check databases as the game loads them; each problem with its id");
    checkCmd->add_option("inputs", checkIn, "Databases")->required()->type_name("FILE...");
    // Writes no file. Each input is reported on its own, and one unreadable or unparsable file
    // does not stop the rest.
    checkCmd->callback([&] {
        int result = 0;
        for (const std::string& in : checkIn) {
            std::string text;
            if (!Read(in, text, err)) {
                result = 1;
                continue;
            }
            Check c = CheckDatabase(text, in);
            if (!c.parsed) {
                err << c.error << "\n";
                result = 1;
                continue;
            }
            for (const auto& p : c.dropped) out << in << ": " << p << "\n";
            for (const auto& p : c.percents) out << in << ": " << p << "\n";
            // Both lists count as problems: two dropped questions and one percent problem print "3
            // problems" and make the exit code 1.
            const size_t problems = c.dropped.size() + c.percents.size();
            out << in << ": " << c.kept << " questions playable, " << problems << " problems\n";
            if (problems != 0) result = 1;
        }
        code = result;
    });

    // review: the curator's scene in a window.
    Review review;
    auto* reviewCmd = app.add_subcommand("review", "Review a database question by question in a window, keeping some");
    reviewCmd->add_option("--db", review.db, "Database to review")->required()->type_name("FILE");
    auto* baseOption =
        reviewCmd->add_option("--base", review.base, "Database the kept questions are appended to")->type_name("FILE");
    // Needs --base, so giving --start alone is a usage error and the callback does not run.
    reviewCmd->add_option("--start", review.start, "Question to resume at, from 0 (with --base)")
        ->type_name("N")
        ->needs(baseOption);
    reviewCmd->add_option("--out", review.out, "Where the kept questions are written")->required()->type_name("FILE");
    reviewCmd->callback([&] { code = RunReview(review, err); });

    // screenshots: the store pictures, one tour per edition.
    Shots shots;
    // An empty string accepts the value and any other text is the error shown. It is checked
    // during the parse, so the tools below start games only with known edition codes.
    CLI::Validator editionCode(
        [](std::string& code) {
            return Localisation::IsEditionCode(code) ? std::string() : Localisation::UnknownEditionMessage(code);
        },
        "");
    auto* shotsCmd = app.add_subcommand("screenshots", "Play the store pictures' tour headless, one game per edition");
    shotsCmd->add_option("--edition", shots.editions, "Editions (default: all 17)")
        ->type_name("XX...")
        ->check(editionCode);
    shotsCmd->add_option("--size", shots.size, "Picture size (default 2550x3300)")->type_name("WxH");
    shotsCmd->add_option("--out", shots.outDir, "Folder for the pictures (default: screenshots)")->type_name("DIR");
    shotsCmd->add_option("--seed", shots.seed, "Seed of the games' draws (default 1)")->type_name("N");
    shotsCmd->callback([&] { code = RunScreenshots(shots, out, err); });

    // autoclick: a bounded soak of one-question games.
    int clickGames = 20;
    std::string clickEdition = "EN";
    uint64_t clickSeed = 1;
    auto* clickCmd = app.add_subcommand("autoclick", "Play one-question games answered wrong, headless");
    // The range also keeps the frame limit in RunAutoclick within an int: 100000 games give 100002
    // * 4 * 60 = 24000480 frames.
    clickCmd->add_option("--games", clickGames, "How many games (default 20)")
        ->type_name("N")
        ->check(CLI::Range(1, 100000));
    clickCmd->add_option("--edition", clickEdition, "Edition (default EN)")->type_name("XX")->check(editionCode);
    clickCmd->add_option("--seed", clickSeed, "Seed of the games' draws (default 1)")->type_name("N");
    clickCmd->callback([&] { code = RunAutoclick(clickGames, clickEdition, clickSeed, out, err); });

    // Must come before the parse, or the speech commands would be unknown to it. They report
    // through the same `code`.
    AddSpeechCommands(app, code, out, err);

    // A value from the parser is the final exit code and takes precedence over `code`; without
    // one, the callback's code counts, or 0 if none was set.
    if (auto end = ParseCommandLine(app, argc, argv, out, err)) return *end;
    return code.value_or(0);
}
