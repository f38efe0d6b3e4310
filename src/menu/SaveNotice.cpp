/*
 * Turns the state of the preference store into one line of text on a panel. Each frame Update
 * counts down the recovery notice, asks Wanted for the most pressing dictionary key and calls Show
 * only when that key or the language differs from what is up. An empty key takes the panel down.
 */
#include "menu/SaveNotice.h"

#include "menu/Localisation.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/engine/UI.h"
#include "platform/prefs/Prefs.h"

VANTARO_COMPONENT(SaveNotice) {
    t.Field("panel", &SaveNotice::panel);
    t.Field("label", &SaveNotice::label);
    t.Field("recoveredSeconds", &SaveNotice::recoveredSeconds);
}

namespace {
void ReplaceAll(std::string& text, const std::string& mark, const std::string& with) {
    // Resumes past the inserted text, so a replacement that holds the mark itself cannot loop for
    // ever.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
}
}  // namespace

void SaveNotice::Start() {
    const PrefsReport& report = Prefs::Report();
    recoveredLeft_ = report.damagedAside.empty() ? 0 : recoveredSeconds;
    // Hidden by hand: with no key and no language, Update sees no change from the empty shown
    // values and returns.
    if (panel) panel->SetActive(false);
    Update();
}

std::string SaveNotice::Wanted() const {
    const PrefsReport& report = Prefs::Report();
    // What lasts the whole session comes first: it says more than a passing write fault.
    if (report.keysLocked) return "progressLocked";
    if (report.inMemory) return "progressNotKept";
    switch (Prefs::WriteFault().kind) {
        case PrefWriteFault::Kind::DiskFull: return "saveDiskFull";
        case PrefWriteFault::Kind::ReadOnly: return "saveReadOnly";
        case PrefWriteFault::Kind::Other: return "saveFailed";
        case PrefWriteFault::Kind::None: break;
    }
    if (recoveredLeft_ > 0) return report.lostSome ? "progressRepairedWithLoss" : "progressRepaired";
    return {};
}

void SaveNotice::Update() {
    // Runs on behind a more pressing message, so a fault lasting 12 seconds uses up the default
    // notice.
    if (recoveredLeft_ > 0) recoveredLeft_ -= Time::clock().unscaledDeltaTime();
    std::string key = Wanted();
    const std::string lang = Localisation::_instance ? Localisation::_instance->curLang : std::string();
    if (key == shownKey_ && lang == shownLang_) return;
    shownLang_ = lang;
    Show(key);
}

void SaveNotice::Show(const std::string& key) {
    shownKey_ = key;
    if (panel) panel->SetActive(!key.empty());
    if (key.empty() || !label) return;
    std::string text = Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key) : std::string();
    const PrefsReport& report = Prefs::Report();
    ReplaceAll(text, "{0}", std::to_string(report.recovered));
    ReplaceAll(text, "{1}", report.lockedKeyId);
    label->text = text;
}
