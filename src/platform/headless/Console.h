#pragma once
// The headless console: the running game driven by one command a line, answered by one JSON
// object a line ({"ok":true,"value":…} or {"ok":false,"error":"…"}). Tests and QA scripts
// drive the game through it; "help" lists its commands. The program that starts the game
// (src/app) owns the loop that feeds it.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

struct ConsoleCommandHelp {
    std::string name;
    std::string grammar;  // e.g. "call <Component> <Operation> [args…]"
    std::string help;     // one line
};

class Console {
public:
    // Collects the log from here on, so the first "log" holds the lines of the game's start.
    // `render`: screenshots are possible (an off-screen renderer is installed).
    explicit Console(bool render);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Answers one input line with exactly one line on `out`; false once "quit" is answered.
    bool Handle(const std::string& line, std::ostream& out);

    // Every command with its grammar and help line, in the order "help" lists them.
    static std::vector<ConsoleCommandHelp> Commands();

private:
    struct State;
    std::unique_ptr<State> state_;
};
