#pragma once
// The daily reward window: a seven-day streak of growing amounts, doubled by a video, booked
// into the bank and the spendable money, with a countdown to the next one.
#include <array>
#include <optional>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Time.h"

class Animator;
class Image;
class MenuUI;
class Text;

class DailyRewardSingleton : public Component {
public:
    // Scene-bound
    MenuUI* menuUiScript = nullptr;
    Animator* dailyAnimator = nullptr;
    GameObject* confettiObj = nullptr;
    GameObject* adButton = nullptr;
    Text* rewardAmountText1 = nullptr;
    Image* rewardImage1 = nullptr;
    Text* rewardAmountText2 = nullptr;
    Image* rewardImage2 = nullptr;
    Text* rewardAmountText3 = nullptr;
    Image* rewardImage3 = nullptr;
    Text* rewardAmountText4 = nullptr;
    Image* rewardImage4 = nullptr;
    Text* rewardAmountText5 = nullptr;
    Image* rewardImage5 = nullptr;
    Text* rewardAmountText6 = nullptr;
    Image* rewardImage6 = nullptr;
    Text* rewardAmountText7 = nullptr;
    Image* rewardImage7 = nullptr;
    Text* timerText = nullptr;

    int rewardAmount = 0;      // the amount on offer
    Coroutine timerCoroutine;  // the running countdown
    int dayNo = 1;             // the day of the streak on offer

    static constexpr std::array<int, 7> kRewards = {500, 1000, 2000, 3000, 100000, 400000, 1500000};

    void Start() override;  // starts the menu's countdown to the next reward

    // Opens the window and returns true when a reward is due.
    bool CheckForReward();
    void CheckReward();  // CheckForReward, for a button
    void ShowReward();   // the window with the streak's amounts, today's on offer and the days after faded
    // The window's video button: hidden at once, it comes back only with the next opening.
    void ShowAdForDouble();
    // Once per opening, and only while a reward is on offer; the ad controller calls it.
    void DoubleReward();
    // Books the reward on offer and closes the window; a second tap books nothing.
    void TakeReward();
    Routine StartTimer();  // refreshes the countdown text every minute
    // Stops the countdown and starts it again, so the text is refreshed at once.
    void RestartTimer();

    // "rewardTime" is a local date-time "yyyy-MM-ddTHH:mm:ss" (ISO-8601, no zone): one form
    // on every device, read back to the same second.
    static std::string FormatLocalTime(UtcTime local);
    static std::optional<UtcTime> ParseLocalTime(const std::string& text);
    // The stored "rewardTime"; a text that does not parse reads as absent, with a warning.
    static std::optional<UtcTime> StoredRewardTime();
    // "hh:mm" of what is left until the next reward, days left out; "" once it is due.
    static std::string CountdownText(UtcTime rewardTime, UtcTime localNow);

    bool offered() const { return offered_; }

private:
    std::array<Text*, 7> AmountTexts() const;
    std::array<Image*, 7> Tiles() const;
    bool offered_ = false;  // the window is open with a reward not yet taken
    bool doubled_ = false;  // the reward of this opening was doubled
};
