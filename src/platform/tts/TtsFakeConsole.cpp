/*
 * Turns the words of a "fake tts" command into calls on the installed TtsFake and replies with the
 * result or the reason for a failure. The fake is looked up anew for each command, so replacing
 * the service leaves no stale pointer here.
 */
#include "platform/tts/TtsFakeConsole.h"

#include "platform/headless/ConsoleExtensions.h"
#include "platform/tts/TtsFake.h"

namespace {
ConsoleReply Tts(const std::vector<std::string>& args) {
    const char* usage = "usage: fake tts init 0|-1|<text> | voices <json> | spoken | done <id>";
    TtsFake* fake = TtsFake::Installed();
    if (!fake) return ConsoleReply::Fail("the speech fake is not installed (ttsBackend is espeak-ng)");
    // Tested before the argument count, as it takes no argument. Reading consumes: a second
    // "spoken" lists only what was said since the first.
    if (args.size() == 1 && args[0] == "spoken") {
        auto out = nlohmann::ordered_json::array();
        for (auto& u : fake->TakeSpoken())
            out.push_back({{"id", u.id},
                           {"text", u.text},
                           {"addToQueue", u.addToQueue},
                           {"stream", TtsStreamName(u.stream)},
                           {"volume", u.volume},
                           {"pan", u.pan}});
        return ConsoleReply::Ok(out);
    }
    if (args.size() < 2) return ConsoleReply::Fail(usage);
    // The rest of the line is one argument: a text or a JSON value may hold spaces.
    std::string rest = args[1];
    for (size_t i = 2; i < args.size(); ++i) rest += " " + args[i];
    if (args[0] == "init") {
        if (!fake->Report(rest)) return ConsoleReply::Fail("nothing has initialised the speech service");
        return ConsoleReply::Ok(rest);
    }
    if (args[0] == "done") {
        if (!fake->Complete(rest)) return ConsoleReply::Fail("no utterance " + rest);
        return ConsoleReply::Ok(rest);
    }
    if (args[0] == "voices") {
        // With exceptions turned off, malformed JSON comes back as a discarded value and becomes a
        // failed reply instead of a throw.
        auto json = nlohmann::json::parse(rest, nullptr, false);
        if (json.is_discarded() || !json.is_array()) return ConsoleReply::Fail("voices: a JSON array is needed");
        std::vector<TtsVoice> voices;
        for (auto& v : json) {
            // A plain string serves as both locale and name: ["de"] gives a voice "de" shown as
            // "de".
            if (v.is_string()) voices.push_back({v.get<std::string>(), v.get<std::string>()});
            else if (v.is_object() && v.value("locale", nlohmann::json()).is_string() &&
                     v.value("name", nlohmann::json()).is_string())
                voices.push_back({v["locale"].get<std::string>(), v["name"].get<std::string>()});
            else return ConsoleReply::Fail("voices: each is a name or {\"locale\", \"name\"}");
        }
        // Replaced only after each entry has passed, so a bad one leaves the old list in place.
        fake->voices = std::move(voices);
        return ConsoleReply::Ok(static_cast<int>(fake->voices.size()));
    }
    return ConsoleReply::Fail(usage);
}
}  // namespace

void AddTtsFakeConsole() {
    ConsoleExtensions::AddFake(
        "tts", "fake tts init 0|-1|<text>, fake tts voices <json>, fake tts spoken, fake tts done <id>", Tts);
}
