/*
 * Shows one localised rules page with its counter and turning buttons. Each turn goes through
 * ShowPage(), which limits the page number and redraws everything; a language change redraws the
 * current page the same way.
 */
#include "quiz/TutorialPages.h"

#include <algorithm>

#include "menu/Localisation.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"

VANTARO_COMPONENT(TutorialPages) {
    t.Field("pageText", &TutorialPages::pageText);
    t.Field("counterText", &TutorialPages::counterText);
    t.Field("backButton", &TutorialPages::backButton);
    t.Field("nextButton", &TutorialPages::nextButton);
    t.Field("pageCount", &TutorialPages::pageCount);
    t.Op("NextPage", &TutorialPages::NextPage);
    t.Op("PreviousPage", &TutorialPages::PreviousPage);
    t.Op("ShowPage", &TutorialPages::ShowPage);
    t.Op("CurrentPage", &TutorialPages::CurrentPage);
}

void TutorialPages::OnEnable() {
    // The token guards against a second subscription if enabled twice.
    if (!langChangeToken_) langChangeToken_ = Localisation::LangChange.Add([this] { ShowPage(page_); });
    ShowPage(0);
}

void TutorialPages::OnDisable() {
    if (!langChangeToken_) return;
    Localisation::LangChange.Remove(langChangeToken_);
    langChangeToken_ = 0;
}

void TutorialPages::OnDestroy() { OnDisable(); }

void TutorialPages::NextPage() { ShowPage(page_ + 1); }

void TutorialPages::PreviousPage() { ShowPage(page_ - 1); }

void TutorialPages::ShowPage(int page) {
    // At least one page keeps the clamp's upper bound from falling below 0. A pageCount of 0 shows
    // "1 / 1" with both buttons hidden.
    const int count = std::max(1, pageCount);
    page_ = std::clamp(page, 0, count - 1);
    if (Localisation* lang = Localisation::_instance) {
        if (pageText) {
            // Pages count from 0, dictionary keys from 1: page 0 reads rulesText1.
            pageText->text = lang->GetLocalisedValue("rulesText" + std::to_string(page_ + 1));
            lang->ApplyEditionFont(*pageText);
        }
    }
    if (counterText) counterText->text = std::to_string(page_ + 1) + " / " + std::to_string(count);
    // Turning past either end is not offered.
    if (backButton) backButton->SetActive(page_ > 0);
    if (nextButton) nextButton->SetActive(page_ < count - 1);
}
