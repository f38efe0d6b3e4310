#include "platform/engine/EnginePaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// The program itself, then its parents: build/<preset>/tests/vantaro_tests finds
// build/<preset>/Resources two steps up.
constexpr int kParentsSearched = 3;

std::string FromEnvOrBeside(const char* variable, const char* folder) {
    if (const char* value = std::getenv(variable); value && *value) return value;
    fs::path dir = EnginePaths::ExecutableDir();
    std::error_code ec;
    for (int i = 0; i <= kParentsSearched; ++i) {
        if (fs::is_directory(dir / folder, ec)) return (dir / folder).string();
        if (!dir.has_parent_path() || dir.parent_path() == dir) break;
        dir = dir.parent_path();
    }
    // Nothing found: the place it should be, so a failed load names a useful path.
    return (fs::path(EnginePaths::ExecutableDir()) / folder).string();
}
}  // namespace

std::string EnginePaths::ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return fs::current_path(ec).string();
    return exe.parent_path().string();
}

std::string EnginePaths::DefaultResourceRoot() { return FromEnvOrBeside("VANTARO_RESOURCES", "Resources"); }

std::string EnginePaths::DefaultStreamingAssets() {
    return FromEnvOrBeside("VANTARO_STREAMING_ASSETS", "StreamingAssets");
}
