#include "platform/headless/Console.h"

int main(int argc, char** argv) { return RunConsole(argc, argv); }
