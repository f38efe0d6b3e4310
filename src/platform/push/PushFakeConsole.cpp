/*
 * Gives the console commands to script and inspect whichever push service is current, the
 * recording fake or the local scheduler. Push looks the service up anew for each command, first
 * tries the verbs both kinds understand, then those of the fake alone. Arguments that match no
 * form end in a usage failure.
 */
#include "platform/push/PushFakeConsole.h"

#include "platform/headless/ConsoleExtensions.h"
#include "platform/push/LocalPushService.h"
#include "platform/push/PushFake.h"

namespace {
const char* kUsage =
    "usage: fake push requests | calls | registered on|off | hold on|off | answer | token on|off | "
    "answer ok|fail [json] | open <json> | delivered | tray";

// The words from `from` on, put back together as one JSON text (the console splits on spaces).
bool JsonRest(const std::vector<std::string>& args, size_t from, Json& out) {
    // With from at 2, the words answer, ok, {"id": and 1} give the text {"id": 1}. No words at all
    // give an empty text, which does not parse and returns false.
    std::string text;
    for (size_t i = from; i < args.size(); ++i) text += (i > from ? " " : "") + args[i];
    out = Json::parse(text, nullptr, false);
    return !out.is_discarded();
}

// {"body": …, "data": {…}, "actionId": …} as the service hands an opened notification over.
std::optional<PushOpened> ReadOpened(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    // The default applies only when the key is absent: a missing body counts as empty text, while
    // an explicit null body is refused. For actionId, missing and null both mean no action.
    auto body = j.value("body", Json(""));
    auto action = j.value("actionId", Json());
    if (!body.is_string() || !(action.is_null() || action.is_string())) return std::nullopt;
    return PushOpened{body.get<std::string>(), j.value("data", Json()),
                      action.is_string() ? std::optional<std::string>(action.get<std::string>()) : std::nullopt};
}

ConsoleReply Push(const std::vector<std::string>& args) {
    // Both calls cast the same current service, so at most one is set. Past the check below, a
    // null local therefore means fake can be used without another test.
    PushFake* fake = PushFake::Installed();
    LocalPushService* local = LocalPushService::Installed();
    if (!fake && !local) return ConsoleReply::Fail("no push service of the console's is installed");
    const std::string verb = args.empty() ? "" : args[0];

    // Reading the deliveries empties the scheduler's list, whereas tray leaves its list as it is.
    // The fake delivers nothing, so it answers both with an empty array.
    if (args.size() == 1 && verb == "delivered")
        return ConsoleReply::Ok(local ? nlohmann::ordered_json(local->TakeDelivered())
                                      : nlohmann::ordered_json::array());
    if (args.size() == 1 && verb == "tray")
        return ConsoleReply::Ok(local ? nlohmann::ordered_json(local->Tray()) : nlohmann::ordered_json::array());
    if (args.size() >= 2 && verb == "open") {
        Json j;
        std::optional<PushOpened> opened;
        if (JsonRest(args, 1, j)) opened = ReadOpened(j);
        if (!opened)
            return ConsoleReply::Fail("usage: fake push open {\"body\": text, \"data\": {…}, \"actionId\": text|null}");
        if (local) local->Open(*opened);
        else fake->Open(*opened);
        return ConsoleReply::Ok(true);
    }
    if (args.size() == 2 && verb == "token" && (args[1] == "on" || args[1] == "off")) {
        bool on = args[1] == "on";
        if (local) local->SetTokenAllowed(on);
        else fake->registered = on;
        return ConsoleReply::Ok(on);
    }
    if (args.size() >= 2 && verb == "answer" && (args[1] == "ok" || args[1] == "fail")) {
        bool ok = args[1] == "ok";
        Json answer;
        // Without a JSON part the answer stays null, which both services replace with their own
        // default where they need one.
        if (args.size() > 2 && !JsonRest(args, 2, answer)) return ConsoleReply::Fail("the answer is not JSON");
        if (local) {
            // A plain "answer ok" returns the scheduler to checking each post, while "answer fail"
            // without JSON scripts a default refusal.
            if (ok && answer.is_null()) local->ClearScriptedAnswers();
            else local->ScriptAnswers(ok, answer);
        } else {
            fake->failPosts = !ok;
            fake->scriptedAnswer = answer;
        }
        return ConsoleReply::Ok(ok);
    }

    // The recording fake's own words.
    if (!fake) return ConsoleReply::Fail(kUsage);
    // Requests stay recorded after this, but calls are handed over and forgotten.
    if (args.size() == 1 && verb == "requests") return ConsoleReply::Ok(nlohmann::ordered_json(fake->requests()));
    if (args.size() == 1 && verb == "calls") return ConsoleReply::Ok(nlohmann::ordered_json(fake->TakeCalls()));
    if (args.size() == 1 && verb == "answer") return ConsoleReply::Ok(fake->AnswerIds());
    if (args.size() == 2 && (args[1] == "on" || args[1] == "off")) {
        bool on = args[1] == "on";
        if (verb == "registered") fake->registered = on;
        else if (verb == "hold") fake->holdIds = on;
        else return ConsoleReply::Fail(kUsage);
        return ConsoleReply::Ok(on);
    }
    return ConsoleReply::Fail(kUsage);
}
}  // namespace

void AddPushFakeConsole() {
    ConsoleExtensions::AddFake("push",
                               "fake push requests, fake push calls, fake push registered|hold|token on|off, "
                               "fake push answer [ok|fail [json]], fake push open <json>, fake push delivered, "
                               "fake push tray",
                               Push);
}
