#pragma once
// Pictures of the scene without a display: the world drawn by the software renderer into a
// surface of any size and written as PNG.
#include <string>

// Renders the current world at width × height (the canvas fitted and centred, black bars) and
// writes it as an 8-bit RGB PNG, replacing the file. False with the reason on failure.
bool RenderToPng(const std::string& file, int width, int height, std::string& error);
// The same with the canvas laid out in the picture's shape, its height kept: the scene's
// background and anchored controls reach the picture's edges, with no bars.
// Frees what the last picture kept for the next one of its size.
void ReleaseOffscreen();
bool RenderToPngFilled(const std::string& file, int width, int height, std::string& error);
