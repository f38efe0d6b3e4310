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

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Consent is known: the service may work; the new-user reminders follow 3 s later.
    void ReceivedUserConsent();
    // Each books its reminder at most once per local calendar day.
    void SetBonusReminder();
    void SetDailyChallengeReminder();
    void SetSeventhDayReminder();

    // Reached through the delayed call by name only.
    void AddNotificationsForTheNewUsers();
    // The push application id of the stored edition; "" for a missing or unknown code.
    static std::string GetOneSignalId();
    // Diagnostics a scene control may call.
    void PostPushToCurUser();
    void RemoveAllPushes();
    void DeleteUserData();
    void ShowDebugText(const std::string& text);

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
