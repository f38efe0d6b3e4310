#pragma once
// vantaro-tools: the maker's content tools as sub-commands. Exit codes: 0 done, 1 failed,
// 2 a usage error (with the usage on standard error).
#include <functional>
#include <iosfwd>
#include <string>

class Session;

int RunTools(int argc, char** argv, std::ostream& out, std::ostream& err);

// Shows a started session's world in a window until it closes; the program that links the
// window gives it. Answers the exit code.
using ToolsWindowRunner = std::function<int(Session& session, const std::string& title, std::ostream& err)>;
void SetToolsWindowRunner(ToolsWindowRunner runner);
