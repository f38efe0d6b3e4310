#pragma once
// The edition's language: which of the seventeen editions this game plays, its dictionary of
// interface texts and its fonts.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/engine/Json.h"
#include "platform/engine/Object.h"

class MenuUI;
class Text;

using LanguageChanged = std::function<void()>;

// A static event without arguments: listeners run once per raise, in order of subscription.
class LanguageChangedEvent {
public:
    // The token removes the listener again.
    int Add(LanguageChanged listener);
    void Remove(int token);
    void Raise();
    size_t size() const { return listeners_.size(); }

private:
    std::vector<std::pair<int, LanguageChanged>> listeners_;
    int nextToken_ = 1;
};

// The dictionary's text keys, in the record's order; "answerThink" and "quotes" are the two
// lists and sit between them where the dictionary has them.
// The key tables are laid out by hand.
// clang-format off
#define VANTARO_DICTIONARY_TEXTS_1(X)                                                                   \
    X(newGame) X(recordsTable) X(soundOn) X(soundOff) X(money)
#define VANTARO_DICTIONARY_TEXTS_2(X)                                                                   \
    X(takeMoneyQuestion) X(badWin) X(goodWin) X(menuRecord) X(takeMoneyLabel) X(continueLabel)          \
    X(shareFbLabel) X(shareTwLabel) X(menuLabel) X(closeLabel) X(appId) X(admobAppId) X(bannerId)       \
    X(interstitialId) X(leaderboardId) X(appURL) X(rateText) X(rate) X(dontAskRate) X(askLater)         \
    X(language) X(quit) X(comment) X(send) X(badQuest) X(endGame) X(badLocale) X(whatsWrong)           \
    X(shouldBe) X(vantaro) X(bank) X(insuranceOff) X(insuranceOn) X(insuranceQuest) X(yesLabel)        \
    X(noLabel) X(weeklyTop) X(timeModeUnlimited) X(timeModeLimited) X(dailyTitle) X(doubleReward)      \
    X(takeReward) X(day1) X(day2) X(day3) X(day4) X(day5) X(day6) X(day7) X(dailyPush)
#define VANTARO_DICTIONARY_TEXTS_3(X)                                                                   \
    X(skinsTitle) X(buy) X(purpleSkinName) X(blueSkinName) X(blackSkinName) X(pinkSkinName)             \
    X(goldSkinName) X(greenSkinName) X(choose) X(multiplayerLabel) X(cancelLabel) X(signInLabel)       \
    X(searchingOpponentsLabel) X(pleaseSignLabel) X(noAttemptsLeft) X(dailyChallengePush)              \
    X(dailyRules) X(dailyChallenge) X(rightAnswered) X(howToPlayTitle) X(rulesText1) X(rulesText2)     \
    X(rulesText3) X(rulesText4) X(rulesText5) X(rulesText6) X(rulesText7) X(suggestTitle)              \
    X(questionWord) X(rightAnswerWord) X(wrongAnswerWord) X(animationWord) X(snowAnimation)            \
    X(confettiAnimation) X(noneAnimation) X(ChooseGameModeTitle) X(questionsWord) X(classicTitle)      \
    X(originalTitle) X(timeBasedTitle) X(rulesText8) X(rulesText9) X(progressAnimationOff)             \
    X(progressAnimationOn) X(statsTitle) X(totalAnswered) X(answeredRight) X(answeredWrong)            \
    X(rightPercent) X(gamesPlayed) X(gamesWon) X(totalMoneyWon) X(dailyPassed) X(level) X(levelUp)
// Keys added since: new ones go at the end.
#define VANTARO_DICTIONARY_TEXTS_4(X)                                                                   \
    X(achievementsTitle) X(settingsTitle) X(ladderLabel) X(takeLabel) X(watchVideoLabel) X(okLabel)    \
    X(showSkinName) X(youHaveLabel) X(labelSeparator) X(timeUp)                                        \
    X(saveDiskFull) X(saveReadOnly) X(saveFailed) X(progressNotKept) X(progressRepaired)               \
    X(progressRepairedWithLoss) X(progressLocked)                                                      \
    X(connectionErrorLabel) X(retryLabel) X(lastPlayerLabel) X(loadingLabel)
// clang-format on

