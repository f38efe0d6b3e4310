/*
 * Registers with the push service, holds it back until consent, and books reminders through it. A
 * booking asks the service for this device's ids and, in the answer, posts a notification
 * addressed to that same user id with a later send time, so the delivery is left to the service.
 * Preferences keep bookings from repeating: a dated key for each once-a-day reminder and one
 * undated key for the new-user pair. The stages report through the static extraMessage, which the
 * callbacks can write without holding an instance.
 */
#include "services/OneSignalInit.h"

#include <chrono>
#include <utility>

#include "menu/Localisation.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Settings.h"
#include "platform/prefs/DateTexts.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/push/PushService.h"
#include "platform/push/SendAfter.h"

OneSignalInit* OneSignalInit::_instance = nullptr;
std::string OneSignalInit::extraMessage;

namespace {
using namespace std::chrono;

constexpr const char* kWaitingStatus =
    "Waiting to get a OneSignal userId. Uncomment OneSignal.SetLogLevel in the Start method if it hangs here to debug the issue.";

// With no dictionary instance the text comes back empty, which spares the callbacks a null check
// of their own.
std::string Dictionary(const std::string& key) {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key) : std::string();
}

// The send time: the local time plus the delay, which as a moment is UTC now plus the delay.
UtcTime SendTime(int delayDays) { return Time::UtcNow() + days(delayDays); }
}  // namespace

VANTARO_COMPONENT(OneSignalInit) {
    t.StaticField("_instance", &OneSignalInit::_instance);
    t.StaticField("extraMessage", &OneSignalInit::extraMessage);
    t.Op("ReceivedUserConsent", &OneSignalInit::ReceivedUserConsent);
    t.Op("SetBonusReminder", &OneSignalInit::SetBonusReminder);
    t.Op("SetDailyChallengeReminder", &OneSignalInit::SetDailyChallengeReminder);
    t.Op("SetSeventhDayReminder", &OneSignalInit::SetSeventhDayReminder);
    t.Op("AddNotificationsForTheNewUsers", &OneSignalInit::AddNotificationsForTheNewUsers);
    t.StaticOp("GetOneSignalId", &OneSignalInit::GetOneSignalId);
    t.Op("PostPushToCurUser", &OneSignalInit::PostPushToCurUser);
    t.Op("RemoveAllPushes", &OneSignalInit::RemoveAllPushes);
    t.Op("DeleteUserData", &OneSignalInit::DeleteUserData);
    t.Op("ShowDebugText", &OneSignalInit::ShowDebugText);
}

void OneSignalInit::Awake() {
    _instance = this;
    // The consent step and the daily reward of later scenes reach this same controller.
    if (gameObject && !gameObject->parent()) DontDestroyOnLoad(gameObject);
}

// A copy that has been replaced leaves the pointer to its successor.
void OneSignalInit::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void OneSignalInit::Start() {
    PushService& push = PushService::Current();
    // The consent requirement is set before StartInit, so the service already knows it must wait
    // when it initialises; ReceivedUserConsent releases it.
    push.SetRequiresUserPrivacyConsent(true);
    // The id is looked up once, here, by the stored "language". That preference has to be written
    // before this runs, or the service is started with an empty id.
    push.StartInit(GetOneSignalId(), &OneSignalInit::HandleNotificationOpened);
    push.EndInit();
    push.SetLocationShared(false);
    push.SetInFocusDisplayingNotification();
}

std::string OneSignalInit::GetOneSignalId() {
    // The push application of each edition is the maker's account configuration: a settings table.
    const auto& ids = Settings::Current().GetJson("pushAppIds");
    std::string lang = PlayerPrefs::GetString("language");
    // Each check relies on the one before it: first that the setting is a table, then that it has
    // the key, then that the value under the key is a string.
    if (!ids.is_object() || lang.empty() || !ids.contains(lang) || !ids[lang].is_string()) return "";
    return ids[lang].get<std::string>();
}

std::string OneSignalInit::UniversalFullText(UtcTime utc) { return SendAfter::Format(utc); }

void OneSignalInit::ReceivedUserConsent() {
    PushService::Current().UserDidProvideConsent(true);
    // The delayed call names its method as a string, so a rename has to be carried through here
    // and in the registration above.
    Invoke("AddNotificationsForTheNewUsers", 3);
}

void OneSignalInit::AddNotificationsForTheNewUsers() {
    // This key holds no date, unlike the once-a-day guards, so the pair of reminders is booked a
    // single time as long as the preferences last.
    if (PlayerPrefs::HasKey("onesignalnew")) return;
    for (int delayDays : {1, 7}) {
        // Two separate requests book the same text 1 and 7 days ahead. The delay is captured by
        // value because the answer may arrive after the loop has ended, and the send time counts
        // from the answer, not from the request.
        PushService::Current().IdsAvailable([delayDays](const std::string& userId,
                                                        const std::optional<std::string>& token) {
            if (!token) {
                extraMessage = "ERROR: Device is not registered.";
                return;
            }
            Post(Dictionary("dailyChallengePush"), userId, SendTime(delayDays), "Posting 3rd day notification now.");
        });
    }
    // Written at once: a failed or unanswered request is not repeated on a later start.
    PlayerPrefs::SetInt("onesignalnew", 1);
    PlayerPrefs::Save();
}

