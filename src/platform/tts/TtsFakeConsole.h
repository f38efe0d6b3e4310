#pragma once
// "fake tts …": the console's hands on the scripted speech service.

// Adds the commands to the console; the program calls it once at start-up.
void AddTtsFakeConsole();
