/*
 * Shrinks an image to a fixed grid by averaging the pixels that fall in each cell, and counts the
 * cells in which two such grids differ. Since each grid has the same size, images of different
 * sizes can be compared.
 */
#include "support/Picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>

bool ReadPicture(const std::string& file, Picture& out, std::string& error) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) {
        error = "cannot read " + file + ": " + IMG_GetError();
        return false;
    }
    // The renderer writes RGB already; other files are converted.
    SDL_Surface* rgb = loaded;
    if (loaded->format->format != SDL_PIXELFORMAT_RGB24) {
        rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        // The original is freed even if the conversion failed; the null result is caught below.
        SDL_FreeSurface(loaded);
    }
    if (!rgb) {
        error = "cannot convert " + file + ": " + SDL_GetError();
        return false;
    }
    out.width = rgb->w;
    out.height = rgb->h;
    out.cells.assign(size_t(Picture::kColumns) * Picture::kRows * 3, 0);
    // Fewer pixels than cells would leave a cell with a count of 0 and the average below would
    // divide by it.
    if (rgb->w < Picture::kColumns || rgb->h < Picture::kRows) {
        SDL_FreeSurface(rgb);
        error = file + " is smaller than the comparison grid";
        return false;
    }
    const auto* pixels = static_cast<const uint8_t*>(rgb->pixels);
    std::vector<uint32_t> sums(out.cells.size(), 0), counts(size_t(Picture::kColumns) * Picture::kRows, 0);
    std::vector<size_t> column(size_t(rgb->w));
    // At width 540, x 0 to 4 give column 0 and x 5 gives 5 * 108 / 540 = 1.
    for (int x = 0; x < rgb->w; ++x) column[size_t(x)] = size_t(x * Picture::kColumns / rgb->w);
    for (int y = 0; y < rgb->h; ++y) {
        // Rows are pitch bytes apart, which can be more than width * 3.
        const uint8_t* row = pixels + size_t(y) * size_t(rgb->pitch);
        size_t cellRow = size_t(y * Picture::kRows / rgb->h) * Picture::kColumns;
        uint32_t* sum = sums.data() + cellRow * 3;
        uint32_t* count = counts.data() + cellRow;
        for (int x = 0; x < rgb->w; ++x, row += 3) {
            size_t cell = column[size_t(x)];
            sum[cell * 3] += row[0];
            sum[cell * 3 + 1] += row[1];
            sum[cell * 3 + 2] += row[2];
            ++count[cell];
        }
    }
    for (size_t i = 0; i < out.cells.size(); ++i) out.cells[i] = uint8_t(sums[i] / counts[i / 3]);
    SDL_FreeSurface(rgb);
    return true;
}

int DifferingCells(const Picture& a, const Picture& b, int tolerance) {
    if (a.cells.size() != b.cells.size()) return int(std::max(a.cells.size(), b.cells.size()) / 3);
    int n = 0;
    for (size_t i = 0; i < a.cells.size(); i += 3) {
        bool differs = false;
        // The limit itself still passes: at 24, 100 against 124 is equal and 125 differs.
        for (size_t c = 0; c < 3; ++c) differs |= std::abs(int(a.cells[i + c]) - int(b.cells[i + c])) > tolerance;
        n += differs;
    }
    return n;
}
