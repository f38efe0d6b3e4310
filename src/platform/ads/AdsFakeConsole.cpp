/*
 * Connects the console's "fake ads" command to the ad backend in place. Ads reads the words: it
 * first tries Shared, which can answer for AdsFake or HouseAds, then goes on to the commands that
 * need the fake. Replies carry JSON values, or a failure with the usage text or a reason.
 */
#include "platform/ads/AdsFakeConsole.h"

#include <map>

#include "platform/ads/AdsFake.h"
#include "platform/ads/HouseAds.h"
#include "platform/engine/Object.h"
#include "platform/headless/ConsoleExtensions.h"

namespace {
// For a word other than "on" and "off" the flag keeps its value and the result is false, which the
// caller answers with the usage text.
bool OnOff(const std::string& word, bool& on) {
    if (word == "on") on = true;
    else if (word == "off") on = false;
    else return false;
    return true;
}

using Extras = std::vector<std::pair<std::string, std::string>>;

nlohmann::ordered_json Request(const std::string& network, const std::string& kind, const std::string& unit,
                               const Extras& extras) {
    // Starts as an object so that a request without extras prints {} and not null. A key given
    // twice keeps its last value.
    nlohmann::ordered_json e = nlohmann::ordered_json::object();
    for (auto& [k, v] : extras) e[k] = v;
    return {{"network", network}, {"kind", kind}, {"adUnitId", unit}, {"extras", e}};
}

// Readable with either backend: what was asked of the networks, and the banner up.
bool Shared(const std::string& what, ConsoleReply& reply) {
    AdsFake* fake = AdsFake::Installed();
    HouseAds* house = HouseAds::Installed();
    // Reading empties the list, so asking twice in a row gives the requests once and then an empty
    // array. At most one of the two pointers is set, as each Installed checks the type of the
    // current main network.
    if (what == "requests") {
        auto out = nlohmann::ordered_json::array();
        if (fake)
            for (auto& l : fake->TakeLoads()) out.push_back(Request("main", l.kind, l.adUnitId, l.extras));
        if (house)
            for (auto& l : house->TakeLoads()) out.push_back(Request(l.network, l.kind, l.adUnitId, l.extras));
        reply = ConsoleReply::Ok(out);
        return true;
    }
    if (what == "banner") {
        // Stays null in the reply when no banner is up. A house banner also gives the path of its
        // object.
        nlohmann::ordered_json b = nullptr;
        if (fake && !fake->bannerUnitId().empty()) b = {{"adUnitId", fake->bannerUnitId()}};
        if (house)
            if (GameObject* strip = house->banner()) b = {{"adUnitId", house->bannerUnitId()}, {"path", strip->Path()}};
        reply = ConsoleReply::Ok(b);
        return true;
    }
    return false;
}

ConsoleReply Ads(const std::vector<std::string>& args) {
    const char* usage =
        "usage: fake ads rewarded|interstitial|video|rewardedVideo on|off | finish|skip|fail | shown | requests | "
        "banner";
    // Tried before the fake is required, so "requests" and "banner" also work with house ads. A
    // word Shared does not know falls through to the commands below.
    if (args.size() == 1 && (AdsFake::Installed() || HouseAds::Installed()))
        if (ConsoleReply reply = ConsoleReply::Ok(); Shared(args[0], reply)) return reply;
    AdsFake* fake = AdsFake::Installed();
    if (!fake) return ConsoleReply::Fail("the ads fake is not installed");
    if (args.empty()) return ConsoleReply::Fail(usage);
    static const std::map<std::string, AdKind> kinds = {{"rewarded", AdKind::Rewarded},
                                                        {"interstitial", AdKind::Interstitial},
                                                        {"video", AdKind::Video},
                                                        {"rewardedVideo", AdKind::RewardedVideo}};
    static const std::map<std::string, AdOutcome> outcomes = {
        {"finish", AdOutcome::Finish}, {"skip", AdOutcome::Skip}, {"fail", AdOutcome::Fail}};
    const std::string& what = args[0];
    if (auto k = kinds.find(what); k != kinds.end()) {
        bool on = false;
        // Takes exactly two words, such as "rewarded on"; "rewarded" alone or "rewarded yes" gets
        // the usage text.
        if (args.size() != 2 || !OnOff(args[1], on)) return ConsoleReply::Fail(usage);
        fake->SetFill(k->second, on);
        return ConsoleReply::Ok(on);
    }
    if (auto o = outcomes.find(what); o != outcomes.end()) {
        if (args.size() != 1) return ConsoleReply::Fail(usage);
        if (!fake->Finish(o->second)) return ConsoleReply::Fail("no ad is showing");
        return ConsoleReply::Ok(what);
    }
    if (what == "shown" && args.size() == 1) return ConsoleReply::Ok(fake->TakeShown());
    return ConsoleReply::Fail(usage);
}
}  // namespace

void AddAdsFakeConsole() {
    // Ads looks up the installed networks on each call, so the command may be registered before a
    // backend is in place.
    ConsoleExtensions::AddFake("ads",
                               "fake ads rewarded|interstitial|video|rewardedVideo on|off, fake ads finish|skip|fail, "
                               "fake ads shown, fake ads requests, fake ads banner",
                               Ads);
}
