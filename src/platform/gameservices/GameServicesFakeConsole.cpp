/*
 * Turns the words typed after "fake gs" into calls on the scripted platform and answers each with
 * a value, a count or a usage error. AddGameServicesFakeConsole registers Gs as the handler; Gs
 * serves the message-trace commands first, then needs the installed fake for the rest and hands
 * "room" on to Room. A JSON argument arrives split at its spaces, so it is rejoined, parsed as an
 * array and checked item by item before the fake is touched: one bad item leaves the scripted
 * state as it was. Await keeps its place in the room trace between calls, so successive waits
 * count on from each other.
 */
#include "platform/gameservices/GameServicesFakeConsole.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/engine/World.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/headless/ConsoleExtensions.h"

using nlohmann::json;

namespace {
const char* kHelp =
    "fake gs signin on|off, fake gs calls, fake gs room connected true|false, fake gs room participants <json>, "
    "fake gs room joined|left <ids…>, fake gs room message <sender> <hex>, fake gs room leftroom, "
    "fake gs scores <board> top|centred <json>, fake gs profiles <json>, fake gs user <id> <name>, "
    "fake gs sent, fake gs received, fake gs await <n> <seconds>";

// The words from `from` on, put back together: a JSON argument may hold spaces.
std::string Rest(const std::vector<std::string>& args, size_t from) {
    // With args {"user", "p1", "Ann", "Lee"} and from 2 this gives "Ann Lee"; a `from` past the
    // end gives an empty string.
    std::string text;
    for (size_t i = from; i < args.size(); ++i) text += (i > from ? " " : "") + args[i];
    return text;
}

bool ParseJsonArray(const std::string& text, json& out, std::string& error) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // and becomes a console error instead of a throw.
    out = json::parse(text, nullptr, false);
    if (out.is_discarded() || !out.is_array()) {
        error = "not a JSON array: " + text;
        return false;
    }
    return true;
}

// [{"id": "p1", "name": "Ann"}, …]
bool ParseParticipants(const json& list, std::vector<RoomParticipant>& out, std::string& error) {
    // Items are appended as they pass, so on failure `out` may hold the ones before the bad item;
    // callers must drop it when this returns false.
    for (const auto& item : list) {
        if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) {
            error = "each participant is {\"id\": string, \"name\": string}";
            return false;
        }
        std::string id = item["id"].get<std::string>();
        // A missing or non-string name falls back to the id: {"id": "p1"} becomes a participant
        // shown as "p1".
        std::string name = item.contains("name") && item["name"].is_string() ? item["name"].get<std::string>() : id;
        out.push_back({id, name});
    }
    return true;
}

// [{"rank": 1, "id": "p1", "value": 300, "formatted": "300"}, …]; formatted defaults to the value.
bool ParseScores(const json& list, std::vector<GameServicesScore>& out, std::string& error) {
    for (const auto& item : list) {
        // Ranks and values must be JSON integers: 300 passes, 300.0 and "300" do not.
        if (!item.is_object() || !item.contains("rank") || !item["rank"].is_number_integer() || !item.contains("id") ||
            !item["id"].is_string() || !item.contains("value") || !item["value"].is_number_integer()) {
            error = "each score is {\"rank\": integer, \"id\": string, \"value\": integer, \"formatted\": string}";
            return false;
        }
        // The third field, the formatted text, starts empty and is filled just below, where a
        // "formatted" that is not a string counts as absent.
        GameServicesScore score{
            item["rank"].get<int64_t>(), item["id"].get<std::string>(), {}, item["value"].get<int64_t>()};
        score.formattedValue = item.contains("formatted") && item["formatted"].is_string()
                                   ? item["formatted"].get<std::string>()
                                   : std::to_string(score.value);
        out.push_back(std::move(score));
    }
    return true;
}

// Runs frames that move no clock until n more room events or messages than the last wait counted
// have been handled, or the real-time limit passes.
ConsoleReply Await(const std::vector<std::string>& args) {
    const char* usage = "usage: fake gs await <n> <seconds>";
    if (args.size() != 3) return ConsoleReply::Fail(usage);
    char* end = nullptr;
    long n = std::strtol(args[1].c_str(), &end, 10);
    // Text left after the number is refused, so "3x" does not pass as 3.
    if (*end || n < 0) return ConsoleReply::Fail(usage);
    double seconds = std::strtod(args[2].c_str(), &end);
    // Written as !(seconds >= 0) so that the "nan" strtod accepts is refused too; the upper bound
    // also stops "inf".
    if (*end || !(seconds >= 0) || seconds > 3600) return ConsoleReply::Fail(usage);
    RoomTrace& trace = GameServices::Current().roomTrace();
    // Counted from the last wait's mark and not from now, so events handled before this command
    // still count. With the mark at 5, 7 handled and n = 2, the target is 7 and the loop never
    // runs.
    uint64_t target = trace.awaitedUpTo() + static_cast<uint64_t>(n);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (trace.handled() < target) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // Running out of time is an ordinary reply with "ok" false, and the mark stays put, so
            // a later await counts the same events again. With the mark at 5, 6 handled and n = 2,
            // it reports handled 1, wanted 2.
            json reply = {{"ok", false}, {"handled", trace.handled() - trace.awaitedUpTo()}, {"wanted", n}};
            return ConsoleReply::Ok(nlohmann::ordered_json(reply));
        }
        if (World::HasCurrent()) World::Current().Step(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The mark moves to the target, not to all that was handled: with 9 handled and a target of 7,
    // the 2 extra events satisfy the next wait.
    trace.SetAwaitedUpTo(target);
    return ConsoleReply::Ok(nlohmann::ordered_json({{"ok", true}, {"handled", n}}));
}

