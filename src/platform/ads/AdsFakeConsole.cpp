#include "platform/ads/AdsFakeConsole.h"

#include <map>

#include "platform/ads/AdsFake.h"
#include "platform/headless/ConsoleExtensions.h"

namespace {
bool OnOff(const std::string& word, bool& on) {
    if (word == "on") on = true;
    else if (word == "off") on = false;
    else return false;
    return true;
}

ConsoleReply Ads(const std::vector<std::string>& args) {
    const char* usage = "usage: fake ads rewarded|interstitial|video|rewardedVideo on|off | finish|skip|fail | shown";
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
    ConsoleExtensions::AddFake("ads",
                               "fake ads rewarded|interstitial|video|rewardedVideo on|off, fake ads finish|skip|fail, "
                               "fake ads shown",
                               Ads);
}
