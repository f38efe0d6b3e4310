#pragma once
// Scripted advertising networks for tests and the console. Nothing fills until a kind is
// switched on; "on" makes that ad loaded and ready now and every later load succeed at
// once, "off" takes the loaded ad away and lets no later load succeed. The outcome of the
// video now showing is told by hand.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdNetworks.h"

enum class AdKind { Rewarded, Interstitial, Video, RewardedVideo };

enum class AdOutcome { Finish, Skip, Fail };

class AdsFake {
public:
    // Installs fresh fake networks of both kinds and returns their shared script.
    static AdsFake& Install();
    // The installed script, or null when other networks are in place.
    static AdsFake* Installed();

    void SetFill(AdKind kind, bool on);
    bool fill(AdKind kind) const;
    // Ends the video or interstitial now showing; false when nothing is showing.
    bool Finish(AdOutcome outcome);
    // "banner", "interstitial", "rewarded", "video" or "rewardedVideo", in order, since the last read.
    std::vector<std::string> TakeShown();
    // The extras of every load request, oldest first ("banner", "interstitial", "rewarded").
    struct Load {
        std::string kind;
        std::string adUnitId;
        std::vector<std::pair<std::string, std::string>> extras;
    };
    std::vector<Load> TakeLoads();
    // The banner now up (empty unit id when none).
    std::string bannerUnitId() const;
    // What the networks were initialised with.
    std::string appId() const;
    std::string gameId() const;
    bool showing() const;

    struct State;
    std::shared_ptr<State> state;
};
