#pragma once
// vantaro-tools: the maker's content tools as sub-commands. Exit codes: 0 done, 1 failed,
// 2 a usage error (with the usage on standard error).
#include <iosfwd>

int RunTools(int argc, char** argv, std::ostream& out, std::ostream& err);
