#pragma once
// A strip over the top of the screen that tells the player, once, that progress cannot be
// saved right now and why, or what start-up had to do with a damaged or locked store. It takes
// no taps, so the game plays on under it, and it goes when the cause does.
#include <string>

#include "platform/engine/Object.h"

class Text;

class SaveNotice : public Component {
public:
    // Scene-bound
    GameObject* panel = nullptr;  // shown while there is something to say
    Text* label = nullptr;
    float recoveredSeconds = 12;  // how long what start-up recovered stays up

    void Start() override;
    void Update() override;

private:
    // The dictionary key of what must be said now; empty when nothing.
    std::string Wanted() const;
    void Show(const std::string& key);

    std::string shownKey_;
    std::string shownLang_;
    float recoveredLeft_ = 0;
};