// Here args[0] is "room" and args[1] the event. A known event with the wrong number of words
// matches no branch and ends at the usage line.
ConsoleReply Room(GameServicesFake& fake, const std::vector<std::string>& args) {
    const char* usage =
        "usage: fake gs room connected true|false | participants <json> | joined|left <ids…> | "
        "message <sender> <hex> | leftroom";
    if (args.size() < 2) return ConsoleReply::Fail(usage);
    const std::string& what = args[1];
    // Participants may be listed before a search starts, since that only sets state; the other
    // commands raise events, which need a listener to go to.
    if (!fake.hasListener() && what != "participants") return ConsoleReply::Fail("no room search was started");
    if (what == "connected" && args.size() == 3 && (args[2] == "true" || args[2] == "false")) {
        fake.RoomConnected(args[2] == "true");
        return ConsoleReply::Ok(args[2] == "true");
    }
    if (what == "participants" && args.size() >= 3) {
        json list;
        std::string error;
        std::vector<RoomParticipant> participants;
        if (!ParseJsonArray(Rest(args, 2), list, error) || !ParseParticipants(list, participants, error))
            return ConsoleReply::Fail(error);
        fake.SetParticipants(participants);
        return ConsoleReply::Ok(static_cast<int>(participants.size()));
    }
    if ((what == "joined" || what == "left") && args.size() >= 3) {
        std::vector<std::string> ids(args.begin() + 2, args.end());
        if (what == "joined") {
            fake.PeersJoined(ids);
        } else {
            fake.PeersLeft(ids);
        }
        // The reply is the number of participants the fake holds afterwards, not the number of ids
        // given.
        return ConsoleReply::Ok(static_cast<int>(fake.GetConnectedParticipants().size()));
    }
    if (what == "message" && args.size() >= 4) {
        std::vector<uint8_t> bytes;
        if (!RoomTrace::ParseHex(Rest(args, 3), bytes)) return ConsoleReply::Fail("not hex bytes: " + Rest(args, 3));
        fake.MessageFrom(args[2], bytes);
        return ConsoleReply::Ok(static_cast<int>(bytes.size()));
    }
    if (what == "leftroom" && args.size() == 2) {
        fake.LeftRoom();
        return ConsoleReply::Ok();
    }
    return ConsoleReply::Fail(usage);
}

// The words start after "fake gs", so "fake gs signin on" arrives as {"signin", "on"}. Each branch
// checks its own word count, and whatever matches none falls through to the full usage text.
ConsoleReply Gs(const std::vector<std::string>& args) {
    // These three follow whichever backend plays.
    if (args.size() == 1 && args[0] == "sent")
        return ConsoleReply::Ok(nlohmann::ordered_json(GameServices::Current().roomTrace().TakeSent()));
    if (args.size() == 1 && args[0] == "received")
        return ConsoleReply::Ok(nlohmann::ordered_json(GameServices::Current().roomTrace().TakeReceived()));
    if (!args.empty() && args[0] == "await") return Await(args);

    GameServicesFake* fake = GameServicesFake::Installed();
    if (!fake) return ConsoleReply::Fail("the game-services fake is not installed");
    if (args.size() == 2 && args[0] == "signin" && (args[1] == "on" || args[1] == "off")) {
        bool on = args[1] == "on";
        fake->SetSignedIn(on);
        return ConsoleReply::Ok(on);
    }
    // Reading the calls also empties the record, so each reply covers only what was made since the
    // previous one.
    if (args.size() == 1 && args[0] == "calls") return ConsoleReply::Ok(nlohmann::ordered_json(fake->TakeCalls()));
    if (!args.empty() && args[0] == "room") return Room(*fake, args);
    if (args.size() >= 4 && args[0] == "scores" && (args[2] == "top" || args[2] == "centred")) {
        json list;
        std::string error;
        std::vector<GameServicesScore> scores;
        if (!ParseJsonArray(Rest(args, 3), list, error) || !ParseScores(list, scores, error))
            return ConsoleReply::Fail(error);
        fake->SetScores(args[1], args[2] == "top" ? ScoreStart::Top : ScoreStart::PlayerCentred, scores);
        return ConsoleReply::Ok(static_cast<int>(scores.size()));
    }
    if (args.size() >= 2 && args[0] == "profiles") {
        json list;
        std::string error;
        // Profiles have the same JSON shape as participants, so the same parser serves both,
        // including the name that defaults to the id.
        std::vector<RoomParticipant> people;
        if (!ParseJsonArray(Rest(args, 1), list, error) || !ParseParticipants(list, people, error))
            return ConsoleReply::Fail(error);
        std::vector<GameServicesProfile> profiles;
        profiles.reserve(people.size());
        for (auto& p : people) profiles.push_back({p.participantId, p.displayName});
        fake->SetProfiles(profiles);
        return ConsoleReply::Ok(static_cast<int>(profiles.size()));
    }
    // Sets the local id and that player's name together. The name may hold spaces, and the id is
    // reported as the local user's only while signed in.
    if (args.size() >= 3 && args[0] == "user") {
        fake->SetLocalUserId(args[1]);
        fake->SetUser(args[1], Rest(args, 2));
        return ConsoleReply::Ok(args[1]);
    }
    return ConsoleReply::Fail(std::string("usage: ") + kHelp);
}
}  // namespace

void AddGameServicesFakeConsole() { ConsoleExtensions::AddFake("gs", kHelp, Gs); }
