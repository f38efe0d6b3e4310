#pragma once
// The console's reach into this build: the service fakes' commands ("fake ads …") and the
// game's fixtures ("fixture questions …"). The console program adds them at start-up; adding
// again replaces them.
void AddConsoleBindings();
