/*
 * Drives a SkinsControl over hand-made widgets and checks what buying, choosing and wearing a skin
 * leaves in the stored preferences, the sprites and the shop rows. The fixture fills the control's
 * sets from the content table and links its widgets before the first frame, so the starting skin
 * is already on when a test body begins. Tests then change the stored money or call the control,
 * and read the result back from the same widgets. Money written straight to the store reaches the
 * rows after SetSkinMenu.
 */
#include "progress/SkinsControl.h"

#include <fstream>

#include <gtest/gtest.h>

#include "menu/Localisation.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/Money.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameUI.h"
#include "quiz/MoneyFormatter.h"
#include "support/TestWorld.h"

namespace {

// Matches by substring, so any folder may stand before the path. The added ".png" keeps
// "skins/show/bg" from matching a longer file name that starts the same way. A null sprite gives
// false.
bool Is(const std::shared_ptr<Sprite>& sprite, const std::string& path) {
    return sprite && sprite->file.find(path + ".png") != std::string::npos;
}

// Fills the seven sets from the shipped skin table, as the scene does.
void LoadShippedSets(SkinsControl& skins) {
    std::ifstream in(VANTARO_SOURCE_DIR "/content/skins/skins.json");
    Json table = Json::parse(in);
    for (auto& [skin, set] : table["skins"].items())
        for (const char* part : {"pictures", "colors"})
            for (auto& [role, value] : set[part].items()) {
                // The field name is the skin's key joined to the role's key from the table, so
                // both spellings in the JSON must match the control's fields. A name without a
                // field stops the loading with that name in the message.
                const FieldInfo* field = skins.typeInfo()->FindField(skin + role);
                ASSERT_TRUE(field) << skin + role;
                ASSERT_TRUE(field->set(&skins, value)) << skin + role << " = " << value;
            }
}

class SkinsControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare English text such as "You have: 0", so the language is stored before
        // Localisation is added.
        PlayerPrefs::SetString("language", "EN");
        tw.Make("Localisation")->AddComponent<Localisation>();
        skins = tw.Make("Skins")->AddComponent<SkinsControl>();
        // The sets must be in place before the frame at the end of SetUp, because the starting
        // skin is put on by then.
        LoadShippedSets(*skins);
        ui = tw.Make("Game")->AddComponent<GameUI>();
        skins->gameUIScript = ui;
        skins->moneyText = tw.Make("Money")->AddComponent<Text>();
        skins->skinMenuAnimator = tw.Make("Window")->AddComponent<Animator>();
        bg = tw.Make("Bg")->AddComponent<Image>();
        skins->bgImages = {bg};
        auto* answerObject = tw.Make("Answer");
        answerImage = answerObject->AddComponent<Image>();
        answer = answerObject->AddComponent<Button>();
        skins->answerButtons = {answer};
        orange = tw.Make("Orange")->AddComponent<Text>();
        skins->orangeTexts = {orange};
        timer = tw.Make("Timer")->AddComponent<Image>();
        skins->timerImage = timer;
        skins->purpleChooseButton = tw.Make("PurpleChoose");
        skins->purpleChoosenImage = tw.Make("PurpleChosen");
        // The references bind to the control's own pointer fields, so one call makes four objects
        // and links them at once. Purple is set up apart, since it gets just a choose button and a
        // chosen mark here, without a buy button or price.
        auto shop = [&](const std::string& name, GameObject*& buy, GameObject*& choose, GameObject*& chosen,
                        Text*& price) {
            buy = tw.Make(name + "Buy");
            choose = tw.Make(name + "Choose");
            chosen = tw.Make(name + "Chosen");
            price = tw.Make(name + "Price")->AddComponent<Text>();
        };
        shop("show", skins->showBuyButton, skins->showChooseButton, skins->showChoosenImage, skins->showPriceText);
        shop("black", skins->blackBuyButton, skins->blackChooseButton, skins->blackChoosenImage, skins->blackPriceText);
        shop("green", skins->greenBuyButton, skins->greenChooseButton, skins->greenChoosenImage, skins->greenPriceText);
        shop("pink", skins->pinkBuyButton, skins->pinkChooseButton, skins->pinkChoosenImage, skins->pinkPriceText);
        shop("blue", skins->blueBuyButton, skins->blueChooseButton, skins->blueChoosenImage, skins->bluePriceText);
        shop("gold", skins->goldBuyButton, skins->goldChooseButton, skins->goldChoosenImage, skins->goldPriceText);
        tw.Frames(1);
    }

    static void SetMoney(int64_t money) { Money::WriteTotal("newPlayerMoney", money); }
    static int64_t Money() { return ::Money::ReadTotal("newPlayerMoney", "0"); }
    // "buy", "choose", "chosen" or "" for a shop skin's window row.
    static std::string Row(GameObject* buy, GameObject* choose, GameObject* chosen) {
        // The words are joined instead of returning at the first match. Two widgets visible at
        // once give "buychoose", which fails a comparison with a single state.
        std::string row;
        if (buy->activeSelf()) row += "buy";
        if (choose->activeSelf()) row += "choose";
        if (chosen->activeSelf()) row += "chosen";
        return row;
    }
    std::string BlackRow() const {
        return Row(skins->blackBuyButton, skins->blackChooseButton, skins->blackChoosenImage);
    }
    std::string ShowRow() const { return Row(skins->showBuyButton, skins->showChooseButton, skins->showChoosenImage); }

    TestWorld tw;
    SkinsControl* skins = nullptr;
    GameUI* ui = nullptr;
    Image* bg = nullptr;
    Image* answerImage = nullptr;
    Button* answer = nullptr;
    Text* orange = nullptr;
    Image* timer = nullptr;
};

