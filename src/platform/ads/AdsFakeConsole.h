#pragma once
// "fake ads …": the console's hands on the scripted ad networks.

// Adds the commands to the console; the program calls it once at start-up.
void AddAdsFakeConsole();
