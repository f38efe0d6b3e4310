#pragma once
// The push service of a desktop build: reminders addressed to this device are kept in a file
// of the scheduler's own in the data folder and delivered by the engine's clock while the game
// runs, as desktop notifications (or log lines where the desktop has no notification service).
// Nothing works before consent; every answer comes on a later frame, from Pump.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Time.h"
#include "platform/push/PushNotifier.h"
#include "platform/push/PushService.h"

class LocalPushService : public PushService {
public:
    // Makes the notifier at the first delivery; a null one means log lines.
    using NotifierFactory = std::function<std::unique_ptr<PushNotifier>()>;

    // Reads the scheduler's file in dataDir (an empty dataDir keeps everything in memory) and
    // makes the installation's user id when it has none yet.
    LocalPushService(std::string dataDir, NotifierFactory notifiers);
    // The desktop's notifier when one answers, else log lines.
    static NotifierFactory DesktopNotifiers();
    // The current service when it is a scheduler, else null.
    static LocalPushService* Installed();
    // The frame hook of a session: pumps the current service when it is a scheduler.
    static void PumpCurrent();

    void SetRequiresUserPrivacyConsent(bool required) override;
    void StartInit(const std::string& appId, OpenedHandler opened) override;
    void EndInit() override {}
    void SetLocationShared(bool) override {}             // nothing of the device's location is kept
    void SetInFocusDisplayingNotification() override {}  // a desktop notification is the only way shown
    void UserDidProvideConsent(bool given) override;
    void IdsAvailable(IdsHandler handler) override;
    void PostNotification(const Json& request, AnswerHandler success, AnswerHandler failure) override;
    void ClearNotifications() override;
    void GetTags(TagsHandler handler) override;

    // Once a frame on the main thread: answers what was asked on earlier frames, delivers the
    // requests that are due and runs the desktop's events.
    void Pump();

    // A request later than this when its turn comes is dropped, not shown.
    static constexpr std::chrono::hours kTooLate{72};

    // Console
    // False: the ids come without a token whatever the rule; true: the rule decides.
    void SetTokenAllowed(bool allowed) { tokenAllowed_ = allowed; }
    // Posts are answered with `answer` from now on: ok still keeps the request; fail keeps
    // nothing. Null answer: back to checking each post.
    void ScriptAnswers(bool ok, Json answer);
    void ClearScriptedAnswers() { scripted_.reset(); }
    // Opens a notification as the player would.
    void Open(const PushOpened& opened);
    std::vector<Json> TakeDelivered();
    std::vector<Json> Tray() const;

    const std::string& userId() const { return userId_; }
    size_t pendingCount() const { return pending_.size(); }
    const std::string& filePath() const { return path_; }

private:
    struct Pending {
        std::string id;
        std::string text;
        Json data;
    };
    struct Shown {
        std::string id;
        std::string text;
        Json data;
    };
    std::optional<std::string> Token() const;
    bool Working() const { return consentGiven_ || !consentRequired_; }
    void Later(std::function<void()> work);
    void Load();
    bool Store(std::string& error) const;
    void Deliver(UtcTime due, const Pending& request, UtcTime now);
    void Opened(const std::string& id, const std::optional<std::string>& action);

    std::string dataDir_;
    std::string path_;
    NotifierFactory notifiers_;
    std::unique_ptr<PushNotifier> notifier_;
    bool notifierMade_ = false;
    std::string userId_;
    std::string appId_;
    OpenedHandler opened_;
    bool consentRequired_ = true;
    bool consentGiven_ = false;
    bool tokenAllowed_ = true;
    std::optional<std::pair<bool, Json>> scripted_;
    std::vector<IdsHandler> heldIds_;                           // asked before consent
    std::vector<std::pair<int, std::function<void()>>> later_;  // frame asked on, work
    std::multimap<UtcTime, Pending> pending_;
    std::vector<Shown> tray_;
    std::vector<Json> delivered_;
};
