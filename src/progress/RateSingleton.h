#pragma once
// The rate-the-app prompt: counts uses and won games, and shows the prompt once it is due
// until the player rates the app or declines for good.
#include <string>

#include "platform/engine/Object.h"

class Animator;

class RateSingleton : public Component {
public:
    static RateSingleton* _instance;

    // Scene-bound
    int daysTillShow = 2;
    int usesTillShow = 5;
    int remindInDays = 1;
    int significantEventsTillShow = 1;
    std::string androidAppId = "com.tellami.newvantaro";
    std::string iOSAppId = "1450000000";
    Animator* rateUsAnimator = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void CheckToShowRateWindow();
    // The round controller reports every won game with 1.
    void SignificantEventsHappened(int eventsAmount);
    void ShowRateUs();

    // The prompt window's buttons
    void ShowLaterRateUs();
    void NeverShowRateUs();
    void RateUs();
};