// Guard suffixes and dictionary keys are separate sets of names. "dailyPush" is the dictionary key
// here but the guard suffix of the daily challenge reminder, so the two reminders do not block
// each other.
void OneSignalInit::SetBonusReminder() { ScheduleOncePerDay("bonusPush", "dailyPush", "", 1); }

void OneSignalInit::SetDailyChallengeReminder() { ScheduleOncePerDay("dailyPush", "dailyChallengePush", "", 1); }

void OneSignalInit::SetSeventhDayReminder() {
    // The empty dictionary key selects the fixed text, which is therefore the same in every
    // edition.
    ScheduleOncePerDay("7dayPush", "", "Well, well, it's been a long time.", 7);
}

// Books one reminder unless today's guard key already exists. The guard counts bookings by the day
// they are made and cancels no earlier one: with delayDays 7, calls on the 1st and on the 2nd book
// for the 8th and the 9th.
void OneSignalInit::ScheduleOncePerDay(const std::string& suffix, const std::string& dictionaryKey,
                                       const std::string& fixedText, int delayDays) {
    // The date is taken now, so an answer after midnight still guards the day it was asked on.
    std::string guardKey = DateTexts::LocalDateText(Time::LocalNow()) + suffix;
    if (PlayerPrefs::HasKey(guardKey)) return;
    extraMessage = kWaitingStatus;
    PushService::Current().IdsAvailable([guardKey, dictionaryKey, fixedText, delayDays](
                                            const std::string& userId, const std::optional<std::string>& token) {
        if (!token) {
            // No guard: a later call on the same day tries again.
            extraMessage = "ERROR: Device is not registered.";
            return;
        }
        std::string text = dictionaryKey.empty() ? fixedText : Dictionary(dictionaryKey);
        UtcTime sendAfter = SendTime(delayDays);
        // The guard is written and saved before the post goes out, so a post that then fails is
        // not tried again the same day.
        PlayerPrefs::SetInt(guardKey, 1);
        PlayerPrefs::Save();
        Post(text, userId, sendAfter, "Posting test notification now.");
    });
}

void OneSignalInit::Post(const std::string& text, const std::string& userId, UtcTime sendAfterUtc,
                         const std::string& postingStatus) {
    // The text goes under "en" whichever edition's dictionary it came from. The list of receivers
    // holds just this one user id.
    Json request = {{"contents", {{"en", text}}},
                    {"include_player_ids", Json::array({userId})},
                    {"send_after", UniversalFullText(sendAfterUtc)}};
    extraMessage = postingStatus;
    // The success callback captures its own copy of this text, since it may run after this method
    // and its arguments are gone.
    std::string due = UniversalFullText(sendAfterUtc);
    PushService::Current().PostNotification(
        request,
        [due](const Json& answer) {
            extraMessage = "Notification posted successful! Should receive:" + due + "\n" + answer.dump();
        },
        [](const Json& answer) { extraMessage = "Notification failed to post:\n" + answer.dump(); });
}

void OneSignalInit::PostPushToCurUser() {
    extraMessage = kWaitingStatus;
    PushService::Current().IdsAvailable([](const std::string& userId, const std::optional<std::string>& token) {
        if (!token) {
            extraMessage = "ERROR: Device is not registered.";
            return;
        }
        // The clock is read inside the answer, so time spent waiting for the ids does not shorten
        // the 20 seconds.
        UtcTime at = Time::UtcNow() + seconds(20);
        Json request = {{"contents", {{"en", "Test: " + UniversalFullText(at)}}},
                        {"include_player_ids", Json::array({userId})},
                        {"send_after", UniversalFullText(at)}};
        extraMessage = "Posting test notification now.";
        PushService::Current().PostNotification(
            request,
            [](const Json& answer) {
                extraMessage =
                    "Notification posted successful! Delayed by about 30 secounds to give you time to press the home "
                    "button to see a notification vs an in-app alert.\n" +
                    answer.dump();
            },
            [](const Json& answer) { extraMessage = "Notification failed to post:\n" + answer.dump(); });
    });
}

// The status is overwritten as the steps go on: first the notification's text, then its url if it
// has one, then the pressed button if there was one. The last that applies is what stays.
void OneSignalInit::HandleNotificationOpened(const PushOpened& result) {
    Debug::Log("HandleNotificationOpened: " + result.body);
    extraMessage = "Notification opened with text: " + result.body;
    if (result.additionalData.is_object() && result.additionalData.contains("url")) {
        const auto& url = result.additionalData["url"];
        // A url that is not a JSON string is turned into its JSON text, so the status has
        // something to show in either case.
        extraMessage = url.is_string() ? url.get<std::string>() : url.dump();
        // Application::OpenURL opens only web and store addresses.
        Application::OpenURL(extraMessage);
    }
    if (result.actionId) extraMessage = "Pressed ButtonId: " + *result.actionId;
    PushService::Current().ClearNotifications();
}

void OneSignalInit::RemoveAllPushes() { PushService::Current().ClearNotifications(); }

void OneSignalInit::DeleteUserData() {
    PushService::Current().GetTags([](const std::map<std::string, std::string>& tags) {
        for (auto& [key, value] : tags) Debug::Log(key + ":" + value);
    });
}

void OneSignalInit::ShowDebugText(const std::string&) {}
