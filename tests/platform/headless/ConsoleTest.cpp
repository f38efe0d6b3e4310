/*
 * Runs the headless console in process: command lines go in through a string stream and JSON
 * answers come back, one per line and in the same order. Tests therefore match answers to commands
 * by index, so inserting a command shifts all later indices. Value and Error unwrap an answer and
 * also check that it succeeded or failed, which makes a bare call of either an assertion. State
 * carries over from line to line within one script, so the order of the commands matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/ConsoleProgram.h"
#include "platform/engine/Registry.h"
#include "platform/headless/Console.h"

namespace {
// Runs the console in-process on a script and returns one parsed answer per line.
std::vector<Json> RunScript(const std::vector<std::string>& lines, std::vector<std::string> args = {}) {
    // The environment belongs to the whole process. The final 1 makes this path replace one that
    // was already set.
    setenv("VANTARO_SCENE_PATH", VANTARO_SOURCE_DIR "/tests/fixtures/scenes", 1);
    // Seed and clock are fixed so that runs repeat. No scene is loaded at the start, so scripts
    // that need objects begin with a scene command.
    std::vector<std::string> argv = {"vantaro-headless",     "--fast-kdf", "--seed", "7", "--now",
                                     "2026-12-23T06:59:00Z", "--scene",    "none"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    cargv.reserve(argv.size());
    // These pointers lead into the strings of argv, which must not change until RunConsole has
    // returned.
    for (auto& a : argv) cargv.push_back(a.data());
    std::stringstream in, out;
    for (auto& l : lines) in << l << "\n";
    // Returns at quit or when the input runs out, so a script does not have to end with quit and
    // the output is complete before it is parsed.
    RunConsole(int(cargv.size()), cargv.data(), in, out);
    std::vector<Json> answers;
    std::string line;
    while (std::getline(out, line)) answers.push_back(Json::parse(line));
    return answers;
}

Json Value(const Json& answer) {
    // The check does not stop the test on failure. An ok answer without a value comes back as
    // null.
    EXPECT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    return answer.value("value", Json());
}

std::string Error(const Json& answer) {
    // The counterpart of Value for commands that must fail. It returns the message, which a caller
    // may ignore when only the failure matters.
    EXPECT_FALSE(answer["ok"].get<bool>()) << answer.dump();
    return answer.value("error", "");
}
}  // namespace

TEST(Console, CallsOperationsWithTypedArgumentsAndReadsFields) {
    auto a =
        RunScript({"scene ConsoleProbe", "call Probe Add 3", "get Probe.counter", "call Probe Describe \"Hi \" true",
                   "call Probe Twice 21", "call MoneyFormatter GetMoneyString 3000000", "get Probe.others[1]",
                   "get Canvas/Hidden:Probe.label", "call Probe Add x", "call Probe Add 1 2", "call Probe Nope",
                   "call Nope Add 1", "get Probe.nope", "get Probe.others[5]", "frobnicate", "quit"});
    // Sixteen lines went in, and quit is answered like the others.
    ASSERT_EQ(a.size(), 16u);
    EXPECT_EQ(Value(a[0]), "ConsoleProbe");
    EXPECT_EQ(Value(a[2]), 3);
    EXPECT_EQ(Value(a[3]), "Hi probe!");
    EXPECT_EQ(Value(a[4]), 42);
    EXPECT_EQ(Value(a[5]), "¤3,000,000");  // no edition loaded: the invariant culture
    EXPECT_EQ(Value(a[6]), "Canvas/Popup");
    // The path before the colon picks the Probe on that object. The object is inactive in this
    // scene, and its fields can still be read.
    EXPECT_EQ(Value(a[7]), "hidden");
    // From here on the errors tell apart a wrong type, a wrong number of arguments, an unknown
    // operation, an unknown component, a missing field and an index out of range.
    EXPECT_NE(Error(a[8]).find("not a int"), std::string::npos);
    EXPECT_NE(Error(a[9]).find("takes 1"), std::string::npos);
    EXPECT_NE(Error(a[10]).find("no operation"), std::string::npos);
    EXPECT_NE(Error(a[11]).find("unknown component"), std::string::npos);
    EXPECT_NE(Error(a[12]).find("no field"), std::string::npos);
    EXPECT_NE(Error(a[13]).find("no element"), std::string::npos);
    EXPECT_NE(Error(a[14]).find("unknown command"), std::string::npos);
}

TEST(Console, ReadsWidgetsThroughPathsAndReferencingFields) {
    auto a = RunScript({"scene ConsoleProbe", "text Canvas/Title", "font Canvas/Title", "active Canvas/Hidden",
                        "sprite Probe.target", "disabledsprite Canvas/Go", "fill Canvas/Go", "color Canvas/Go",
                        "material Canvas/Go", "interactable Canvas/Locked", "rect Canvas/Go", "find Probe",
                        "enabled Canvas/Popup:Probe", "text Canvas/Nope", "state Canvas/Title"});
    EXPECT_EQ(Value(a[1]), "Hello");
    EXPECT_EQ(Value(a[2])["style"], "Bold");
    EXPECT_EQ(Value(a[2])["font"], "Lato-Regular");
    EXPECT_EQ(Value(a[3]), false);
    // Here the widget is named through a field that refers to it, Probe.target, and not through
    // its path.
    EXPECT_EQ(Value(a[4]), "white");
    EXPECT_EQ(Value(a[5]), "white");
    EXPECT_FLOAT_EQ(Value(a[6]).template get<float>(), 0.25f);
    EXPECT_EQ(Value(a[7])["disabled"], "#80808080");
    EXPECT_EQ(Value(a[8]), "Glow");
    EXPECT_EQ(Value(a[9]), false);
    // The centre of this button is 340 + 200 and 900 + 60, the point 540 960 that the tap test
    // below uses to hit it.
    EXPECT_EQ(Value(a[10]), Json::parse(R"({"x":340.0,"y":900.0,"width":400.0,"height":120.0})"));
    // The search also returns Canvas/Hidden, although that object is inactive.
    EXPECT_EQ(Value(a[11]), Json::parse(R"(["Canvas/Popup","Canvas/Hidden"])"));
    EXPECT_EQ(Value(a[12]), true);
    Error(a[13]);
    EXPECT_NE(Error(a[14]).find("no animator"), std::string::npos);
}

TEST(Console, ClicksTapsTypesAndReadsTriggersAndStates) {
    auto a = RunScript({"scene ConsoleProbe", "click Canvas/Go", "get Probe.counter", "triggers Canvas/Popup",
                        "triggers Canvas/Popup", "tick 0.1", "state Canvas/Popup", "click Canvas/Locked",
                        "click Canvas/Hidden", "tap 540 960", "tap 5 5", "type Canvas/Field \"héllo wörld\"",
                        "text Canvas/Field", "key escape"});
    EXPECT_EQ(Value(a[1]), true);
    // The click takes effect at once: no tick lies between it and this read.
    EXPECT_EQ(Value(a[2]), 2);
    EXPECT_EQ(Value(a[3]), Json::parse(R"(["Show"])"));
    // Reading the triggers clears them, so the second read is empty.
    EXPECT_EQ(Value(a[4]), Json::array());
    // The tick of 0.1 before this line gives the animator time to act on the trigger.
    EXPECT_EQ(Value(a[6]), "Show");
    EXPECT_NE(Error(a[7]).find("not interactable"), std::string::npos);
    EXPECT_NE(Error(a[8]).find("not active"), std::string::npos);
    EXPECT_EQ(Value(a[9])["clicked"], "Canvas/Go");
    // A tap on an empty spot is no error. It is answered ok with null as the clicked object.
    EXPECT_TRUE(Value(a[10])["clicked"].is_null());
    EXPECT_EQ(Value(a[11]), "héllo");  // cut at five characters, not bytes
    EXPECT_EQ(Value(a[12]), "héllo");
    Value(a[13]);
}

TEST(Console, KeepsPreferencesInTheirOwnStoreAndScriptsRandomDraws) {
    auto a = RunScript({"setpref int xp 5", "setepref string xp 25", "pref xp", "epref xp",
                        "setpref string note hello there", "pref note", "setepref int big 3000000000", "pref missing",
                        "random 3 1", "random x"});
    // The same key was written to both stores. The int 5 here and the string 25 in the next answer
    // show that neither write touched the other.
    EXPECT_EQ(Value(a[2]), Json::parse(R"({"type":"int","value":5})"));
    EXPECT_EQ(Value(a[3]), Json::parse(R"({"type":"string","value":"25"})"));
    // The words after the key are joined again, so a text with spaces needs no quotes.
    EXPECT_EQ(Value(a[5])["value"], "hello there");
    // 3000000000 is above the largest int, 2147483647.
    Error(a[6]);
    // A key that was never set is answered ok, with null as its type.
    EXPECT_EQ(Value(a[7])["type"], nullptr);
    // The answer is the number of draws now queued, not one of the values.
    EXPECT_EQ(Value(a[8]), 2);
    Error(a[9]);
}

TEST(Console, MovesClocksAndReportsLogAudioAndFakes) {
    auto a = RunScript({"scene ConsoleProbe", "log", "settime 2026-12-24T07:00:00.250Z", "settime yesterday", "tick 1",
                        "pause true", "fake app platform Android", "fake app model \"Pixel 9\"", "fake app opened",
                        "fake app quit", "fake web respond example 500 \"{}\"", "fake web requests", "fake nope x",
                        "fixture nope", "fake help", "screenshot out.png", "log"});
    bool sawLoad = false;
    // The log may hold other lines too, so the expected one is searched for and not compared by
    // position.
    for (auto& l : Value(a[1])) sawLoad |= l["text"] == "Loaded scene: ConsoleProbe";
    EXPECT_TRUE(sawLoad);
    // The time was given in milliseconds and comes back with six decimal places.
    EXPECT_EQ(Value(a[2]), "2026-12-24T07:00:00.250000Z");
    Error(a[3]);
    EXPECT_EQ(Value(a[6]), "Android");
    EXPECT_EQ(Value(a[7]), "Pixel 9");
    EXPECT_EQ(Value(a[8]), Json::array());
    // This line asks whether the app has quit and does not make it quit, so the later lines still
    // run.
    EXPECT_EQ(Value(a[9]), false);
    Value(a[10]);
    // Scripting a response sends nothing, so no request has been recorded yet.
    EXPECT_EQ(Value(a[11]), Json::array());
    Error(a[12]);
    Error(a[13]);
    EXPECT_TRUE(Value(a[14]).is_array());
    Error(a[15]);
}

// Blank lines, a quote left open, unknown commands, missing arguments, a throwing handler:
// each line has exactly one answer, in order.
TEST(Console, EveryLineGetsExactlyOneAnswer) {
    const std::vector<std::string> lines = {"",
                                            "   \t ",
                                            "call Probe Describe \"open",
                                            "frobnicate",
                                            "call Probe",
                                            "get",
                                            "setpref int",
                                            "\r",
                                            "tick -1",
                                            "random 1e400",
                                            "help",
                                            "quit"};
    auto a = RunScript(lines);
    ASSERT_EQ(a.size(), lines.size());
    EXPECT_EQ(a[0], Json::parse(R"({"ok":false,"error":"empty command"})"));
    EXPECT_EQ(a[1], a[0]);
    EXPECT_EQ(Error(a[2]), "unterminated string");
    EXPECT_EQ(Error(a[3]), "unknown command frobnicate");
    EXPECT_EQ(Error(a[4]), "usage: call <Component> <Operation> [args…]");
    EXPECT_EQ(Error(a[5]), "usage: get <Component>.<field>");
    EXPECT_EQ(Error(a[6]), "usage: setpref int|string <key> <value>");
    EXPECT_EQ(a[7], a[0]);  // a carriage return alone is a blank line
    Error(a[8]);
    // 1e400 is too large for a double. It has to end in an ordinary error answer and not in a
    // missing one.
    Error(a[9]);
    Value(a[10]);
}

// "help" lists every command of the table with its grammar and help line, each one it lists
// is answered as a command, and "help <command>" gives that one line.
TEST(Console, HelpListsEveryCommandWithItsGrammar) {
    const auto commands = Console::Commands();
    std::vector<std::string> lines = {"help", "help call", "help nope", "help call get"};
    // quit is left out because it would end the script and leave the lines after it without
    // answers.
    for (auto& c : commands)
        if (c.name != "quit") lines.push_back(c.name);
    auto a = RunScript(lines);
    ASSERT_EQ(a.size(), lines.size());
    Json all = Value(a[0]);
    ASSERT_EQ(all.size(), commands.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(all[i], commands[i].grammar + " — " + commands[i].help);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // grammar begins with the command's name.
        EXPECT_EQ(commands[i].grammar.rfind(commands[i].name, 0), 0u) << commands[i].grammar;
        EXPECT_FALSE(commands[i].help.empty()) << commands[i].name;
    }
    // The loop above would also pass on an empty table. These names make sure that real commands
    // are in it.
    for (const char* name : {"call", "get", "click", "tick", "setpref", "fake", "fixture", "screenshot", "help", "log"})
        EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [&](auto& c) { return c.name == name; })) << name;
    EXPECT_EQ(Value(a[1]),
              "call <Component> <Operation> [args…] — calls a registered operation; the arguments are "
              "typed by it");
    EXPECT_EQ(Error(a[2]), "no command nope");
    // help takes one command at most.
    Error(a[3]);
    // Starts after the four help lines. A bare command may fail for want of arguments, so the only
    // answer ruled out is that the command is unknown.
    for (size_t i = 4; i < a.size(); ++i)
        EXPECT_EQ(a[i].value("error", "").find("unknown command"), std::string::npos)
            << lines[i] << ": " << a[i].dump();
}

// Numbers the console cannot honour are refused with the reason, never taken and then
// misused: a draw of a value outside int's range, a tick that never ends or means nothing.
TEST(Console, RefusesRandomValuesAndTicksOutOfRange) {
    struct Case {
        const char* line;
        const char* error;  // "" when the line is answered ok
    };
    // Both ends of int's range are accepted, while -2147483649 lies one below it. For ticks 0 is
    // allowed and 86400.5 is just too long.
    const Case cases[] = {
        {"random nan", "random takes whole numbers that fit an int, not 'nan'"},
        {"random 3000000000", "random takes whole numbers that fit an int, not '3000000000'"},
        {"random -2147483649", "random takes whole numbers that fit an int, not '-2147483649'"},
        {"random inf", "random takes whole numbers that fit an int, not 'inf'"},
        {"random 1.5", "random takes whole numbers that fit an int, not '1.5'"},
        {"random 2 nan", "random takes whole numbers that fit an int, not 'nan'"},  // nothing of the line is queued
        {"random 2147483647 -2147483648", ""},
        {"tick inf", "tick takes a number of seconds from 0 to 86400"},
        {"tick nan", "tick takes a number of seconds from 0 to 86400"},
        {"tick 1e9", "tick takes a number of seconds from 0 to 86400"},
        {"tick 86400.5", "tick takes a number of seconds from 0 to 86400"},
        {"tick -0.1", "tick takes a number of seconds from 0 to 86400"},
        {"tick 0", ""},
        {"tick 0.5", ""},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(c.line);
    lines.push_back("random 1");  // only the accepted line's two values are queued before it
    auto a = RunScript(lines);
    ASSERT_EQ(a.size(), lines.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].line);
        if (*cases[i].error) EXPECT_EQ(Error(a[i]), cases[i].error);
        else Value(a[i]);
    }
    // Two values from the accepted line and this one make 3. Had "random 2 nan" kept its 2, the
    // answer would be 4.
    EXPECT_EQ(Value(a.back()), 3);
}
