// The console's line handling on any text: each line of the input is one command to a game
// started once, with the test scenes and the game's own on the scene path. Every line gets
// exactly one answer line, a JSON object that says whether it was ok.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "app/ConsoleBindings.h"
#include "app/Session.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Json.h"
#include "platform/engine/Time.h"
#include "platform/headless/Console.h"

namespace {
struct Game {
    std::unique_ptr<Console> console;
    std::unique_ptr<Session> session;

    Game() {
        setenv("VANTARO_SCENE_PATH", VANTARO_SOURCE_DIR "/tests/fixtures/scenes:" VANTARO_SOURCE_DIR "/content/scenes",
               1);
        console = std::make_unique<Console>(false);
        AddConsoleBindings();
        Debug::SetEcho(false);
        SessionOptions o;
        o.seed = 7;
        o.now = ParseIsoUtc("2026-12-23T06:59:00Z");
        o.fastKeyDerivation = true;
        std::string error;
        session = Session::Start(o, error);
        FUZZ_CHECK(session);
    }
    ~Game() {
        session.reset();  // removes its temporary data folder
        console.reset();
    }
};

// Lines the console takes but whose run time has nothing to do with their handling are left
// out, so an input runs in milliseconds: a tick of hours of frames, a read of an endless
// device file.
bool Slow(const std::string& line) {
    if (line.find("/dev") != std::string::npos || line.find("/proc") != std::string::npos) return true;
    if (!line.starts_with("tick")) return false;
    const double seconds = std::strtod(line.c_str() + 4, nullptr);
    return std::isfinite(seconds) && seconds > 2;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Game game;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    for (int n = 0; n < 64 && std::getline(in, line); ++n) {
        if (Slow(line)) continue;
        std::ostringstream out;
        game.console->Handle(line, out);  // "quit" answers and ends nothing here
        const std::string answer = out.str();
        FUZZ_CHECK(!answer.empty() && answer.back() == '\n');
        FUZZ_CHECK(answer.find('\n') == answer.size() - 1);
        const Json reply = Json::parse(answer, nullptr, false);
        FUZZ_CHECK(reply.is_object() && reply.contains("ok") && reply["ok"].is_boolean());
    }
    return 0;
}
