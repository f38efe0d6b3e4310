#pragma once
// Push reminders: registers the installation with the push service under the edition's id,
// keeps the service silent until consent is known, and books reminders that the service
// delivers later to this very device.
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Time.h"

struct PushOpened;

class OneSignalInit : public Component {
public:
    static OneSignalInit* _instance;
    // The controller's last status; diagnostic only.
    static std::string extraMessage;

    void Awake() override;      // becomes the controller and outlives scene loads
    void Start() override;      // starts the push service, which waits for the player's consent
    void OnDestroy() override;  // forgets itself as the controller

    // Consent is known: the service may work; the new-user reminders follow 3 s later.
    void ReceivedUserConsent();
    // Each books its reminder at most once per local calendar day.
    void SetBonusReminder();           // tomorrow: the daily reward is waiting
    void SetDailyChallengeReminder();  // tomorrow: a new daily challenge
    void SetSeventhDayReminder();      // in a week: come back

    // Reached through the delayed call by name only.
    void AddNotificationsForTheNewUsers();
    // The push application id of the stored edition; "" for a missing or unknown code.
    static std::string GetOneSignalId();
    // Diagnostics a scene control may call.
    void PostPushToCurUser();                     // a test notification to this device in 20 s
    void RemoveAllPushes();                       // clears the notifications shown
    void DeleteUserData();                        // logs the tags the service keeps for this device
    void ShowDebugText(const std::string& text);  // nothing: the status text has no place on screen

    // The universal full date-and-time text of an instant, in UTC:
    // "Thursday, 24 December 2026 12:00:00".
    static std::string UniversalFullText(UtcTime utc);

private:
    static void HandleNotificationOpened(const PushOpened& result);
    // The shared once-a-day routine: guard key = local date text + suffix.
    void ScheduleOncePerDay(const std::string& suffix, const std::string& dictionaryKey, const std::string& fixedText,
                            int delayDays);
    static void Post(const std::string& text, const std::string& userId, UtcTime sendAfterUtc,
                     const std::string& postingStatus);
};
