/*
 * Checks how a label gets its text and font from the loaded language. The edition code is stored
 * first, the components are built on an inactive object and then activated, and a frame runs
 * before the text is read. After that the label follows the static LangChange event for as long as
 * its component is enabled.
 */
#include "menu/Localize.h"

#include <gtest/gtest.h>

#include "menu/Localisation.h"
#include "platform/engine/UI.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TestWorld.h"

namespace {

// A localised label beside the Localisation, both started as the scene starts them.
struct Screen {
    // The code is stored before a Localisation exists, and changeFont is set before the label is
    // activated. No frame runs here, so a test can still alter the label before its text is
    // loaded.
    explicit Screen(const char* lang, bool changeFont = true, const char* objectName = "newGame") {
        PlayerPrefs::SetString("language", lang);
        auto* root = w.Make("Canvas");
        root->AddComponent<Localisation>();
        auto* o = w.Make(objectName, root);
        o->SetActive(false);
        text = o->AddComponent<Text>();
        localize = o->AddComponent<Localize>();
        localize->changeFont = changeFont;
        o->SetActive(true);
    }
    // Dereferences the static instance without a check, so a Localisation must be registered
    // there.
    Localisation& lang() { return *Localisation::_instance; }

    TestWorld w;
    Text* text = nullptr;
    Localize* localize = nullptr;
};

TEST(LocalizeTest, TheObjectsNameIsTheKeyAndTheTextFollowsTheLoad) {
    Screen s("DE");
    EXPECT_EQ(s.localize->localisationKey, "newGame");
    EXPECT_EQ(s.localize->localizableText, s.text);
    s.w.Frames(1);
    EXPECT_FALSE(s.text->text.empty());
    EXPECT_EQ(s.text->text, s.lang().GetLocalisedValue("newGame"));
}

TEST(LocalizeTest, AKeyNamedInTheSceneWinsOverTheObjectsName) {
    TestWorld w;
    PlayerPrefs::SetString("language", "EN");
    w.Make("L")->AddComponent<Localisation>();
    auto* o = w.Make("Label");
    o->SetActive(false);
    auto* t = o->AddComponent<Text>();
    // Set before activation; left empty, the key would be taken from the object's name, here
    // "Label".
    o->AddComponent<Localize>()->localisationKey = "closeLabel";
    o->SetActive(true);
    w.Frames(1);
    EXPECT_EQ(t->text, Localisation::_instance->GetLocalisedValue("closeLabel"));
}

// Codes are compared exactly: only "RU" and "GR" take the bold Lato.
TEST(LocalizeTest, RussianAndGreekShowBoldLatoAndEveryOtherEditionNormalMontserrat) {
    const std::pair<const char*, bool> cases[] = {
        {"RU", true}, {"GR", true}, {"TR", false}, {"EN", false}, {"VI", false}};
    for (auto& [code, lato] : cases) {
        Screen s(code);
        // Italic is neither of the expected styles, so a match proves that the style was written.
        s.text->fontStyle = FontStyle::Italic;
        s.w.Frames(1);
        ASSERT_NE(s.text->font, nullptr) << code;
        EXPECT_EQ(s.text->font, lato ? s.lang().lato : s.lang().montserratSemiBold) << code;
        EXPECT_EQ(s.text->font->name, lato ? "Lato-Regular" : "Montserrat-SemiBold") << code;
        EXPECT_EQ(s.text->fontStyle, lato ? FontStyle::Bold : FontStyle::Normal) << code;

        // A lower-case code set at run time is not Russian.
        s.lang().curLang = "ru";
        // For RU and GR this has to turn Bold back to Normal; the other three are Normal already.
        s.localize->LoadLangValue();
        EXPECT_EQ(s.text->fontStyle, FontStyle::Normal) << code;
    }
}

TEST(LocalizeTest, WithoutChangeFontTheScenesFontStays) {
    Screen s("RU", false);
    s.text->fontStyle = FontStyle::Italic;
    s.w.Frames(1);
    EXPECT_EQ(s.text->font, nullptr);
    EXPECT_EQ(s.text->fontStyle, FontStyle::Italic);
    EXPECT_FALSE(s.text->text.empty());
}

// Only enabled components listen; one enabled later keeps its text until the next load, and
// a destroyed one is no longer called.
TEST(LocalizeTest, OnlyEnabledLocalisersFollowTheEvent) {
    Screen s("EN");
    s.w.Frames(1);
    s.text->text = "kept";
    s.localize->setEnabled(false);
    Localisation::LangChange.Raise();
    EXPECT_EQ(s.text->text, "kept");

    s.localize->setEnabled(true);
    EXPECT_EQ(s.text->text, "kept");
    // No Raise is needed here, since loading a language is enough to refresh the label.
    s.lang().LoadLang("FR");
    EXPECT_EQ(s.text->text, s.lang().GetLocalisedValue("newGame"));

    // Compared with a count taken beforehand, because other listeners may be subscribed as well.
    const size_t before = Localisation::LangChange.size();
    Destroy(s.localize->gameObject);
    s.w.Frames(1);
    EXPECT_EQ(Localisation::LangChange.size(), before - 1);
    Localisation::LangChange.Raise();
}

}  // namespace
