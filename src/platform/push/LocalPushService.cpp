/*
 * Keeps reminder requests in a JSON file and hands them over when they fall due. PostNotification
 * checks a request, puts it in pending_ and writes the file; Pump later takes the due ones out and
 * Deliver shows or logs them and adds them to tray_ and delivered_. Opening a shown one leads
 * through Opened to the handler given to StartInit. Answers to the caller go through Later, so
 * Pump has to be called each frame for them to arrive. Consent gates ids, posts and delivery alike
 * through Working.
 */
#include "platform/push/LocalPushService.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/Files.h"
#include "platform/engine/World.h"
#include "platform/push/SendAfter.h"

namespace {
constexpr const char* kFileName = "push-scheduler.json";

// Without a World the frame counts as 0, so work queued then waits until Pump sees a higher frame
// number.
int FrameNow() { return World::HasCurrent() ? World::Current().clock.frameCount() : 0; }

// A random (version 4) UUID from the system's entropy: never the game's own draws.
std::string NewUuid() {
    uint64_t hi = 0, lo = 0;
    try {
        std::random_device device;
        hi = (uint64_t(device()) << 32) ^ device();
        lo = (uint64_t(device()) << 32) ^ device();
    } catch (const std::exception&) {
        // random_device may throw where the system offers no entropy source; two clocks then seed
        // a generator, so an id is still produced.
        std::mt19937_64 mix(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
        hi = mix();
        lo = mix();
    }
    // Sets the version digit, the first of the third group: low bits ABCD become 4BCD.
    hi = (hi & ~uint64_t(0xF000)) | 0x4000;
    // Sets the variant in the top two bits, so the fourth group starts with 8, 9, a or b: a
    // leading f keeps its low two bits and becomes b.
    lo = (lo & ~(uint64_t(0xC) << 60)) | (uint64_t(0x8) << 60);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-%04x-%04x-%012llx", unsigned(hi >> 32),
                  unsigned((hi >> 16) & 0xFFFF), unsigned(hi & 0xFFFF), unsigned(lo >> 48),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buffer;
}

bool IsUuid(const std::string& s) {
    // 32 hex digits in groups of 8, 4, 4, 4 and 12 plus four dashes make 36 characters. Either
    // letter case passes, and the version and variant digits are not checked.
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}
}  // namespace

LocalPushService::LocalPushService(std::string dataDir, NotifierFactory notifiers)
    : dataDir_(std::move(dataDir)), notifiers_(std::move(notifiers)) {
    // An empty dataDir leaves path_ empty, which Load and Store take as the sign to stay in
    // memory.
    if (!dataDir_.empty()) path_ = (std::filesystem::path(dataDir_) / kFileName).string();
    Load();
    // A new id is written at once so that the next start finds the same one. If that fails, the id
    // still serves this session.
    if (userId_.empty()) {
        userId_ = NewUuid();
        std::string error;
        if (!Store(error)) Debug::LogError("push: cannot keep the user id: " + error);
    }
}

LocalPushService::NotifierFactory LocalPushService::DesktopNotifiers() {
    return [] {
        std::string why;
        auto notifier = CreateDesktopNotifier(why);
        if (!notifier) Debug::Log("push: reminders go to the log (" + why + ")");
        return notifier;
    };
}

// When no service is installed, Current makes a PushFake, so this gives null then too.
LocalPushService* LocalPushService::Installed() { return dynamic_cast<LocalPushService*>(&PushService::Current()); }

void LocalPushService::PumpCurrent() {
    if (auto* local = Installed()) local->Pump();
}

void LocalPushService::Load() {
    if (path_.empty() || !std::filesystem::exists(path_)) return;
    std::string text, error;
    if (!Files::Read(path_, text, error)) {
        Debug::LogError("push: cannot read " + path_ + ": " + error);
        return;
    }
    // Parsing without exceptions yields a discarded value for bad text, which fails the is_object
    // test. That test must come first, since value() throws on anything but an object.
    Json stored = Json::parse(text, nullptr, false);
    if (!stored.is_object() || !stored.value("userId", Json()).is_string() ||
        !stored.value("pending", Json()).is_array()) {
        Debug::LogError("push: " + path_ + " is not a scheduler file; starting afresh");
        return;
    }
    userId_ = stored["userId"].get<std::string>();
    for (const auto& p : stored["pending"]) {
        // An entry that is not an object gets no due time, and the check below then stops before
        // it calls value() on it.
        auto due = p.is_object() && p.value("due", Json()).is_string() ? ParseIsoUtc(p["due"].get<std::string>())
                                                                       : std::nullopt;
        if (!due || !p.value("id", Json()).is_string() || !p.value("text", Json()).is_string()) {
            Debug::LogError("push: a kept request cannot be read: " + p.dump());
            // One bad entry does not cost the others. It is not taken into pending_, so the next
            // Store writes the file without it.
            continue;
        }
        pending_.emplace(*due,
                         Pending{p["id"].get<std::string>(), p["text"].get<std::string>(), p.value("data", Json())});
    }
}

bool LocalPushService::Store(std::string& error) const {
    // Memory-only operation counts as success, so callers need no case of their own for it.
    if (path_.empty()) return true;
    Json pending = Json::array();
    for (const auto& [due, p] : pending_)
        pending.push_back({{"id", p.id}, {"text", p.text}, {"data", p.data}, {"due", FormatIsoUtc(due)}});
    Json stored = {{"userId", userId_}, {"pending", std::move(pending)}};
    return Files::WriteAtomically(path_, stored.dump(1), error);
}

void LocalPushService::SetRequiresUserPrivacyConsent(bool required) { consentRequired_ = required; }

void LocalPushService::StartInit(const std::string& appId, OpenedHandler opened) {
    appId_ = appId;
    opened_ = std::move(opened);
}

void LocalPushService::UserDidProvideConsent(bool given) {
    consentGiven_ = given;
    // Where consent is not required, Working is true even for a refusal, and the held requests are
    // answered.
    if (!Working()) return;
    // The list is emptied before the handlers go back through IdsAvailable, which may itself
    // append to heldIds_.
    auto held = std::move(heldIds_);
    heldIds_.clear();
    for (auto& handler : held) IdsAvailable(std::move(handler));
}

std::optional<std::string> LocalPushService::Token() const {
    // A registration needs the edition's push application and the player's consent.
    if (!tokenAllowed_ || !Working() || !IsUuid(appId_)) return std::nullopt;
    // Derived from the user id, so the token stays the same for as long as the stored id does.
    return "local-" + userId_;
}

void LocalPushService::Later(std::function<void()> work) { later_.emplace_back(FrameNow(), std::move(work)); }

void LocalPushService::IdsAvailable(IdsHandler handler) {
    if (!handler) return;
    if (!Working()) {
        heldIds_.push_back(std::move(handler));
        return;
    }
    // The id and token are read when the work runs, so a change to consent or the token rule made
    // in between shows in the answer.
    Later([this, handler = std::move(handler)] { handler(userId_, Token()); });
}

void LocalPushService::ScriptAnswers(bool ok, Json answer) { scripted_.emplace(ok, std::move(answer)); }

void LocalPushService::PostNotification(const Json& request, AnswerHandler success, AnswerHandler failure) {
    // The outer lambda borrows failure for the length of this call; the queued one holds its own
    // copy, as it runs after the call has returned.
    auto fail = [this, &failure](Json answer) {
        Later([failure, answer = std::move(answer)] {
            if (failure) failure(answer);
        });
    };
    // A scripted failure comes before the checks and applies even without consent. A scripted
    // success only replaces the answer at the end: the request must still pass the checks and be
    // stored.
    if (scripted_ && !scripted_->first) {
        fail(scripted_->second.is_null() ? Json{{"errors", {"refused"}}} : scripted_->second);
        return;
    }
    Json errors = Json::array();
    if (!Working()) errors.push_back("consent not given");
    else if (!Token()) errors.push_back("device is not registered");
    // The checks collect their errors so one answer names them together, but this one ends early
    // because value() below would throw on a non-object.
    if (!request.is_object()) {
        errors.push_back("the request is not an object");
        fail({{"errors", errors}});
        return;
    }
    auto ids = request.value("include_player_ids", Json());
    if (!ids.is_array() || ids.size() != 1 || ids[0] != userId_)
        errors.push_back("include_player_ids must name this device alone");
    auto contents = request.value("contents", Json());
    if (!contents.is_object() || !contents.value("en", Json()).is_string())
        errors.push_back("contents must hold an \"en\" text");
    auto sendAfter = request.value("send_after", Json());
    // A time already past is accepted here; the next Pump that may deliver shows it or drops it as
    // too late.
    std::optional<UtcTime> due = sendAfter.is_string() ? SendAfter::Parse(sendAfter.get<std::string>()) : std::nullopt;
    if (!due) errors.push_back("send_after is not a date and time such as \"Thursday, 24 December 2026 12:00:00\"");
    if (!errors.empty()) {
        fail({{"errors", errors}});
        return;
    }

    Pending p{NewUuid(), contents["en"].get<std::string>(), request.value("data", Json())};
    // Store writes the whole of pending_, so the request goes in first and is taken out again if
    // the write fails. A refused request therefore never comes due.
    auto kept = pending_.emplace(*due, p);
    std::string error;
    if (!Store(error)) {
        pending_.erase(kept);
        Debug::LogError("push: cannot keep a request: " + error);
        fail({{"errors", {"cannot keep the request: " + error}}});
        return;
    }
    Json answer = scripted_ && !scripted_->second.is_null() ? scripted_->second : Json{{"id", p.id}, {"recipients", 1}};
    Later([success, answer = std::move(answer)] {
        if (success) success(answer);
    });
}

void LocalPushService::ClearNotifications() {
    // onClosed erases from tray_, so a notifier must not call it from inside Close while this loop
    // walks the list. Requests not yet due are untouched.
    if (notifier_)
        for (const auto& shown : tray_) notifier_->Close(shown.id);
    tray_.clear();
}

void LocalPushService::GetTags(TagsHandler handler) {
    // No tags are kept here, so the answer is an empty set.
    if (handler) Later([handler = std::move(handler)] { handler({}); });
}

void LocalPushService::Pump() {
    // Only what was asked on an earlier frame: an answer never arrives inside its call.
    int frame = FrameNow();
    // Ready work is moved out before any of it runs, because a handler may ask again and append to
    // later_. What it adds carries the current frame and waits for a later one.
    std::vector<std::function<void()>> ready;
    for (auto it = later_.begin(); it != later_.end();) {
        if (it->first < frame) {
            ready.push_back(std::move(it->second));
            it = later_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& work : ready) work();

    if (Working() && !pending_.empty()) {
        UtcTime now = Time::UtcNow();
        bool changed = false;
        // The multimap is sorted by due time, so the loop can stop at the first request still in
        // the future.
        while (!pending_.empty() && pending_.begin()->first <= now) {
            auto node = pending_.extract(pending_.begin());
            Deliver(node.key(), node.mapped(), now);
            changed = true;
        }
        std::string error;
        // One write covers the whole batch, including requests dropped as too late.
        if (changed && !Store(error))
            Debug::LogError("push: cannot forget the delivered requests (they may come again): " + error);
    }
    if (notifier_) notifier_->Pump();
}

void LocalPushService::Deliver(UtcTime due, const Pending& request, UtcTime now) {
    // Exactly 72 hours late is still shown: a reminder due on the 24th at 12:00 is dropped only
    // after 12:00 on the 27th.
    if (now - due > kTooLate) {
        Debug::LogWarning("push: a reminder due " + SendAfter::Format(due) + " is more than 3 days late; dropped");
        return;
    }
    if (!notifierMade_) {
        // The flag is separate from notifier_ so that a factory that returned null is not asked
        // again at each delivery.
        notifierMade_ = true;
        if (notifiers_) notifier_ = notifiers_();
        if (notifier_) {
            notifier_->onOpened = [this](const std::string& id, const std::optional<std::string>& action) {
                Opened(id, action);
            };
            notifier_->onClosed = [this](const std::string& id) {
                std::erase_if(tray_, [&](const Shown& s) { return s.id == id; });
            };
        }
    }
    bool desktop = notifier_ && notifier_->Show(request.id, request.text);
    if (!desktop) Debug::Log("push: reminder: " + request.text);
    // A reminder that went only to the log joins the tray as well, so tray_ does not depend on the
    // desktop.
    tray_.push_back({request.id, request.text, request.data});
    delivered_.push_back({{"id", request.id},
                          {"text", request.text},
                          {"due", FormatIsoUtc(due)},
                          {"shown", desktop ? "desktop" : "log"}});
}

void LocalPushService::Opened(const std::string& id, const std::optional<std::string>& action) {
    auto it = std::find_if(tray_.begin(), tray_.end(), [&](const Shown& s) { return s.id == id; });
    if (it == tray_.end()) {
        // A notification no longer in the tray still opens the game, with an empty text and null
        // data.
        Open(PushOpened{"", Json(), action});
        return;
    }
    PushOpened opened{it->text, it->data, action};
    // Text and data are copied and the entry erased before the handler runs, since it may call
    // ClearNotifications and change tray_.
    tray_.erase(it);
    Open(opened);
}

void LocalPushService::Open(const PushOpened& opened) {
    if (opened_) opened_(opened);
}

std::vector<Json> LocalPushService::TakeDelivered() {
    // Taking empties the list, so a second call returns only what was delivered since.
    auto out = std::move(delivered_);
    delivered_.clear();
    return out;
}

std::vector<Json> LocalPushService::Tray() const {
    std::vector<Json> out;
    for (const auto& s : tray_) out.push_back({{"id", s.id}, {"text", s.text}});
    return out;
}
