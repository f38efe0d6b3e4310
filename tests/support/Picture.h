#pragma once
// Screenshots read back for comparison. A picture is shrunk to a coarse grid of averaged cells,
// so drawings of one screen at different sizes compare cell by cell and the edges of letters
// drawn at another scale do not count as a change.
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    static constexpr int kColumns = 108, kRows = 192;  // a cell is 5 pixels of a 540 × 960 picture

    int width = 0, height = 0;   // of the file
    std::vector<uint8_t> cells;  // RGB, row by row
};

// Decodes a PNG into its grid; false with the reason.
bool ReadPicture(const std::string& file, Picture& out, std::string& error);

// Cells whose colour differs by more than `tolerance` in some channel.
int DifferingCells(const Picture& a, const Picture& b, int tolerance = 24);

// How much of the screen a step changes, in cells of the grid. A window covers most of it; a
// detail (an answer's colour, the frost over the timer) at least a hundred cells, where the timer
// losing a second changes a handful and the menu's coins flying about a few hundred.
enum class Change { Screen, Detail };
constexpr int CellsAtLeast(Change c) { return c == Change::Screen ? Picture::kColumns * Picture::kRows / 4 : 100; }
