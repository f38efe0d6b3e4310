// Every edition started over the real Game scene: its dictionary on the screen's texts, its
// fonts, its money culture and its own question database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "menu/Localisation.h"
#include "menu/Localize.h"
#include "platform/ads/AdsFake.h"
#include "platform/culture/Culture.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameLogic.h"
#include "quiz/MoneyFormatter.h"
#include "quiz/QuestionsHolder.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json SourceJson(const fs::path& rel) {
    std::ifstream in(fs::path(VANTARO_SOURCE_DIR) / "content" / rel);
    std::ostringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// The money culture of each edition, as the edition table gives it.
const std::pair<const char*, const char*> kEditions[] = {
    {"EN", "en-US"}, {"BR", "pt-BR"}, {"CO", "es-CO"}, {"DE", "de-DE"}, {"ES", "es-ES"}, {"FR", "fr-FR"},
    {"GB", "en-GB"}, {"GR", "el-GR"}, {"HU", "hu"},    {"IT", "it-IT"}, {"NL", "nl-NL"}, {"PL", "pl"},
    {"PR", "pt-PT"}, {"RO", "ro"},    {"RU", "ru-RU"}, {"TR", "tr"},    {"VI", "vi"},
};

class EditionWalkTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    void SetUp() override {
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        AdsFake::Install();
        GameServicesFake::Install();
    }
    void TearDown() override { Application::Reset(); }

    std::string TextOf(const std::string& path) {
        auto* o = tw->Find(path);
        auto* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<no text " + path + ">";
    }

    TestWorld tw;
};

TEST_P(EditionWalkTest, TheGameSceneShowsTheEditionsTextsFontsMoneyAndQuestions) {
    const std::string code = GetParam().first;
    const std::string culture = GetParam().second;
    const json dictionary = SourceJson(fs::path("localisation") / ("Dictionary" + code + ".json"));
    const json database = SourceJson(fs::path("questions") / ("database" + code + ".json"));

    PlayerPrefs::SetString("language", code);
    ASSERT_TRUE(tw->LoadScene("Game"));
    // A localised label of the kind the screen's key-named objects carry, woken with the scene.
    auto* label = tw->CreateObject("howToPlayTitle", tw->Find("Canvas"));
    label->SetActive(false);
    auto* labelText = label->AddComponent<Text>();
    label->AddComponent<Localize>()->changeFont = true;
    label->SetActive(true);
    tw.Frames(2);

    ASSERT_NE(Localisation::_instance, nullptr);
    EXPECT_EQ(Localisation::_instance->curLang, code);
    EXPECT_EQ(labelText->text, dictionary["howToPlayTitle"]);
    const bool lato = code == "RU" || code == "GR";
    ASSERT_NE(labelText->font, nullptr);
    EXPECT_EQ(labelText->font->name, lato ? "Lato-Regular" : "Montserrat-SemiBold");
    EXPECT_EQ(labelText->fontStyle, lato ? FontStyle::Bold : FontStyle::Normal);
    // Whatever the scene itself localises shows this edition's text.
    for (auto* l : tw->FindObjectsOfType<Localize>(false)) {
        if (l->localizableText && dictionary.contains(l->localisationKey) &&
            dictionary[l->localisationKey].is_string()) {
            EXPECT_EQ(l->localizableText->text, dictionary[l->localisationKey]) << l->gameObject->Path();
        }
    }

    EXPECT_EQ(MoneyFormatter::GetMoneyString(3000000), *Culture::FormatCurrency(culture, 3000000));

    // The bank holds this edition's database; a game opens on one of its rung-1 questions,
    // playing for the first prize in the edition's money.
    auto* bank = tw->FindObjectOfType<QuestionsHolder>(true);
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->questions.questions.size(), database["questions"].size());
    std::set<std::string> firstRung;
    for (auto& q : database["questions"])
        if (q["difficulty"] == 1) firstRung.insert(q["Question"].get<std::string>());
    auto* logic = tw->FindObjectOfType<GameLogic>(true);
    ASSERT_NE(logic, nullptr);
    logic->gameMode = "classic";
    logic->NewGame(false);
    tw.Seconds(1);
    EXPECT_EQ(TextOf("Canvas/Game/Status/Score"), *Culture::FormatCurrency(culture, 500));
    EXPECT_TRUE(firstRung.count(TextOf("Canvas/Game/Quest/Question/Text")))
        << TextOf("Canvas/Game/Quest/Question/Text");
}

// A player who plays every day meets no question twice for weeks: the classic games draw one
// question of each rung in turn from the edition's bank, and the bank holds enough of them
// (50 a rung in EN, 20 elsewhere) that the first games repeat none.
TEST_P(EditionWalkTest, TheFirstGamesOfAClassicPlayerRepeatNoQuestion) {
    const std::string code = GetParam().first;
    const int games = code == "EN" ? 50 : 20;
    PlayerPrefs::SetString("language", code);
    ASSERT_TRUE(tw->LoadScene("Game"));
    tw.Frames(2);
    auto* bank = tw->FindObjectOfType<QuestionsHolder>(true);
    ASSERT_NE(bank, nullptr);

    std::set<int> seen;
    for (int game = 1; game <= games; ++game) {
        for (int rung = 1; rung <= 15; ++rung) {
            Quest* q = bank->GetQuestionForDifficulty(rung);
            ASSERT_NE(q, nullptr) << "game " << game << ", rung " << rung;
            EXPECT_EQ(q->difficulty, rung) << "question " << q->id;
            EXPECT_TRUE(seen.insert(q->id).second)
                << "game " << game << " repeats question " << q->id << " on rung " << rung;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionWalkTest, ::testing::ValuesIn(kEditions),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
