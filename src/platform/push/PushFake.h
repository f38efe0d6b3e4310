#pragma once
// A scripted push service for tests and the console: records every call and every posted
// request, answers the ids at once (or holds them until told), and posts succeed unless told
// to fail.
#include <string>
#include <vector>

#include "platform/push/PushService.h"

class PushFake : public PushService {
public:
    // Makes a new fake the current service and returns it.
    static PushFake& Install();
    // The current service when it is a fake, else null.
    static PushFake* Installed();

    void SetRequiresUserPrivacyConsent(bool required) override;
    void StartInit(const std::string& appId, OpenedHandler opened) override;
    void EndInit() override;
    void SetLocationShared(bool shared) override;
    void SetInFocusDisplayingNotification() override;
    void UserDidProvideConsent(bool given) override;
    void IdsAvailable(IdsHandler handler) override;
    void PostNotification(const Json& request, AnswerHandler success, AnswerHandler failure) override;
    void ClearNotifications() override;
    void GetTags(TagsHandler handler) override;

    // Script
    std::string userId = "fake-push-user";
    bool registered = true;  // false: the ids come without a push token
    bool holdIds = false;    // true: id requests wait for AnswerIds
    bool failPosts = false;
    Json scriptedAnswer;  // what posts are answered with when not null
    std::map<std::string, std::string> tags;
    // Answers the held id requests, oldest first; returns how many.
    int AnswerIds();
    // Opens a notification as the player would.
    void Open(const PushOpened& opened);

    // What the game did
    const std::vector<Json>& requests() const { return requests_; }
    std::vector<std::string> TakeCalls();
    const std::string& appId() const { return appId_; }
    bool consentRequired() const { return consentRequired_; }
    bool consentGiven() const { return consentGiven_; }

private:
    void Answer(const IdsHandler& handler) const;
    std::vector<Json> requests_;
    std::vector<std::string> calls_;
    std::vector<IdsHandler> heldIds_;
    OpenedHandler opened_;
    std::string appId_;
    bool consentRequired_ = false;
    bool consentGiven_ = false;
};
