#include "platform/push/PushFakeConsole.h"

#include "platform/headless/ConsoleExtensions.h"
#include "platform/push/PushFake.h"

namespace {
ConsoleReply Push(const std::vector<std::string>& args) {
    const char* usage = "usage: fake push requests | calls | registered on|off | hold on|off | answer";
    PushFake* fake = PushFake::Installed();
    if (!fake) return ConsoleReply::Fail("the push fake is not installed");
    if (args.size() == 1 && args[0] == "requests") return ConsoleReply::Ok(nlohmann::ordered_json(fake->requests()));
    if (args.size() == 1 && args[0] == "calls") return ConsoleReply::Ok(nlohmann::ordered_json(fake->TakeCalls()));
    if (args.size() == 1 && args[0] == "answer") return ConsoleReply::Ok(fake->AnswerIds());
    if (args.size() == 2 && (args[1] == "on" || args[1] == "off")) {
        bool on = args[1] == "on";
        if (args[0] == "registered") fake->registered = on;
        else if (args[0] == "hold") fake->holdIds = on;
        else return ConsoleReply::Fail(usage);
        return ConsoleReply::Ok(on);
    }
    return ConsoleReply::Fail(usage);
}
}  // namespace

void AddPushFakeConsole() {
    ConsoleExtensions::AddFake(
        "push", "fake push requests, fake push calls, fake push registered|hold on|off, fake push answer", Push);
}
