#pragma once
// The colour skins: applies the chosen skin's pictures and colours to every themed element of
// the scene, remembers it, and runs the shop window where skins are bought with won money.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

class Animator;
class Button;
class GameUI;
class Image;
class MenuUI;
class Text;

// Skins in the order their sets are declared, and the roles of each set.
#define VANTARO_SKIN_SETS(X) X(show) X(purple) X(black) X(blue) X(gold) X(green) X(pink)
// The role tables are laid out by hand.
// clang-format off
#define VANTARO_SKIN_PICTURES(X, skin)                                                                     \
    X(skin, BgImage) X(skin, AlertBackImage) X(skin, AlertButtonImage) X(skin, WhiteButton)                \
    X(skin, AnswerButtonImage) X(skin, AnswerButtonGreenImage) X(skin, AnswerButtonGreyImage)              \
    X(skin, AnswerButtonRedImage) X(skin, AnswerButtonYellowImage) X(skin, MenuButtonImage)                \
    X(skin, MenuRoundButtonImage) X(skin, MenuRoundButtonPressedImage) X(skin, MenuRoundButtonDisabledImage)
#define VANTARO_SKIN_COLORS(X, skin)                                                                       \
    X(skin, TextColor) X(skin, WhiteButtonTextColor) X(skin, AudienceVoteFrontColor)                       \
    X(skin, AudienceVoteBackColor) X(skin, ElipseColor) X(skin, TableDividerColor) X(skin, TimerColor)     \
    X(skin, TimerBackColor) X(skin, RateStarsColor)
// clang-format on
// The skins sold in the window, in the window's order.
#define VANTARO_SHOP_SKINS(X) X(show) X(black) X(green) X(pink) X(blue) X(gold)

class SkinsControl : public Component {
public:
    // Scene-bound: the skins' sets (scene content)
#define VANTARO_SKIN_PICTURE_FIELD(skin, role) std::shared_ptr<Sprite> skin##role;
#define VANTARO_SKIN_COLOR_FIELD(skin, role) Color skin##role = Color::White();
#define VANTARO_SKIN_SET_FIELDS(skin) \
    VANTARO_SKIN_PICTURES(VANTARO_SKIN_PICTURE_FIELD, skin) VANTARO_SKIN_COLORS(VANTARO_SKIN_COLOR_FIELD, skin)
    VANTARO_SKIN_SETS(VANTARO_SKIN_SET_FIELDS)
#undef VANTARO_SKIN_SET_FIELDS
#undef VANTARO_SKIN_COLOR_FIELD
#undef VANTARO_SKIN_PICTURE_FIELD

    // Scene-bound: the themed groups
    Text* moneyText = nullptr;
    std::vector<Image*> bgImages;
    std::vector<Image*> alertBackImages;
    std::vector<Button*> alertButtons;
    std::vector<Button*> menuButtons;
    std::vector<Button*> answerButtons;
    std::vector<Button*> answerGreenButtons;
    std::vector<Image*> audienceVoteBacks;
    std::vector<Image*> audienceVoteFronts;
    std::vector<Image*> elipses;
    std::vector<Button*> menuRoundButtons;
    Image* secondChanceBackImage = nullptr;  // keeps the scene's look
    Image* tableDividerImage = nullptr;
    Image* handleScrollImage = nullptr;
    Image* timerImage = nullptr;
    Image* timerBackImage = nullptr;
    std::vector<Text*> orangeTexts;
    std::vector<Button*> whiteButtons;
    std::vector<Text*> whiteButtonTexts;
    Image* rateStarsImage = nullptr;
    Image* timerContinueImage = nullptr;

    // Scene-bound: the window
    GameUI* gameUIScript = nullptr;
    MenuUI* menuUiScript = nullptr;
    Animator* skinMenuAnimator = nullptr;
    GameObject* purpleChooseButton = nullptr;
    GameObject* purpleChoosenImage = nullptr;
    int showSkinPrice = 10000;
    GameObject* showBuyButton = nullptr;
    GameObject* showChooseButton = nullptr;
    GameObject* showChoosenImage = nullptr;
    Text* showPriceText = nullptr;
    int blackSkinPrice = 1000000;
    GameObject* blackBuyButton = nullptr;
    GameObject* blackChooseButton = nullptr;
    GameObject* blackChoosenImage = nullptr;
    Text* blackPriceText = nullptr;
    int greenSkinPrice = 10000000;
    GameObject* greenBuyButton = nullptr;
    GameObject* greenChooseButton = nullptr;
    GameObject* greenChoosenImage = nullptr;
    Text* greenPriceText = nullptr;
    int pinkSkinPrice = 30000000;
    GameObject* pinkBuyButton = nullptr;
    GameObject* pinkChooseButton = nullptr;
    GameObject* pinkChoosenImage = nullptr;
    Text* pinkPriceText = nullptr;
    int blueSkinPrice = 50000000;
    GameObject* blueBuyButton = nullptr;
    GameObject* blueChooseButton = nullptr;
    GameObject* blueChoosenImage = nullptr;
    Text* bluePriceText = nullptr;
    int goldSkinPrice = 100000000;
    GameObject* goldBuyButton = nullptr;
    GameObject* goldChooseButton = nullptr;
    GameObject* goldChoosenImage = nullptr;
    Text* goldPriceText = nullptr;

    void Start() override;  // applies the stored skin at start

    // Stores and applies a skin; a name outside the table applies the purple set.
    void SetSkin(const std::string& skinName, bool setSkinMenu);
    void SetSkinButton(const std::string& skinName);  // a choose button: applies an owned skin and refreshes the shop
    // Buys a skin the money strictly exceeds the price of; an owned skin costs nothing more.
    void BuySkin(const std::string& skinName);
    void ShowSkinMenu();   // opens the shop with the player's money
    void HideSkinMenu();   // closes the shop; its buttons reset once it is out of sight
    void SetSkinMenu();    // each skin's price and its buy, choose or chosen mark
    void ClearSkinMenu();  // every buy and choose button back for the next opening

private:
    struct SkinSet {
        std::array<const std::shared_ptr<Sprite>*, 13> pictures;
        std::array<const Color*, 9> colors;
        const std::shared_ptr<Sprite>& picture(int role) const { return *pictures[static_cast<size_t>(role)]; }
        Color color(int role) const { return *colors[static_cast<size_t>(role)]; }
    };
    struct ShopSkin {
        const char* name;
        const char* ownedFlag;
        int price;
        GameObject* buyButton;
        GameObject* chooseButton;
        GameObject* choosenImage;
        Text* priceText;
    };
    SkinSet SetFor(const std::string& skinName) const;
    std::vector<ShopSkin> ShopSkins() const;
    void ApplySet(const SkinSet& set);
};
