#pragma once
// The headless console: the game with no window, driven by one command a line, answering
// one JSON object a line. Tests and QA scripts drive the game through it.
#include <functional>
#include <iosfwd>
#include <string>

// Parses the options, builds the world and answers commands from `in` on `out` until
// "quit" or the end of input. Returns the process exit code.
int RunConsole(int argc, char** argv);
int RunConsole(int argc, char** argv, std::istream& in, std::ostream& out);

// The program that can draw (--render) gives the console its off-screen renderer.
void SetConsoleRenderInstaller(std::function<bool(std::string& error)> installer);
