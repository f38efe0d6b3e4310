/*
 * Dresses the scene in one named skin and runs the window where skins are bought and chosen. Start
 * and the window's buttons lead to SetSkin, which stores the name, refills the window if asked,
 * and hands the set picked by SetFor to ApplySet. SetSkinMenu and BuySkin walk the rows built by
 * ShopSkins and work on shared stored state: the applied name, one owned flag per sold skin, and
 * the money total that GameLogic adds won prizes to. Opening the window fills it first; closing it
 * resets its buttons after a delay.
 */
#include "progress/SkinsControl.h"

#include "menu/Localisation.h"
#include "menu/MenuUI.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameUI.h"
#include "quiz/MoneyFormatter.h"

namespace {
// Role positions inside a set, in declaration order.
enum Picture {
    // These numbers index SkinSet::pictures, which SetFor fills in the order of
    // VANTARO_SKIN_PICTURES. A role added or moved there must be added or moved here too, with the
    // array size of 13 kept in step: AnswerButtonImage is 4 because four roles stand before it in
    // the macro.
    BgImage,
    AlertBackImage,
    AlertButtonImage,
    WhiteButton,
    AnswerButtonImage,
    AnswerButtonGreenImage,
    AnswerButtonGreyImage,
    AnswerButtonRedImage,
    AnswerButtonYellowImage,
    MenuButtonImage,
    MenuRoundButtonImage,
    MenuRoundButtonPressedImage,
    MenuRoundButtonDisabledImage
};
enum Colour {
    // The same pact with VANTARO_SKIN_COLORS and the nine entries of SkinSet::colors; a mismatch
    // in order would still compile and paint with the wrong colour.
    TextColor,
    WhiteButtonTextColor,
    AudienceVoteFrontColor,
    AudienceVoteBackColor,
    ElipseColor,
    TableDividerColor,
    TimerColor,
    TimerBackColor,
    RateStarsColor
};

void SetShown(GameObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

void SetPicture(Image* image, const std::shared_ptr<Sprite>& sprite) {
    if (image) image->sprite = sprite;
}

void SetColour(Image* image, Color c) {
    if (image) image->color = c;
}

// The button's picture, and its pressed and disabled ones; no highlighted picture is kept.
void SetButton(Button* button, const std::shared_ptr<Sprite>& normal, const std::shared_ptr<Sprite>& pressed,
               const std::shared_ptr<Sprite>& disabled) {
    if (!button) return;
    SetPicture(button->graphic(), normal);
    button->pressedSprite = pressed;
    button->disabledSprite = disabled;
}

std::string MoneyLine(int64_t money) {
    if (!Localisation::_instance) return std::to_string(money);
    return Localisation::_instance->LabelText("youHaveLabel", std::to_string(money));
}
}  // namespace

VANTARO_COMPONENT(SkinsControl) {
// Stringizing and pasting build the registered name and the member from the same two words: gold
// and TimerColor give "goldTimerColor" and goldTimerColor. Renaming a role therefore renames the
// field as the scene knows it.
#define VANTARO_SKIN_FIELD(skin, role) t.Field(#skin #role, &SkinsControl::skin##role);
#define VANTARO_SKIN_SET_FIELDS(skin) \
    VANTARO_SKIN_PICTURES(VANTARO_SKIN_FIELD, skin) VANTARO_SKIN_COLORS(VANTARO_SKIN_FIELD, skin)
    VANTARO_SKIN_SETS(VANTARO_SKIN_SET_FIELDS)
#undef VANTARO_SKIN_SET_FIELDS
    t.Field("moneyText", &SkinsControl::moneyText);
    t.Field("bgImages", &SkinsControl::bgImages);
    t.Field("alertBackImages", &SkinsControl::alertBackImages);
    t.Field("alertButtons", &SkinsControl::alertButtons);
    t.Field("menuButtons", &SkinsControl::menuButtons);
    t.Field("answerButtons", &SkinsControl::answerButtons);
    t.Field("answerGreenButtons", &SkinsControl::answerGreenButtons);
    t.Field("audienceVoteBacks", &SkinsControl::audienceVoteBacks);
    t.Field("audienceVoteFronts", &SkinsControl::audienceVoteFronts);
    t.Field("elipses", &SkinsControl::elipses);
    t.Field("menuRoundButtons", &SkinsControl::menuRoundButtons);
    t.Field("secondChanceBackImage", &SkinsControl::secondChanceBackImage);
    t.Field("tableDividerImage", &SkinsControl::tableDividerImage);
    t.Field("handleScrollImage", &SkinsControl::handleScrollImage);
    t.Field("timerImage", &SkinsControl::timerImage);
    t.Field("timerBackImage", &SkinsControl::timerBackImage);
    t.Field("orangeTexts", &SkinsControl::orangeTexts);
    t.Field("whiteButtons", &SkinsControl::whiteButtons);
    t.Field("whiteButtonTexts", &SkinsControl::whiteButtonTexts);
    t.Field("rateStarsImage", &SkinsControl::rateStarsImage);
    t.Field("timerContinueImage", &SkinsControl::timerContinueImage);
    t.Field("gameUIScript", &SkinsControl::gameUIScript);
    t.Field("menuUiScript", &SkinsControl::menuUiScript);
    t.Field("skinMenuAnimator", &SkinsControl::skinMenuAnimator);
    // Purple is not in VANTARO_SHOP_SKINS, having no price, buy button or price text, so its two
    // window objects are registered by hand.
    t.Field("purpleChooseButton", &SkinsControl::purpleChooseButton);
    t.Field("purpleChoosenImage", &SkinsControl::purpleChoosenImage);
#define VANTARO_SHOP_FIELDS(skin)                                     \
    t.Field(#skin "SkinPrice", &SkinsControl::skin##SkinPrice);       \
    t.Field(#skin "BuyButton", &SkinsControl::skin##BuyButton);       \
    t.Field(#skin "ChooseButton", &SkinsControl::skin##ChooseButton); \
    t.Field(#skin "ChoosenImage", &SkinsControl::skin##ChoosenImage); \
    t.Field(#skin "PriceText", &SkinsControl::skin##PriceText);
    VANTARO_SHOP_SKINS(VANTARO_SHOP_FIELDS)
#undef VANTARO_SHOP_FIELDS
#undef VANTARO_SKIN_FIELD
    t.Op("SetSkin", &SkinsControl::SetSkin);
    t.Op("SetSkinButton", &SkinsControl::SetSkinButton);
    t.Op("BuySkin", &SkinsControl::BuySkin);
    t.Op("ShowSkinMenu", &SkinsControl::ShowSkinMenu);
    t.Op("HideSkinMenu", &SkinsControl::HideSkinMenu);
    t.Op("SetSkinMenu", &SkinsControl::SetSkinMenu);
    t.Op("ClearSkinMenu", &SkinsControl::ClearSkinMenu);
}

// The result holds pointers to this component's own fields, not copies of them, so it must not
// outlive the component.
SkinsControl::SkinSet SkinsControl::SetFor(const std::string& skinName) const {
#define VANTARO_SET_PICTURE(skin, role) &skin##role,
#define VANTARO_SET_COLOR(skin, role) &skin##role,
#define VANTARO_PICK_SET(skin)                                             \
    if (skinName == #skin)                                                 \
        return SkinSet{{VANTARO_SKIN_PICTURES(VANTARO_SET_PICTURE, skin)}, \
                       {VANTARO_SKIN_COLORS(VANTARO_SET_COLOR, skin)}};
    // Names are compared exactly, case included: "gold" gets the gold fields, while "Gold" falls
    // through to purple below.
    VANTARO_PICK_SET(show)
    VANTARO_PICK_SET(black)
    VANTARO_PICK_SET(blue)
    VANTARO_PICK_SET(gold)
    VANTARO_PICK_SET(green)
    VANTARO_PICK_SET(pink)
    // "purple", and any name outside the table
    return SkinSet{{VANTARO_SKIN_PICTURES(VANTARO_SET_PICTURE, purple)},
                   {VANTARO_SKIN_COLORS(VANTARO_SET_COLOR, purple)}};
#undef VANTARO_PICK_SET
#undef VANTARO_SET_COLOR
#undef VANTARO_SET_PICTURE
}

// Built anew on each call, so the rows carry the prices and pointers of that moment. The second
// text is the PlayerPrefs key that holds 1 once the skin is owned. Purple has no row, which is why
// SetSkinMenu and ClearSkinMenu treat it separately.
std::vector<SkinsControl::ShopSkin> SkinsControl::ShopSkins() const {
    return {
        {"show", "showSkin", showSkinPrice, showBuyButton, showChooseButton, showChoosenImage, showPriceText},
        {"black", "blackSkin", blackSkinPrice, blackBuyButton, blackChooseButton, blackChoosenImage, blackPriceText},
        {"green", "greenSkin", greenSkinPrice, greenBuyButton, greenChooseButton, greenChoosenImage, greenPriceText},
        {"pink", "pinkSkin", pinkSkinPrice, pinkBuyButton, pinkChooseButton, pinkChoosenImage, pinkPriceText},
        {"blue", "blueSkin", blueSkinPrice, blueBuyButton, blueChooseButton, blueChoosenImage, bluePriceText},
        {"gold", "goldSkin", goldSkinPrice, goldBuyButton, goldChooseButton, goldChoosenImage, goldPriceText},
    };
}

void SkinsControl::Start() {
    // Makes show an owned skin from the first launch, so SetSkinMenu offers it for choosing and
    // not for sale.
    PlayerPrefs::SetInt("showSkin", 1);
    PlayerPrefs::Save();
    // The window is not refilled here, since ShowSkinMenu does that on opening. The default is the
    // same as in SetSkinMenu, so the look and the chosen mark agree when nothing is stored yet.
    SetSkin(PlayerPrefs::GetString("skin", "show"), false);
}

// The name has to be stored before SetSkinMenu runs, because that reads the applied skin back from
// PlayerPrefs; in the other order the chosen mark would stay on the previous skin.
void SkinsControl::SetSkin(const std::string& skinName, bool setSkinMenu) {
    PlayerPrefs::SetString("skin", skinName);
    PlayerPrefs::Save();
    if (setSkinMenu) SetSkinMenu();
    ApplySet(SetFor(skinName));
}

// Some pictures serve several roles: the yellow answer picture is also the pressed look of menu
// and answer buttons, and the grey one their disabled look.
void SkinsControl::ApplySet(const SkinSet& s) {
    if (gameUIScript) {
        gameUIScript->normalButton = s.picture(AnswerButtonImage);
        gameUIScript->pressedButton = s.picture(AnswerButtonYellowImage);
        gameUIScript->winButton = s.picture(AnswerButtonGreenImage);
        gameUIScript->looseButton = s.picture(AnswerButtonRedImage);
        gameUIScript->wrongButton = s.picture(AnswerButtonGreyImage);
    }
    SetPicture(timerContinueImage, s.picture(AnswerButtonGreyImage));
    for (auto* i : bgImages) SetPicture(i, s.picture(BgImage));
    for (auto* i : alertBackImages) SetPicture(i, s.picture(AlertBackImage));
    // For these buttons and the white ones just the main picture changes; their pressed and
    // disabled sprites stay as they were.
    for (auto* b : alertButtons)
        if (b) SetPicture(b->graphic(), s.picture(AlertButtonImage));
    for (auto* b : whiteButtons)
        if (b) SetPicture(b->graphic(), s.picture(WhiteButton));
    for (auto* b : menuButtons)
        SetButton(b, s.picture(MenuButtonImage), s.picture(AnswerButtonYellowImage), s.picture(AnswerButtonGreyImage));
    for (auto* b : answerButtons)
        SetButton(b, s.picture(AnswerButtonImage), s.picture(AnswerButtonYellowImage),
                  s.picture(AnswerButtonGreyImage));
    for (auto* b : answerGreenButtons)
        SetButton(b, s.picture(AnswerButtonGreenImage), s.picture(AnswerButtonYellowImage),
                  s.picture(AnswerButtonGreyImage));
    for (auto* i : audienceVoteBacks) SetColour(i, s.color(AudienceVoteBackColor));
    for (auto* i : audienceVoteFronts) SetColour(i, s.color(AudienceVoteFrontColor));
    for (auto* i : elipses) SetColour(i, s.color(ElipseColor));
    for (auto* b : menuRoundButtons)
        SetButton(b, s.picture(MenuRoundButtonImage), s.picture(MenuRoundButtonPressedImage),
                  s.picture(MenuRoundButtonDisabledImage));
    SetColour(tableDividerImage, s.color(TableDividerColor));
    SetColour(handleScrollImage, s.color(TableDividerColor));
    SetColour(timerImage, s.color(TimerColor));
    SetColour(timerBackImage, s.color(TimerBackColor));
    for (auto* t : orangeTexts)
        if (t) t->color = s.color(TextColor);
    for (auto* t : whiteButtonTexts)
        if (t) t->color = s.color(WhiteButtonTextColor);
    SetColour(rateStarsImage, s.color(RateStarsColor));
}

void SkinsControl::SetSkinButton(const std::string& skinName) { SetSkin(skinName, true); }

void SkinsControl::ShowSkinMenu() {
    // A clear still due from a close moments ago would undo this fill under the player's eyes.
    CancelInvoke("ClearSkinMenu");
    SetSkinMenu();
    if (skinMenuAnimator) skinMenuAnimator->SetTrigger("Show");
}

void SkinsControl::HideSkinMenu() {
    if (skinMenuAnimator) skinMenuAnimator->SetTrigger("Hide");
    // The name must match the one in ShowSkinMenu's CancelInvoke, or a quick reopening could not
    // call this reset off.
    Invoke("ClearSkinMenu", 0.5f);
}

// Settles three marks per sold skin from the applied name, the owned flag and the money, so that
// at most one of buy, choose and chosen shows.
void SkinsControl::SetSkinMenu() {
    int64_t money = Money::ReadTotal("newPlayerMoney", "0");
    if (moneyText) moneyText->text = MoneyLine(money);
    std::string applied = PlayerPrefs::GetString("skin", "show");
    // Purple needs no owned flag: it is either applied or free to choose.
    SetShown(purpleChooseButton, applied != "purple");
    SetShown(purpleChoosenImage, applied == "purple");
    for (const auto& skin : ShopSkins()) {
        if (skin.priceText) skin.priceText->text = MoneyFormatter::GetMoneyString(skin.price);
        bool isApplied = applied == skin.name;
        bool owned = PlayerPrefs::GetInt(skin.ownedFlag) == 1;
        // Strictly more is required: at black's default price of 1000000 a player with exactly
        // 1000000 sees no buy button, and one with 1000001 does.
        SetShown(skin.buyButton, !isApplied && !owned && money > skin.price);
        SetShown(skin.chooseButton, !isApplied && owned);
        SetShown(skin.choosenImage, isApplied);
    }
}

// A name without a shop row, purple included, charges and applies nothing and just reaches the
// final save.
void SkinsControl::BuySkin(const std::string& skinName) {
    int64_t money = Money::ReadTotal("newPlayerMoney", "0");
    for (const auto& skin : ShopSkins()) {
        if (skinName != skin.name) continue;
        // The buy button's rule, kept here too: bindings and the console reach this directly.
        if (PlayerPrefs::GetInt(skin.ownedFlag) == 1) {
            Debug::LogWarning("BuySkin: " + skinName + " is owned already; nothing charged");
            SetSkin(skinName, true);
        } else if (money > skin.price) {
            money -= skin.price;
            Money::WriteTotal("newPlayerMoney", money);
            // The flag lives in PlayerPrefs, apart from the money total, so it is saved on its own
            // here while the total waits for EncryptedPrefs::Save below.
            PlayerPrefs::SetInt(skin.ownedFlag, 1);
            PlayerPrefs::Save();
            if (moneyText) moneyText->text = MoneyLine(money);
            SetSkin(skinName, true);
        } else {
            Debug::LogWarning("BuySkin: " + std::to_string(money) + " does not exceed the price of " + skinName);
        }
    }
    EncryptedPrefs::Save();
}

// Leaves the chosen marks alone; SetSkinMenu settles them and the buttons again before the window
// is next shown.
void SkinsControl::ClearSkinMenu() {
    SetShown(purpleChooseButton, true);
    for (const auto& skin : ShopSkins()) {
        SetShown(skin.buyButton, true);
        SetShown(skin.chooseButton, true);
    }
}