TEST_F(SkinsControlTest, AFreshInstallWearsTheShowSkinAndOffersNothingItCannotPay) {
    // Nothing has been called on the control yet: the frame in SetUp alone stored "show" as worn
    // and owned and dressed the widgets.
    EXPECT_EQ(PlayerPrefs::GetString("skin"), "show");
    EXPECT_EQ(PlayerPrefs::GetInt("showSkin"), 1);
    ASSERT_TRUE(bg->sprite);
    EXPECT_TRUE(Is(bg->sprite, "skins/show/bg"));
    EXPECT_TRUE(Is(ui->normalButton, "skins/show/answer_normal"));
    EXPECT_TRUE(Is(answer->pressedSprite, "skins/show/answer_yellow"));
    EXPECT_TRUE(Is(answer->disabledSprite, "skins/show/answer_grey"));

    skins->ShowSkinMenu();
    EXPECT_EQ(skins->skinMenuAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"});
    EXPECT_EQ(skins->moneyText->text, "You have: 0");
    EXPECT_EQ(ShowRow(), "chosen");
    EXPECT_TRUE(skins->purpleChooseButton->activeSelf());
    EXPECT_FALSE(skins->purpleChoosenImage->activeSelf());
    // With no money a skin that is not owned shows neither buy nor choose, yet its price is still
    // written.
    EXPECT_EQ(BlackRow(), "");
    EXPECT_EQ(skins->blackPriceText->text, MoneyFormatter::GetMoneyString(1000000));
}

TEST_F(SkinsControlTest, TheBuyButtonNeedsMoreThanThePriceAndBuyingAppliesTheSkin) {
    // The price is 1000000 and the balance must be above it: 1000000 leaves the row empty, while
    // 1000001 brings up the buy button.
    SetMoney(1000000);
    skins->SetSkinMenu();
    EXPECT_EQ(BlackRow(), "") << "exactly the price is not enough";
    SetMoney(1000001);
    skins->SetSkinMenu();
    EXPECT_EQ(BlackRow(), "buy");

    skins->BuySkin("black");
    // 1000001 less the price of 1000000 leaves 1. The purchase also puts the skin on, so no
    // separate choice is needed.
    EXPECT_EQ(Money(), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("blackSkin"), 1);
    EXPECT_EQ(PlayerPrefs::GetString("skin"), "black");
    EXPECT_EQ(skins->moneyText->text, "You have: 1");
    EXPECT_EQ(BlackRow(), "chosen");
    EXPECT_EQ(ShowRow(), "choose");
    EXPECT_TRUE(Is(bg->sprite, "skins/black/bg"));

    // Black is no longer worn and the balance of 1 could not buy it again, so "choose" must come
    // from the stored ownership.
    skins->SetSkinButton("show");
    EXPECT_EQ(BlackRow(), "choose") << "owned for good";
}

TEST_F(SkinsControlTest, ADirectBuyWithoutEnoughMoneyOrOfAnOwnedSkinChargesNothing) {
    struct Case {
        const char* skin;
        int64_t money;
        bool owned;
    };
    // Black has exactly its price, gold far too little, and show is owned from the start. Purple
    // has no buy button in the window and silver is no known skin, so 50000 must stay untouched
    // for both.
    for (const Case& c : {Case{"black", 1000000, false}, Case{"gold", 5, false}, Case{"show", 50000, true},
                          Case{"purple", 50000, false}, Case{"silver", 50000, false}}) {
        SetMoney(c.money);
        std::string before = PlayerPrefs::GetString("skin", "show");
        skins->BuySkin(c.skin);
        EXPECT_EQ(Money(), c.money) << c.skin;
        // Show already has its ownership key, so for that case just the unchanged balance is
        // checked.
        if (!c.owned) {
            EXPECT_FALSE(PlayerPrefs::HasKey(std::string(c.skin) + "Skin")) << c.skin;
            EXPECT_EQ(PlayerPrefs::GetString("skin", "show"), before) << c.skin;
        }
    }
}

TEST_F(SkinsControlTest, AnUnknownSkinNameWearsThePurpleSetAndMarksNothingChosen) {
    skins->SetSkin("purple", false);
    // Keeps the purple look as the reference. Show is worn in between, so the later comparisons
    // cannot pass on values left over from purple.
    auto purpleBg = bg->sprite;
    Color purpleText = orange->color;
    Color purpleTimer = timer->color;
    skins->SetSkin("show", false);
    ASSERT_NE(bg->sprite, purpleBg);

    skins->SetSkin("silver", true);
    // The unknown name is stored as given although the purple set is worn. No row matches
    // "silver", which is why purple still offers its choose button and show is not marked chosen.
    EXPECT_EQ(PlayerPrefs::GetString("skin"), "silver");
    EXPECT_EQ(bg->sprite, purpleBg);
    EXPECT_EQ(orange->color, purpleText);
    EXPECT_EQ(timer->color, purpleTimer);
    EXPECT_TRUE(Is(ui->normalButton, "skins/purple/answer_normal"));
    EXPECT_TRUE(skins->purpleChooseButton->activeSelf());
    EXPECT_EQ(ShowRow(), "choose");
}

TEST_F(SkinsControlTest, ClosingTheWindowShowsEveryButtonAgainHalfASecondLater) {
    skins->SetSkinMenu();
    skins->HideSkinMenu();
    // Closing leaves the rows as they were at first. The buttons return after the delay whatever
    // the money or ownership, so the rows hold no valid state until SetSkinMenu sets them again.
    EXPECT_FALSE(skins->blackBuyButton->activeSelf());
    tw.Seconds(0.6);
    EXPECT_TRUE(skins->blackBuyButton->activeSelf());
    EXPECT_TRUE(skins->blackChooseButton->activeSelf());
    EXPECT_TRUE(skins->purpleChooseButton->activeSelf());
}

}  // namespace
