#pragma once
// vantaro-headless: the game with no window, its console reading commands from a stream.
#include <functional>
#include <iosfwd>
#include <string>

// Reads the options, starts the game and answers commands from `in` on `out` until "quit" or
// the end of input. Returns the process exit code: 2 for a bad option, 1 when the game
// cannot start.
int RunConsole(int argc, char** argv);
int RunConsole(int argc, char** argv, std::istream& in, std::ostream& out);

// The program that can draw (--render) gives the console its off-screen renderer.
void SetConsoleRenderInstaller(std::function<bool(std::string& error)> installer);
