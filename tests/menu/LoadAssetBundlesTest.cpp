/*
 * Covers the path from packages on disk to the game: choosing the bundles folder, loading a
 * question database by edition code, filling the sound fields, and the question bank's reload on a
 * language event. The fixture works on the build's own packages, while the folder tests lay out
 * temporary directories. Components are wired before they wake, because the loader fills the sound
 * script it finds at that moment. One question package is open at a time, and loading another
 * closes it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "menu/LoadAssetBundles.h"
#include "menu/Localisation.h"
#include "platform/engine/Application.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/questdb/QuestDatabase.h"
#include "quiz/QuestionsHolder.h"
#include "quiz/SoundControl.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

const std::string kStreaming = VANTARO_BUILD_DIR "/StreamingAssets";

// The build's packages as the streaming-assets folder; the folders are put back afterwards.
class LoadAssetBundlesTest : public ::testing::Test {
protected:
    void SetUp() override { Application::Configure("", kStreaming); }
    void TearDown() override { Application::Reset(); }

    // Fields are set before the loader wakes, as a scene sets them.
    LoadAssetBundles* MakeLoader(SoundControl** sound = nullptr) {
        auto* o = w.Make("Bundles");
        // An inactive object keeps its new components from waking. Activating it after soundScript
        // is set lets the loader find the field filled.
        o->SetActive(false);
        auto* s = o->AddComponent<SoundControl>();
        auto* l = o->AddComponent<LoadAssetBundles>();
        l->soundScript = s;
        o->SetActive(true);
        if (sound) *sound = s;
        return l;
    }

    TestWorld w;
};

TEST_F(LoadAssetBundlesTest, TheDatabaseComesFromThePackageOfTheLowerCaseCode) {
    LoadAssetBundles* loader = MakeLoader();
    EXPECT_EQ(loader->bundlesFolder, "/androidBundles");
    auto text = loader->LoadQuestions("PR");
    ASSERT_NE(text, nullptr);
    // The asset keeps the code's capitals, databasePR, while the package file uses small letters,
    // datapr.
    EXPECT_EQ(text->name, "databasePR");
    ASSERT_NE(loader->questionsBundle, nullptr);
    EXPECT_TRUE(loader->questionsBundle->path().ends_with("/androidBundles/datapr"));
    EXPECT_NE(text->text.find("\"questions\""), std::string::npos);
}

TEST_F(LoadAssetBundlesTest, ASecondLoadClosesTheFirstPackageAndItsTextStaysReadable) {
    LoadAssetBundles* loader = MakeLoader();
    auto first = loader->LoadQuestions("PR");
    ASSERT_NE(first, nullptr);
    // Keeps hold of the first package, because the second load puts another in the loader's field
    // and its state could not be asked afterwards.
    auto firstBundle = loader->questionsBundle;
    // A copy of the characters, to compare with the asset's own text once its package is closed.
    const std::string firstText = first->text;

    auto second = loader->LoadQuestions("DE");
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(firstBundle->isLoaded());
    EXPECT_TRUE(loader->questionsBundle->isLoaded());
    EXPECT_EQ(first->text, firstText);
    EXPECT_EQ(second->name, "databaseDE");

    // The same package again: the closed one no longer holds the file.
    EXPECT_NE(loader->LoadQuestions("DE"), nullptr);
}

// What ships must play: every edition's database covers the ladder with no question left out.
TEST_F(LoadAssetBundlesTest, EveryEditionsDatabaseCoversTheLadder) {
    LoadAssetBundles* loader = MakeLoader();
    for (const char* code :
         {"EN", "BR", "CO", "DE", "ES", "FR", "GB", "GR", "HU", "IT", "NL", "PL", "PR", "RO", "RU", "TR", "VI"}) {
        auto text = loader->LoadQuestions(code);
        ASSERT_NE(text, nullptr) << code;
        QuestDatabaseResult r = QuestDatabase::Parse(text->text);
        EXPECT_TRUE(r.parsed) << code << ": " << r.error;
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(r.problems.empty()) << code << ": " << r.problems.front();
        EXPECT_TRUE(r.missingDifficulties.empty()) << code;
    }
}

TEST_F(LoadAssetBundlesTest, ACodeThatIsNoEditionOrHasNoPackageLoadsNothing) {
    LoadAssetBundles* loader = MakeLoader();
    // An unknown code, an empty one, two shaped like paths, and PRX, which shows that a valid code
    // at the front is not enough. Between them they must produce both warnings below.
    for (const char* code : {"XX", "", "../sounds", "p/", "PRX"}) {
        EXPECT_EQ(loader->LoadQuestions(code), nullptr) << code;
        EXPECT_EQ(loader->questionsBundle, nullptr) << code;
    }
    EXPECT_TRUE(w.Logged("no question package", LogLevel::Warning));
    EXPECT_TRUE(w.Logged("is not an edition code", LogLevel::Warning));
}

TEST_F(LoadAssetBundlesTest, TheEighteenClipsAreFilledByAssetName) {
    SoundControl* s = nullptr;
    MakeLoader(&s);
    // Pairs the asset name with the address of the field it belongs in, since the two often
    // differ: Question11 fills question11_15. Comparing the clip's name afterwards would reveal
    // two fields filled the wrong way round.
    const std::pair<const char*, std::shared_ptr<AudioClip>*> clips[] = {
        {"pods", &s->clickClip},
        {"claps", &s->clapSound},
        {"TouchSound", &s->hintSound},
        {"GameStart", &s->gameStart},
        {"Question1_5", &s->question1_5},
        {"Question6_10", &s->question6_10},
        {"Question11", &s->question11_15},
        {"Question15", &s->question15},
        {"RightAnswer", &s->rightSound},
        {"WrongAnswer", &s->wrongSound},
        {"50x50", &s->hint50x50Sound},
        {"CallFriend", &s->hintCallSound},
        {"ZalHelp", &s->hintZalSound},
        {"SecondChance", &s->secondChanceSound},
        {"AnswerAccepted", &s->chooseAnswerSound},
        {"chooseAnswer", &s->chooseAnswerInitial},
        {"time_up", &s->outTimeSound},
        {"win", &s->winSound},
    };
    for (auto& [name, field] : clips) {
        ASSERT_NE(*field, nullptr) << name;
        EXPECT_EQ((*field)->name, name);
        EXPECT_GT((*field)->length, 0.0f) << name;
    }
}

TEST(LoadAssetBundlesFolder, PhonesHaveTheirFolderAndOtherPlatformsTakeWhatExistsIosFirst) {
    fs::path root = fs::temp_directory_path() / ("vantaro-bundles-" + std::to_string(::getpid()));
    fs::remove_all(root);
    struct Case {
        bool ios, android;
        const char* platform;
        const char* expected;
    };
    // Android and IPhonePlayer get their own folder whether or not it exists: Android with just
    // iosBundles present still gives /androidBundles. Another platform takes iosBundles if it is
    // there, then androidBundles, and an empty string when neither is.
    const Case cases[] = {
        {true, true, "LinuxPlayer", "/iosBundles"},    {false, true, "LinuxPlayer", "/androidBundles"},
        {true, false, "LinuxPlayer", "/iosBundles"},   {false, false, "LinuxPlayer", ""},
        {false, false, "Android", "/androidBundles"},  {true, false, "Android", "/androidBundles"},
        {false, false, "IPhonePlayer", "/iosBundles"},
    };
    for (const Case& c : cases) {
        // Starts each case from an empty root; otherwise the iosBundles of the first case would
        // still be there in the second, which expects /androidBundles.
        fs::remove_all(root);
        fs::create_directories(root);
        if (c.ios) fs::create_directories(root / "iosBundles");
        if (c.android) fs::create_directories(root / "androidBundles");
        EXPECT_EQ(LoadAssetBundles::ChooseBundlesFolder(c.platform, root.string()), c.expected)
            << c.platform << " ios " << c.ios << " android " << c.android;
    }
    fs::remove_all(root);
}

TEST(LoadAssetBundlesFolder, WithoutPackagesTheLoaderWarnsAndTheGameStaysSilent) {
    fs::path root = fs::temp_directory_path() / ("vantaro-nobundles-" + std::to_string(::getpid()));
    // The root exists but holds no bundles folder, which is the case the warning is for.
    fs::create_directories(root);
    TestWorld w;
    Application::Configure("", root.string());
    auto* o = w.Make("Bundles");
    o->SetActive(false);
    auto* s = o->AddComponent<SoundControl>();
    auto* l = o->AddComponent<LoadAssetBundles>();
    l->soundScript = s;
    o->SetActive(true);
    EXPECT_TRUE(w.Logged("NO ASSET BUNDLES!!!", LogLevel::Warning));
    EXPECT_EQ(l->soundsBundle, nullptr);
    EXPECT_EQ(s->winSound, nullptr);
    EXPECT_EQ(l->LoadQuestions("DE"), nullptr);
    // This test stands outside the fixture, so it must undo its own Configure.
    Application::Reset();
    fs::remove_all(root);
}

// The bank follows the language: each language event loads the database of curLang, a
// language without a package keeps what the bank had, and a disabled bank does not listen.
TEST_F(LoadAssetBundlesTest, TheBankLoadsTheDatabaseOfEachLanguageEvent) {
    // The stored language has to be there before Localisation is added, as the first event below
    // is to load German.
    PlayerPrefs::SetString("language", "DE");
    auto* root = w.Make("Game");
    auto* lang = root->AddComponent<Localisation>();
    auto* loader = root->AddComponent<LoadAssetBundles>();
    auto* bank = root->AddComponent<QuestionsHolder>();
    bank->assetBunlesLoader = loader;
    w.Wake(root);
    // Waking alone loads no questions; the bank waits for the event.
    EXPECT_TRUE(bank->questions.questions.empty());

    Localisation::LangChange.Raise();
    ASSERT_FALSE(bank->questions.questions.empty());
    // A copy, since later loads may replace the bank's questions. It serves as the mark of the
    // German database in the checks below.
    const std::string german = bank->questions.questions[0].Question;
    // Every one of the fifteen difficulties must have a daily question.
    for (int d = 1; d <= 15; ++d) EXPECT_NE(bank->GetDailyQuestionForDifficulty(d, 1), nullptr) << d;

    // Setting curLang does nothing by itself; the event that follows makes the bank read it. XX
    // has no package, so the German questions stay.
    lang->curLang = "XX";
    Localisation::LangChange.Raise();
    EXPECT_EQ(bank->questions.questions.at(0).Question, german);
    EXPECT_TRUE(w.Logged("keeping the previous one", LogLevel::Warning));

    lang->curLang = "PR";
    // With PR set and the bank disabled, the event must leave the German questions alone. Raising
    // it again after enabling brings the new ones, which shows that the bank listens once more.
    bank->setEnabled(false);
    Localisation::LangChange.Raise();
    EXPECT_EQ(bank->questions.questions.at(0).Question, german);
    bank->setEnabled(true);
    Localisation::LangChange.Raise();
    EXPECT_NE(bank->questions.questions.at(0).Question, german);
}

}  // namespace
