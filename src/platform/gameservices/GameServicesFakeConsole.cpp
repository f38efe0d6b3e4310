#include "platform/gameservices/GameServicesFakeConsole.h"

#include "platform/gameservices/GameServicesFake.h"
#include "platform/headless/ConsoleExtensions.h"

namespace {
ConsoleReply Gs(const std::vector<std::string>& args) {
    const char* usage = "usage: fake gs signin on|off | calls";
    GameServicesFake* fake = GameServicesFake::Installed();
    if (!fake) return ConsoleReply::Fail("the game-services fake is not installed");
    if (args.size() == 2 && args[0] == "signin" && (args[1] == "on" || args[1] == "off")) {
        bool on = args[1] == "on";
        fake->SetSignedIn(on);
        return ConsoleReply::Ok(on);
    }
    if (args.size() == 1 && args[0] == "calls") return ConsoleReply::Ok(nlohmann::ordered_json(fake->TakeCalls()));
    return ConsoleReply::Fail(usage);
}
}  // namespace

void AddGameServicesFakeConsole() { ConsoleExtensions::AddFake("gs", "fake gs signin on|off, fake gs calls", Gs); }
