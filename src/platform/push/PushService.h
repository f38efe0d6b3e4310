#pragma once
// The push-notification service as the reminders controller sees it: start-up, consent, the
// device's ids, delayed notifications addressed to this device, the tray and the tags.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Json.h"

// A notification the player opened: its body, its additional data and the pressed action.
struct PushOpened {
    std::string body;
    Json additionalData;                  // null when the notification carried none
    std::optional<std::string> actionId;  // the pressed action button, if any
};

class PushService {
public:
    using OpenedHandler = std::function<void(const PushOpened&)>;
    // The device's push user id and token; the token is absent while the device is not registered.
    using IdsHandler = std::function<void(const std::string& userId, const std::optional<std::string>& pushToken)>;
    using AnswerHandler = std::function<void(const Json& answer)>;
    using TagsHandler = std::function<void(const std::map<std::string, std::string>& tags)>;

    virtual ~PushService() = default;

    virtual void SetRequiresUserPrivacyConsent(bool required) = 0;
    virtual void StartInit(const std::string& appId, OpenedHandler opened) = 0;
    virtual void EndInit() = 0;
    virtual void SetLocationShared(bool shared) = 0;
    // Foreground notifications go to the system tray rather than an in-app alert.
    virtual void SetInFocusDisplayingNotification() = 0;
    virtual void UserDidProvideConsent(bool given) = 0;
    // Every call is answered once, through its own handler.
    virtual void IdsAvailable(IdsHandler handler) = 0;
    // The request holds "contents" ({"en": text}), "include_player_ids" ([user id]) and
    // "send_after" (the send time as text).
    virtual void PostNotification(const Json& request, AnswerHandler success, AnswerHandler failure) = 0;
    virtual void ClearNotifications() = 0;
    virtual void GetTags(TagsHandler handler) = 0;

    // The service of this process. Until a program installs its own, a recording fake serves,
    // so the game runs (and delivers nothing) where no push service exists.
    static PushService& Current();
    // Null puts back a fresh recording fake.
    static void Install(std::unique_ptr<PushService> service);
};
