#pragma once
// The tutorial's rules, one page at a time: the nine rules texts of the dictionary with back
// and next, opening on the first page each time the tutorial shows.
#include <string>

#include "platform/engine/Object.h"

class Text;

class TutorialPages : public Component {
public:
    // Scene-bound
    Text* pageText = nullptr;     // the rules text of the page shown
    Text* counterText = nullptr;  // "2 / 9"
    GameObject* backButton = nullptr;
    GameObject* nextButton = nullptr;
    int pageCount = 9;  // rulesText1 to rulesText<pageCount>

    void OnEnable() override;   // opens on the first page and follows the language
    void OnDisable() override;  // stops following it
    void OnDestroy() override;

    void NextPage();
    void PreviousPage();
    // Shows page `page` (0 is the first), clamped to the pages there are.
    void ShowPage(int page);
    int CurrentPage() const { return page_; }

private:
    int page_ = 0;
    int langChangeToken_ = 0;
};
