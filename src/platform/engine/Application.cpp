/*
 * Keeps the application-wide state, two folder paths, a quit flag and the current host, in one
 * object that the static methods read and write. Device facts and requests to open an address or
 * play an edition go on to the host, and addresses are checked first. Configure has to run before
 * the folder paths hold anything. Replacing the host destroys the old one, together with the
 * strings that platform() and deviceModel() return by reference.
 */
#include "platform/engine/Application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "platform/engine/Debug.h"
#include "platform/engine/Web.h"

extern char** environ;

namespace {

struct State {
    std::string dataPath;
    std::string streamingPath;
    bool quit = false;
    std::unique_ptr<ApplicationHost> host = std::make_unique<ApplicationHost>();
};

// Built on first use, so static initialisers can call it too. The host starts non-null and SetHost
// keeps it so, which lets host() dereference it unchecked.
State& state() {
    static State s;
    return s;
}

// The size test keeps the root folder: "/data//" becomes "/data", but "/" stays "/".
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A file that can't be opened yields an empty string, which the constructor below takes as no
// answer, so the default device model stays.
std::string ReadFirstLine(const char* file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

}  // namespace

// ---- hosts -------------------------------------------------------------------------------

void ApplicationHost::OpenURL(const std::string& url) {
    Debug::LogWarning("OpenURL: no URL handler, not opened: " + url);
}

SystemApplicationHost::SystemApplicationHost() {
    std::string product = ReadFirstLine("/sys/devices/virtual/dmi/id/product_name");
    if (!product.empty()) SetDeviceModel(product);
}

void SystemApplicationHost::OpenURL(const std::string& url) {
    // The child must not write into our stdout: the console speaks JSON on it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::string program = "xdg-open";
    // argv wants writable char pointers, so the address is copied into a local string that
    // outlives the spawn call.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Debug::LogError(std::string("OpenURL: could not start xdg-open: ") + std::strerror(error));
        return;
    }
    // Reaped in the background so the game never waits on the browser.
    std::thread([pid] {
        // An unreaped child would stay a zombie until the game ends; its exit status is dropped.
        // pid is captured by value because OpenURL may have returned by now.
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

// ---- folders and device ------------------------------------------------------------------

void Application::Configure(std::string persistentDataPath, std::string streamingAssetsPath) {
    state().dataPath = WithoutTrailingSeparator(std::move(persistentDataPath));
    state().streamingPath = WithoutTrailingSeparator(std::move(streamingAssetsPath));
    if (state().dataPath.empty()) return;
    std::error_code ec;
    // Missing parent folders are made too, and an existing folder is no error. A failure is only
    // logged: the path stays set.
    std::filesystem::create_directories(state().dataPath, ec);
    if (ec) Debug::LogError("Application: cannot create the data folder " + state().dataPath + ": " + ec.message());
}

const std::string& Application::persistentDataPath() { return state().dataPath; }
const std::string& Application::streamingAssetsPath() { return state().streamingPath; }
const std::string& Application::platform() { return host().platform(); }
const std::string& Application::deviceModel() { return host().deviceModel(); }
int Application::screenWidth() { return host().screenWidth(); }
int Application::screenHeight() { return host().screenHeight(); }

// ---- URL handler -------------------------------------------------------------------------

bool Application::IsOpenableURL(std::string_view url) {
    // White space and control bytes have no place in an address; a handler could split on them.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    std::string scheme = UrlScheme(url);
    std::string_view rest = url.substr(scheme.size() + (scheme.empty() ? 0 : 1));
    if (scheme == "market") return !rest.empty();
    if (scheme != "http" && scheme != "https") return false;
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    auto hostEnd = rest.find_first_of("/?#");
    return !rest.substr(0, hostEnd).empty();
}

void Application::OpenURL(const std::string& url) {
    if (!IsOpenableURL(url)) {
        Debug::LogWarning("OpenURL: refused, only http, https and market addresses are opened: \"" + url + "\"");
        return;
    }
    host().OpenURL(url);
}

// ---- quitting and hosts ------------------------------------------------------------------

bool SystemApplicationHost::PlayEdition(const std::string& code) {
    // The code lives in this host, so it must be read before SetHost or Reset replaces the host.
    editionToPlay_ = code;
    Application::Quit();
    return true;
}

bool Application::PlayEdition(const std::string& code) { return host().PlayEdition(code); }

void Application::Quit() {
    // Set before the host is told, so a host that asks quitRequested() inside its Quit() sees
    // true.
    state().quit = true;
    host().Quit();
}

bool Application::quitRequested() { return state().quit; }

void Application::SetHost(std::unique_ptr<ApplicationHost> host) {
    state().host = host ? std::move(host) : std::make_unique<ApplicationHost>();
}

ApplicationHost& Application::host() { return *state().host; }

void Application::Reset() {
    state().dataPath.clear();
    state().streamingPath.clear();
    state().quit = false;
    SetHost(nullptr);
}
