#include <iostream>

#include "app/ToolsProgram.h"

int main(int argc, char** argv) { return RunTools(argc, argv, std::cout, std::cerr); }
