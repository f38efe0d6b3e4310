/*
 * Keeps one edition code in a small file of the base data folder. Read treats a missing, empty or
 * odd file alike, as no code, and Write reports why it failed. Write stores the code unchecked;
 * Read checks it.
 */
#include "app/EditionMemory.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "menu/Localisation.h"

namespace fs = std::filesystem;

namespace {
const char* kFileName = "edition";
}

std::string EditionMemory::Read(const std::string& baseDataDir) {
    std::ifstream in(fs::path(baseDataDir) / kFileName);
    std::string code;
    // A code is two letters; whatever else the file holds is not one.
    char text[8] = {};
    // A short file sets the stream's fail state, so gcount tells what arrived: "EN\n" gives 3
    // characters and is trimmed to "EN".
    in.read(text, sizeof text - 1);
    code.assign(text, size_t(in.gcount()));
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r' || code.back() == ' ')) code.pop_back();
    return Localisation::IsEditionCode(code) ? code : std::string();
}

bool EditionMemory::Write(const std::string& baseDataDir, const std::string& code, std::string& error) {
    std::error_code made;
    fs::create_directories(baseDataDir, made);
    const fs::path path = fs::path(baseDataDir) / kFileName;
    const fs::path partial = path.string() + ".new";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << code << "\n";
        // Closing flushes the buffer, so a write that fails late, as on a full disk, is seen by
        // the check below.
        out.close();
        if (!out) {
            error = "cannot write " + partial.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    // Renamed into place, so a start never reads half a file.
    fs::rename(partial, path, made);
    if (made) {
        error = "cannot keep " + path.string() + ": " + made.message();
        fs::remove(partial, made);
        return false;
    }
    return true;
}
