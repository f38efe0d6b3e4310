#pragma once
// Our own ads behind both network interfaces, drawn as widgets on a canvas kept above every
// scene: a bottom banner strip and full-screen interstitials and videos with a real-time
// countdown and a close control. Loads finish after a delay and fill at a rate; the fill
// draws come from a stream of their own, so ads never move the game's random numbers.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads/AdNetworks.h"

class GameObject;
class Settings;

struct HouseAdsOptions {
    double loadDelay = 1.0;  // real seconds from a request to its ad being ready
    double fillRate = 1.0;   // share of loads that fill, 0..1
    uint64_t seed = 0;
    // "houseAdLoadDelay" and "houseAdFillRate"; a value out of range keeps the default (logged).
    static HouseAdsOptions FromSettings(const Settings& settings, uint64_t seed);
};

class HouseAds {
public:
    static constexpr double kInterstitialCloseAfter = 5.0;
    static constexpr double kVideoLength = 15.0;

    // Installs house networks of both kinds and returns their shared state.
    static HouseAds& Install(const HouseAdsOptions& options);
    // The installed house ads, or null when other networks are in place.
    static HouseAds* Installed();

    struct Load {
        std::string network;  // "main" or "video"
        std::string kind;     // "banner", "interstitial", "rewarded", or a placement
        std::string adUnitId;
        std::vector<std::pair<std::string, std::string>> extras;
    };
    std::vector<Load> TakeLoads();

    // The full-screen ad now up: "", "interstitial", "rewarded" or a placement id.
    std::string showing() const;
    bool closeShown() const;
    // Presses the close control; false when none shows.
    bool Close();
    // The banner's canvas object, or null when no banner is up.
    GameObject* banner() const;
    std::string bannerUnitId() const;
    bool audioPaused() const;

    struct State;
    std::shared_ptr<State> state;
};
