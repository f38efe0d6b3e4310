/*
 * Decides when to ask for a rating and remembers the player's answer in the plain store. The first
 * check only writes the starting values; later ones compare the time since launchDay and the two
 * countdowns, which other events lower. Postponing switches to a purely time-based reminder, while
 * refusing or rating ends the prompts.
 */
#include "progress/RateSingleton.h"

#include <chrono>
#include <optional>

#include "menu/Localisation.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"

RateSingleton* RateSingleton::_instance = nullptr;

namespace {
// The round-trip pattern: seven fractional digits and "Z".
std::string RoundTripText(UtcTime t) {
    std::string iso = FormatIsoUtc(t);  // six fractional digits
    // Swaps the final "Z" for "0Z", so seconds of 05.123456Z become 05.1234560Z; the added digit
    // leaves the time unchanged.
    return iso.substr(0, iso.size() - 1) + "0Z";
}

void Hide(Animator* a) {
    if (a) a->SetTrigger("Hide");
}
}  // namespace

VANTARO_COMPONENT(RateSingleton) {
    t.StaticField("_instance", &RateSingleton::_instance);
    t.Field("daysTillShow", &RateSingleton::daysTillShow);
    t.Field("usesTillShow", &RateSingleton::usesTillShow);
    t.Field("remindInDays", &RateSingleton::remindInDays);
    t.Field("significantEventsTillShow", &RateSingleton::significantEventsTillShow);
    t.Field("androidAppId", &RateSingleton::androidAppId);
    t.Field("iOSAppId", &RateSingleton::iOSAppId);
    t.Field("rateUsAnimator", &RateSingleton::rateUsAnimator);
    t.Op("CheckToShowRateWindow", &RateSingleton::CheckToShowRateWindow);
    t.Op("SignificantEventsHappened", &RateSingleton::SignificantEventsHappened);
    t.Op("ShowRateUs", &RateSingleton::ShowRateUs);
    t.Op("ShowLaterRateUs", &RateSingleton::ShowLaterRateUs);
    t.Op("NeverShowRateUs", &RateSingleton::NeverShowRateUs);
    t.Op("RateUs", &RateSingleton::RateUs);
}

void RateSingleton::Awake() {
    if (_instance && _instance != this && !_instance->destroyed()) {
        Destroy(gameObject);
        return;
    }
    _instance = this;
}

void RateSingleton::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void RateSingleton::CheckToShowRateWindow() {
    // Comes first, so a refusal or a rating outweighs the reminder and the countdowns.
    if (PlayerPrefs::GetInt("dontShowRate") == 1) return;
    UtcTime now = Time::UtcNow();
    std::optional<UtcTime> launch;
    if (PlayerPrefs::HasKey("launchDay")) {
        std::string text = PlayerPrefs::GetString("launchDay");
        launch = ParseIsoUtc(text);
        // Unreadable, it counts as absent: counting starts again from now.
        if (!launch) Debug::LogWarning("launchDay \"" + text + "\" is not a round-trip UTC time; read as absent");
    }
    if (!launch) {
        // Seeds the countdowns that ProducerSingleton and SignificantEventsHappened lower, then
        // leaves without a prompt. Values counted down before this point are overwritten.
        PlayerPrefs::SetInt("daysTillShow", daysTillShow);
        PlayerPrefs::SetInt("usesTillShow", usesTillShow);
        PlayerPrefs::SetInt("significantEventsTillShow", significantEventsTillShow);
        PlayerPrefs::SetInt("remindInDays", remindInDays);
        PlayerPrefs::SetString("launchDay", RoundTripText(now));
        PlayerPrefs::Save();
        return;
    }
    // Keeps fractions of a day: 36 hours give 1.5. The comparisons are strict, so exactly the set
    // number of days is not yet enough.
    double days = std::chrono::duration<double, std::ratio<86400>>(now - *launch).count();
    // After a postponement only the time counts; used-up countdowns no longer bring the window
    // back early.
    if (PlayerPrefs::GetInt("remindToShowRate") == 1) {
        if (days > remindInDays) ShowRateUs();
        return;
    }
    // One condition met is enough. All three are needed only to stay silent.
    if (PlayerPrefs::GetInt("usesTillShow") <= 0 || days > daysTillShow ||
        PlayerPrefs::GetInt("significantEventsTillShow") <= 0)
        ShowRateUs();
}

void RateSingleton::SignificantEventsHappened(int eventsAmount) {
    PlayerPrefs::SetInt("significantEventsTillShow", PlayerPrefs::GetInt("significantEventsTillShow") - eventsAmount);
    PlayerPrefs::Save();
}

// Stores nothing, so a window left unanswered can appear again at the next check.
void RateSingleton::ShowRateUs() {
    if (rateUsAnimator) rateUsAnimator->SetTrigger("Show");
}

void RateSingleton::ShowLaterRateUs() {
    PlayerPrefs::SetInt("remindToShowRate", 1);
    // Moves the start of the count to now, so remindInDays runs from the postponement and not from
    // the first launch.
    PlayerPrefs::SetString("launchDay", RoundTripText(Time::UtcNow()));
    PlayerPrefs::Save();
    Hide(rateUsAnimator);
}

void RateSingleton::NeverShowRateUs() {
    PlayerPrefs::SetInt("dontShowRate", 1);
    PlayerPrefs::Save();
    Hide(rateUsAnimator);
}

void RateSingleton::RateUs() {
    // Saved before the store page opens, so the answer is kept even if the player does not come
    // back to the app.
    PlayerPrefs::SetInt("dontShowRate", 1);
    PlayerPrefs::Save();
    Hide(rateUsAnimator);
    // The stored language is outside input: only an edition's own page is ever opened.
    Application::OpenURL(Localisation::StorePage(Localisation::EditionOrBuildCode(PlayerPrefs::GetString("language"))));
}
