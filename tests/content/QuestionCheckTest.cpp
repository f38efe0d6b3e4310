// scripts/check-questions: the content rules a program can judge, over the shipped databases and
// over small files that each break one rule.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "menu/Localisation.h"

namespace {

const std::string kSource = VANTARO_SOURCE_DIR;
// Built from kSource, so it must stay below it: constants of one file are initialised in the order
// they are written.
const std::string kFixtures = kSource + "/tests/fixtures/questions/check/";

struct Outcome {
    // Stays -1 when the command cannot be started or does not exit normally. The tests expect 0 or
    // 1, so such a run cannot pass.
    int status = -1;
    std::string output;
};

Outcome CheckQuestions(const std::string& args) {
    // The arguments go to the shell as they are, so callers put single quotes around each path.
    // Error output is merged in, so a Python traceback shows up in the failure message and breaks
    // the checks for empty output.
    const std::string cmd = "python3 '" + kSource + "/scripts/check-questions' " + args + " 2>&1";
    Outcome run;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) run.output.append(buf, n);
    // Waits for the script to end and returns a wait status, not the exit code. WEXITSTATUS has a
    // meaning only when WIFEXITED holds.
    const int status = pclose(p);
    if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// Every edition holds 20 questions a rung, EN 50: enough that a daily player meets no repeat for weeks.
TEST(QuestionCheck, EveryShippedDatabaseKeepsTheRules) {
    // All databases go into one run, each path quoted and led by a space.
    std::string files;
    for (const auto& code : Localisation::EditionCodes())
        files += " '" + kSource + "/content/questions/database" + std::string(code) + ".json'";
    const Outcome run = CheckQuestions("--min-per-rung 20 --min-per-rung-EN 50" + files);
    EXPECT_EQ(run.status, 0) << run.output;
    // A passing run must also be silent, so a message printed with exit code 0 still fails.
    EXPECT_EQ(run.output, "");
}

TEST(QuestionCheck, EachFaultIsReportedWithItsFileIdAndRule) {
    // One run of the script over one fixture, with the text its report must contain after the file
    // name.
    struct Case {
        const char* file;
        const char* args;
        const char* report;  // empty: the file must pass
    };
    // A fixture may appear more than once: the clean FR file passes without options but fails with
    // --min-per-rung 1, as rung 2 is empty, and the wrong_type file must give two reports. The id
    // is "-" where a fault belongs to the file and not to one question.
    const Case cases[] = {
        // Legitimate look-alikes: "symbol Fe" / "symbol W", Champ-de-Mars before the planet Mars,
        // "Apollo 11" beside an answer of 11, a unit after a number.
        {"clean_databaseFR.json", "", ""},
        {"comma_below_databaseRO.json", "", ""},
        {"clean_databaseFR.json", "--min-per-rung 1", "id -: per-rung: rung 2 has 0 questions"},
        {"not_json_databaseFR.json", "", "id -: json: "},
        {"missing_key_databaseFR.json", "", "id 1: keys: no correctAnswer"},
        {"wrong_type_databaseFR.json", "", "id 1: types: difficulty is not an integer"},
        {"wrong_type_databaseFR.json", "", "id 1: types: percent is not a string"},
        {"id_twice_databaseFR.json", "", "id 1: id-unique: "},
        {"difficulty_databaseFR.json", "", "id 1: difficulty: 16 is not 1-15"},
        {"correct_answer_databaseFR.json", "", "id 1: correctAnswer: 0 is not 1-4"},
        {"percent_band_databaseFR.json", "", "id 1: percent: 92 outside 80-91"},
        {"percent_digits_databaseFR.json", "", "id 1: percent: \"88 %\" is not digits"},
        {"empty_answer_databaseFR.json", "", "id 1: empty: Answer3 is empty"},
        {"same_answers_databaseFR.json", "", "id 1: distinct: "},
        {"kind_year_databaseFR.json", "", "id 3: same-kind: "},
        {"kind_unit_databaseFR.json", "", "id 8: same-kind: "},
        {"same_text_databaseFR.json", "", "id 2: duplicate: same text as id 1"},
        {"near_text_databaseFR.json", "", "id 2: near-duplicate: nearly the same as id 1"},
        {"year_named_databaseFR.json", "", "id 9: give-away: the text names 1789, the right answer of id 3"},
        {"name_named_databaseFR.json", "",
         "id 9: give-away: the text names \"Mars\", the right answer of id 4 on rung 6"},
        {"not_nfc_databaseFR.json", "", "id 1: nfc: Answer3"},
        {"spaces_databaseFR.json", "", "id 1: spaces: Question"},
        {"cedilla_databaseRO.json", "", "id 1: cedilla: Answer2 has ş"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.args);
        const Outcome run = CheckQuestions(std::string(c.args) + " '" + kFixtures + c.file + "'");
        if (*c.report == '\0') {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output, "");
        } else {
            // Python also exits with 1 on an uncaught exception, so the status alone does not
            // prove that the rule fired; the search below does.
            EXPECT_EQ(run.status, 1) << run.output;
            // Looks for the report anywhere in the output, so an entry may give just its
            // beginning, such as "id 1: distinct: ", and other reports may stand beside it.
            EXPECT_NE(run.output.find(kFixtures + c.file + ": " + c.report), std::string::npos) << run.output;
        }
    }
}

// EN is held to its own count; the others to the common one.
TEST(QuestionCheck, TheEnglishEditionHasItsOwnCount) {
    const std::string en = kSource + "/content/questions/databaseEN.json";
    const std::string fr = kSource + "/content/questions/databaseFR.json";
    // The control run: both files pass with 20 for EN and 5 for FR, so the failure below comes
    // from the raised EN count alone.
    EXPECT_EQ(CheckQuestions("--min-per-rung 5 --min-per-rung-EN 20 '" + en + "' '" + fr + "'").status, 0);
    const Outcome tooFew = CheckQuestions("--min-per-rung 5 --min-per-rung-EN 1000 '" + en + "' '" + fr + "'");
    EXPECT_EQ(tooFew.status, 1);
    // The text stops before the number, so the test still holds when questions are added to rung
    // 1.
    EXPECT_NE(tooFew.output.find(en + ": id -: per-rung: rung 1 has "), std::string::npos) << tooFew.output;
    // The FR path must not appear at all, which shows that the count of 1000 was not applied to
    // it.
    EXPECT_EQ(tooFew.output.find(fr), std::string::npos) << tooFew.output;
}

}  // namespace
