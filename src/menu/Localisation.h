#pragma once
// The edition's language: which of the seventeen editions this game plays.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Object.h"

using LanguageChanged = std::function<void()>;

// A static event without arguments: listeners run once per raise, in order of subscription.
class LanguageChangedEvent {
public:
    // The token removes the listener again.
    int Add(LanguageChanged listener);
    void Remove(int token);
    void Raise();

private:
    std::vector<std::pair<int, LanguageChanged>> listeners_;
    int nextToken_ = 1;
};

class Localisation : public Component {
public:
    static Localisation* _instance;
    // Raised after each language load.
    static LanguageChangedEvent LangChange;

    std::string curLang;  // edition code, two upper-case letters

    void Awake() override;
    void OnDestroy() override;

    // Reads the stored "language" into curLang.
    void CheckLocale();

    // The dictionary text of a key; "" until the dictionary is loaded.
    std::string GetLocalisedValue(const std::string& key) const;
    // A random line of the friend's answers ("answerThink"); "" when the list is missing.
    std::string GetCallText() const;
    // A random quote for the end window; "" when there is none.
    std::string GetQuote() const;
};
