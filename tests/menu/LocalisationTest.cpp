/*
 * Follows a language code on its way to texts: the stored code is checked against the edition
 * codes, its dictionary is read from the resources and mapped onto a record by member name, and
 * the language event is raised. Expected texts are read from the source dictionaries and the
 * build's edition file, so rewording a text does not break a test. Tests of bad input switch the
 * resources to a temporary root, which must be put back before other tests load anything.
 */
#include "menu/Localisation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/engine/EnginePaths.h"
#include "platform/engine/Json.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

Json SourceDictionary(const std::string& code) {
    std::ifstream in(fs::path(VANTARO_SOURCE_DIR) / "content" / "localisation" / ("Dictionary" + code + ".json"));
    return Json::parse(in);
}

// Reading one word with >> leaves out the line break at the end of the resource.
std::string BuiltEdition() {
    std::ifstream in(fs::path(VANTARO_BUILD_DIR) / "Resources" / "lang.txt");
    std::string code;
    in >> code;
    return code;
}

// A resource root of its own for the duration of a test; the build's root comes back after.
class ResourceRoot {
public:
    // Clears what an earlier run with the same process id may have left, and switches the root
    // once the folder exists.
    ResourceRoot() : dir_(fs::temp_directory_path() / ("vantaro-res-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Localisation");
        Resources::SetRoot(dir_.string());
    }
    // The build's root comes back before the folder is deleted, so Resources does not point at a
    // missing directory.
    ~ResourceRoot() {
        Resources::SetRoot(EnginePaths::DefaultResourceRoot());
        fs::remove_all(dir_);
    }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir_ / rel).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before a test loads it.
        std::ofstream(dir_ / rel) << text;
    }

private:
    fs::path dir_;
};

class LocalisationTest : public ::testing::Test {
protected:
    void TearDown() override {
        // LangChange is static and outlives the fixture, while the listener holds this; left in
        // place, a later raise would write to a destroyed object. Zero means that none was added.
        if (listener_) Localisation::LangChange.Remove(listener_);
    }

    // A Localisation as the scene has it: created, then started on the first frame.
    Localisation* Start(const char* stored) {
        // With a null argument the stored language stays as it is.
        if (stored) PlayerPrefs::SetString("language", stored);
        auto* o = w.Make("Localisation");
        auto* l = o->AddComponent<Localisation>();
        // Start-up work is done in the first frame, so the dictionary can be read once this
        // returns.
        w.Frames(1);
        return l;
    }
    // Counts raises from this call on: before Start it includes the one at start-up, after Start
    // it leaves that out.
    void CountRaises() {
        listener_ = Localisation::LangChange.Add([this] { ++raises; });
    }

    TestWorld w;
    int raises = 0;

private:
    int listener_ = 0;
};

TEST_F(LocalisationTest, TheSceneStartLoadsTheStoredEditionsDictionaryAndRaisesTheEventOnce) {
    CountRaises();
    Localisation* l = Start("DE");
    const auto german = SourceDictionary("DE");
    EXPECT_EQ(l->curLang, "DE");
    EXPECT_EQ(l->GetLocalisedValue("newGame"), german["newGame"]);
    EXPECT_EQ(l->GetLocalisedValue("levelUp"), german["levelUp"]);
    EXPECT_EQ(l->locale.quotes.size(), german["quotes"].size());
    EXPECT_EQ(raises, 1);
    EXPECT_TRUE(w.Logged("Trying to load: Localisation/DictionaryDE", LogLevel::Info));
    EXPECT_EQ(PlayerPrefs::GetString("language"), "DE");
    EXPECT_NE(l->montserratSemiBold, nullptr);
    EXPECT_NE(l->montserratMedium, nullptr);
    EXPECT_NE(l->lato, nullptr);
}

