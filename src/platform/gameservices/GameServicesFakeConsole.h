#pragma once
// "fake gs …": the console's hands on the scripted game-services platform.

// Adds the commands to the console; the program calls it once at start-up.
void AddGameServicesFakeConsole();