#define VANTARO_DICTIONARY_TEXTS(X) \
    VANTARO_DICTIONARY_TEXTS_1(X)   \
    VANTARO_DICTIONARY_TEXTS_2(X) VANTARO_DICTIONARY_TEXTS_3(X) VANTARO_DICTIONARY_TEXTS_4(X)

// One edition's dictionary, filled by member name: a member the document lacks stays empty,
// one the record lacks is ignored.
struct LocaliseJSON {
#define VANTARO_TEXT_FIELD(name) std::string name;
    VANTARO_DICTIONARY_TEXTS_1(VANTARO_TEXT_FIELD)
    std::vector<std::string> answerThink;
    VANTARO_DICTIONARY_TEXTS_2(VANTARO_TEXT_FIELD)
    std::vector<std::string> quotes;
    VANTARO_DICTIONARY_TEXTS_3(VANTARO_TEXT_FIELD)
    VANTARO_DICTIONARY_TEXTS_4(VANTARO_TEXT_FIELD)
#undef VANTARO_TEXT_FIELD

    // Every key of the record in declaration order (the two lists included).
    static const std::vector<std::string>& Keys();
    // The text field of a key; null for a list key or a key the record does not have.
    const std::string* Find(std::string_view key) const;
};

void from_json(const Json& j, LocaliseJSON& out);
void to_json(Json& j, const LocaliseJSON& in);

class Localisation : public Component {
public:
    static Localisation* _instance;
    // Raised after each language load.
    static LanguageChangedEvent LangChange;

    LocaliseJSON locale;
    std::string curLang;         // edition code, two upper-case letters
    MenuUI* uiScript = nullptr;  // scene-bound
    std::shared_ptr<Font> montserratSemiBold;
    std::shared_ptr<Font> montserratMedium;
    std::shared_ptr<Font> lato;

    void Awake() override;      // the first copy stays and loads the fonts
    void Start() override;      // loads the stored language's dictionary
    void OnDestroy() override;  // forgets itself as the one the game reads

    // Reads the stored "language" and loads its dictionary.
    void CheckLocale();
    // Loads the dictionary of a code and stores the code as "language".
    void SetAndLoadLang(const std::string& lang);
    // Loads the dictionary of a code and raises LangChange; a missing or unreadable
    // dictionary keeps the one loaded before and raises nothing.
    void LoadLang(const std::string& lang);

    // The dictionary text of a key; "" until the dictionary is loaded, for the two list keys
    // and for a key the dictionary does not have.
    std::string GetLocalisedValue(const std::string& key) const;
    // "Level: 3" in the edition's punctuation: the key's text, the dictionary's label separator
    // (": ", "\u00a0: " in French) and the value; ": " when the dictionary has none.
    std::string LabelText(const std::string& key, const std::string& value) const;
    // A random line of the friend's answers ("answerThink"); "" when the list is missing.
    std::string GetCallText() const;
    // A random quote for the end window; "" when there is none.
    std::string GetQuote() const;
    // The edition index of curLang, the room variant of a match; 0 for anything else.
    int GetMultiplayerVariationNo() const;

    // Bold Lato for "RU" and "GR", normal Montserrat SemiBold for every other code.
    void ApplyEditionFont(Text& text) const;

    // ---- the edition table -------------------------------------------------------------
    static constexpr int kEditionCount = 17;
    static const std::array<const char*, kEditionCount>& EditionCodes();
    // 0..16 in the table's order; -1 for anything else (compared exactly: "ru" is none).
    static int EditionIndex(std::string_view code);
    static bool IsEditionCode(std::string_view code) { return EditionIndex(code) >= 0; }
    // The refusal of a code that is none: "unknown edition "XX" (one of EN BR …)".
    static std::string UnknownEditionMessage(std::string_view code);
    // "com.tellami.vantaro." + the code in lower case.
    static std::string ApplicationPackage(std::string_view code);
    // "market://details?id=" + the edition's package.
    static std::string StorePage(std::string_view code);
    // The build's resource "lang" in upper case with its line breaks removed; "" when missing.
    static std::string BuildLangResource();
    // The build's edition from the resource "lang";
    // "EN" with a warning when the resource is missing or holds no edition code.
    static std::string BuildEditionCode();
    // The code itself when it is an edition code, else the build's edition with a warning,
    // so stored input never reaches a resource or package path.
    static std::string EditionOrBuildCode(const std::string& code);

private:
    static bool LangRule(const std::string& code) { return code == "RU" || code == "GR"; }
};