// Stored text is outside input: anything but one of the seventeen codes plays the build's
// edition and is replaced in the store, so it never becomes part of a path.
TEST(LocalisationStoredLanguage, AStoredLanguageThatIsNoEditionCodePlaysTheBuildsEdition) {
    // Small letters, an unknown code, two path-like strings and an empty one. Codes are compared
    // exactly, so "ru" is refused although RU is an edition.
    for (const char* stored : {"ru", "XX", "../Scenes/Game", "DE/../EN", ""}) {
        // A new world for each value, so that the Localisation of the previous round is gone and
        // this one reads the store afresh.
        TestWorld inner;
        PlayerPrefs::SetString("language", stored);
        auto* l = inner.Make("Localisation")->AddComponent<Localisation>();
        inner.Frames(1);
        EXPECT_EQ(l->curLang, BuiltEdition()) << stored;
        EXPECT_EQ(PlayerPrefs::GetString("language"), BuiltEdition()) << stored;
        EXPECT_EQ(l->GetLocalisedValue("newGame"), SourceDictionary(BuiltEdition())["newGame"]) << stored;
        EXPECT_TRUE(inner.Logged("is not an edition code", LogLevel::Warning)) << stored;
    }
}

TEST_F(LocalisationTest, AMissingOrBrokenDictionaryKeepsTheOneBeforeAndRaisesNothing) {
    Localisation* l = Start("DE");
    const std::string german = l->GetLocalisedValue("newGame");
    CountRaises();
    {
        // The inner block limits how long the temporary root lasts; the build's resources are back
        // when it closes.
        ResourceRoot root;
        // Three ways to spoil a dictionary: text that breaks off, valid JSON that is a list rather
        // than an object, and 200,000 open brackets, which must be stopped by the nesting limit of
        // 64 instead of exhausting the stack. NL has no file here, and xx is not a code.
        root.Write("Localisation/DictionaryFR.json", "{\"newGame\": ");
        root.Write("Localisation/DictionaryIT.json", "[\"newGame\"]");
        root.Write("Localisation/DictionaryES.json", "{\"quotes\": " + std::string(200'000, '[') + "}");
        for (const char* code : {"FR", "IT", "ES", "NL", "xx"}) {
            l->LoadLang(code);
            EXPECT_EQ(l->GetLocalisedValue("newGame"), german) << code;
        }
    }
    EXPECT_EQ(raises, 0);
    EXPECT_TRUE(w.Logged("DictionaryFR is not a JSON object", LogLevel::Error));
    EXPECT_TRUE(w.Logged("DictionaryIT is not a JSON object", LogLevel::Error));
    EXPECT_TRUE(w.Logged("DictionaryES refused, line 1: nesting deeper than 64", LogLevel::Error));
    EXPECT_TRUE(w.Logged("DictionaryNL", LogLevel::Warning));
    EXPECT_TRUE(w.Logged("\"xx\" is not an edition code", LogLevel::Warning));
}

// The record follows the document by member name: what is absent stays empty, what the
// record lacks is ignored, and a member of the wrong kind does not cost the others.
TEST(LocaliseJSONTest, MembersAreMappedByNameAndAnythingElseIsLeftEmpty) {
    const auto j = Json::parse(R"({
        "newGame": "Play", "levelUp": "Up!", "unknownKey": "x", "bank": 5,
        "quotes": ["one", 2, "three"], "answerThink": "not a list"
    })");
    const LocaliseJSON l = j.get<LocaliseJSON>();
    EXPECT_EQ(l.newGame, "Play");
    EXPECT_EQ(l.levelUp, "Up!");
    // The number given for bank leaves it empty, just like the absent soundOn. In quotes the 2 is
    // dropped and its neighbours stay.
    EXPECT_EQ(l.bank, "");
    EXPECT_EQ(l.soundOn, "");
    EXPECT_EQ(l.quotes, (std::vector<std::string>{"one", "three"}));
    EXPECT_TRUE(l.answerThink.empty());
    EXPECT_EQ(l.Find("unknownKey"), nullptr);
    // Find looks up single texts, so a list member gives null just like an unknown name.
    EXPECT_EQ(l.Find("quotes"), nullptr);

    const auto& keys = LocaliseJSON::Keys();
    // The positions checked here pin the order of the keys, so inserting or moving one before them
    // shows up; with 133 keys the last is at index 132.
    ASSERT_EQ(keys.size(), 133u);
    EXPECT_EQ(keys.front(), "newGame");
    EXPECT_EQ(keys[5], "answerThink");
    EXPECT_EQ(keys[56], "quotes");
    EXPECT_EQ(keys[111], "levelUp");
    EXPECT_EQ(keys[121], "timeUp");
    EXPECT_EQ(keys.back(), "loadingLabel");
    // Written back, the record gives every key once.
    Json back = l;
    EXPECT_EQ(back.size(), 133u);
    EXPECT_EQ(back["newGame"], "Play");
}

TEST_F(LocalisationTest, ListAndUnknownKeysGiveNoTextAndDoNotFailTheCaller) {
    Localisation* l = Start("EN");
    // The list members, an unknown name, an empty one, and NewGame, which differs from a real key
    // by its capital alone.
    for (const char* key : {"quotes", "answerThink", "noSuchKey", "", "NewGame"})
        EXPECT_EQ(l->GetLocalisedValue(key), "") << key;
}

TEST_F(LocalisationTest, CallTextsAndQuotesAreDrawnFromTheGamesChance) {
    Localisation* l = Start("EN");
    // With a single quote, whatever is drawn must give index 0.
    l->locale.quotes = {"only"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(l->GetQuote(), "only");

    l->locale.answerThink = {"a", "b", "c"};
    // Scripted draws are used up in the order they were queued: 2 picks "c" from the three, then 0
    // picks "a".
    Chance::game().Script(2);
    Chance::game().Script(0);
    EXPECT_EQ(l->GetCallText(), "c");
    EXPECT_EQ(l->GetCallText(), "a");

    // Empty lists give an empty text, as there is no index to draw.
    l->locale.answerThink.clear();
    l->locale.quotes.clear();
    EXPECT_EQ(l->GetCallText(), "");
    EXPECT_EQ(l->GetQuote(), "");
}

TEST_F(LocalisationTest, TheMatchVariationIsTheEditionIndexAndZeroForAnythingElse) {
    Localisation* l = Start("EN");
    // The number is the code's position in the edition list, so RU gives 14 while "ru" and "RUS"
    // fall back to 0. EN also stands at 0, so the result does not tell it from an unknown code.
    const std::pair<const char*, int> cases[] = {{"EN", 0},  {"BR", 1}, {"GR", 7}, {"PR", 12}, {"RU", 14},
                                                 {"VI", 16}, {"ru", 0}, {"", 0},   {"XX", 0},  {"RUS", 0}};
    for (auto& [code, index] : cases) {
        l->curLang = code;
        EXPECT_EQ(l->GetMultiplayerVariationNo(), index) << code;
    }
}

TEST(LocalisationEditions, StorePagesUseTheLowerCaseCode) {
    EXPECT_EQ(Localisation::StorePage("PR"), "market://details?id=com.tellami.vantaro.pr");
    EXPECT_EQ(Localisation::ApplicationPackage("VI"), "com.tellami.vantaro.vi");
    EXPECT_EQ(Localisation::EditionCodes()[8], std::string("HU"));
}

TEST_F(LocalisationTest, ASecondLocalisationRemovesItsObjectAndTheFirstStays) {
    Localisation* first = Start("EN");
    auto* other = w.Make("Other");
    other->AddComponent<Localisation>();
    // The second object is gone after a frame has run, so the check has to wait for one.
    w.Frames(1);
    EXPECT_EQ(Localisation::_instance, first);
    EXPECT_EQ(w->Find("Other"), nullptr);
}

TEST(LocalisationBuildEdition, TheLangResourceIsReadInUpperCaseWithoutLineBreaks) {
    TestWorld w;
    ResourceRoot root;
    // The Windows line break and the small letters must both be dealt with to give GR.
    root.Write("lang.txt", "gr\r\n");
    EXPECT_EQ(Localisation::BuildEditionCode(), "GR");
    root.Write("lang.txt", "xx\n");
    // Writing the file anew is not enough, as the first read is cached; setting the same root
    // again makes the next call read "xx", which is no edition and gives EN.
    Resources::SetRoot(Resources::Root());  // forgets the cached resource
    EXPECT_EQ(Localisation::BuildEditionCode(), "EN");
    EXPECT_TRUE(w.Logged("holds no edition code", LogLevel::Warning));
}

}  // namespace
