/*
 * Holds the process's current push service and implements the fake that stands in when none is
 * installed. The fake notes calls as short text lines and answers from its public script fields.
 * Its answers arrive inside the asking call, except ids held back for AnswerIds. Consent is
 * recorded but does not block anything.
 */
#include "platform/push/PushFake.h"

namespace {
std::unique_ptr<PushService>& Slot() {
    // Built on first use, so code running during static initialisation can reach it too.
    static std::unique_ptr<PushService> service;
    return service;
}
}  // namespace

PushService& PushService::Current() {
    auto& slot = Slot();
    // Callers can rely on a service being there; installing null just brings a new fake at the
    // next call.
    if (!slot) slot = std::make_unique<PushFake>();
    return *slot;
}

// The previous service is destroyed here, so references taken from Current end with it.
void PushService::Install(std::unique_ptr<PushService> service) { Slot() = std::move(service); }

PushFake& PushFake::Install() {
    auto fake = std::make_unique<PushFake>();
    // Moving the unique_ptr does not move the object, so the reference holds until another service
    // is installed.
    PushFake& ref = *fake;
    PushService::Install(std::move(fake));
    return ref;
}

PushFake* PushFake::Installed() { return dynamic_cast<PushFake*>(&PushService::Current()); }

void PushFake::SetRequiresUserPrivacyConsent(bool required) {
    consentRequired_ = required;
    calls_.push_back(std::string("requireConsent ") + (required ? "true" : "false"));
}

void PushFake::StartInit(const std::string& appId, OpenedHandler opened) {
    appId_ = appId;
    opened_ = std::move(opened);
    calls_.push_back("startInit " + appId);
}

void PushFake::EndInit() { calls_.push_back("endInit"); }

void PushFake::SetLocationShared(bool shared) {
    calls_.push_back(std::string("locationShared ") + (shared ? "true" : "false"));
}

void PushFake::SetInFocusDisplayingNotification() { calls_.push_back("inFocusNotification"); }

void PushFake::UserDidProvideConsent(bool given) {
    consentGiven_ = given;
    calls_.push_back(std::string("consent ") + (given ? "true" : "false"));
}

void PushFake::Answer(const IdsHandler& handler) const {
    handler(userId, registered ? std::optional<std::string>("fake-push-token") : std::nullopt);
}

void PushFake::IdsAvailable(IdsHandler handler) {
    calls_.push_back("idsAvailable");
    if (holdIds) heldIds_.push_back(std::move(handler));
    else Answer(handler);
}

int PushFake::AnswerIds() {
    // A handler may ask for ids again while holdIds is on; that request lands in the emptied list
    // and waits for the next AnswerIds, outside this count.
    auto held = std::move(heldIds_);
    heldIds_.clear();
    for (auto& h : held) Answer(h);
    return static_cast<int>(held.size());
}

void PushFake::PostNotification(const Json& request, AnswerHandler success, AnswerHandler failure) {
    calls_.push_back("postNotification");
    // Refused posts are recorded too and count towards the made-up id: one refused post followed
    // by an accepted one gives fake-notification-2.
    requests_.push_back(request);
    if (failPosts) {
        if (failure) failure(scriptedAnswer.is_null() ? Json{{"errors", {"post refused"}}} : scriptedAnswer);
    } else if (success) {
        success(scriptedAnswer.is_null()
                    ? Json{{"id", "fake-notification-" + std::to_string(requests_.size())}, {"recipients", 1}}
                    : scriptedAnswer);
    }
}

void PushFake::ClearNotifications() { calls_.push_back("clearNotifications"); }

void PushFake::GetTags(TagsHandler handler) {
    calls_.push_back("getTags");
    if (handler) handler(tags);
}

void PushFake::Open(const PushOpened& opened) {
    if (opened_) opened_(opened);
}

std::vector<std::string> PushFake::TakeCalls() {
    auto out = std::move(calls_);
    calls_.clear();
    return out;
}
