/*
 * Registers the options both programs share and turns the end of a parse into an exit code.
 * AddSharedOptions ties options to fields of the caller's session, so that object has to live
 * until ParseCommandLine has run. A program adds its own options between the two calls.
 */
#include "app/CommandLine.h"

#include <ostream>

#include "menu/Localisation.h"

void AddSharedOptions(CLI::App& app, SessionOptions& session, const std::string& editionNames) {
    // A repeated option takes its last value, as a script that appends options expects.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.set_version_flag("--version", app.get_name() + " " VANTARO_VERSION);

    app.add_option("--data", session.dataDir, "Data folder: the preference store and the log")->type_name("DIR");
    app.add_option("--config", session.configFile, "Settings file over the shipped settings.json")
        ->type_name("FILE")
        ->check(CLI::ExistingFile.description(""));
    // The code becomes part of resource, package and data paths: only an edition code passes.
    CLI::Validator edition(
        [](std::string& code) {
            // A CLI11 validator accepts a value by returning an empty string; other text is the
            // error shown to the user.
            return Localisation::IsEditionCode(code) ? std::string() : Localisation::UnknownEditionMessage(code);
        },
        "");
    app.add_option(editionNames, session.edition, "Edition to play (EN, DE, RU, …); default: the stored one")
        ->type_name("XX")
        ->check(edition);
    app.add_flag("--reset-progress", session.resetProgress,
                 "Start a new player: the old preference store is kept aside, never deleted (for a store whose key "
                 "file is lost)");
    app.add_option("--seed", session.seed, "Seed of the game's random draws")->type_name("N");
    // Set before the parse, so a command line without --scene keeps this default, while "none"
    // becomes the empty string.
    session.scene = kStartScene;
    app.add_option_function<std::string>(
           "--scene", [&session](const std::string& name) { session.scene = name == "none" ? "" : name; },
           std::string("Scene to start with (default ") + kStartScene + "; none: no scene)")
        ->type_name("NAME");
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, std::ostream& out, std::ostream& err) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version, with exit code 0. Its various codes for real
        // errors are folded into 2.
        int code = app.exit(e, out, err);
        return code == 0 ? 0 : 2;
    }
    return std::nullopt;
}
