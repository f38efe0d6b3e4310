#pragma once
// "fake push …": the console's hands on the scripted push service.

// Adds the commands to the console; the program calls it once at start-up.
void AddPushFakeConsole();
