#pragma once
// Gives game code its pictures through the window's software renderer. Only the programs that
// link the window call it, so the header names no backend.
void InstallScreenCapture();
