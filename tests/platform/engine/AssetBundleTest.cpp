/*
 * Builds small zip packages in a scratch folder and checks how AssetBundle opens them, hands out
 * texts and clips, and closes them again. The class keeps a list of open packages across the whole
 * process, so a file can be open only once and each test has to end with that list empty.
 * Background opens finish only when the main thread pumps them. The last two tests read the
 * packages made by the build and compare the question databases with their sources.
 */
#include "platform/engine/AssetBundle.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <thread>

#include "platform/engine/AssetFixtures.h"

using namespace assetfixtures;
namespace fs = std::filesystem;

namespace {

// Writes a zip with the given entries, names exactly as given (including hostile ones).
void MakeZip(const fs::path& file, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    fs::create_directories(file.parent_path());
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failed ASSERT leaves only this function, so the calling test would go on without a
    // package.
    ASSERT_NE(archive, nullptr);
    for (auto& [name, bytes] : entries) {
        // The 0 tells libzip not to take ownership of the bytes. It reads them only in zip_close,
        // so the entries must stay alive until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    // The file is written here, so errors in the data or on the disk show up only in this result.
    ASSERT_EQ(zip_close(archive), 0);
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class AssetBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three usable entries and two whose names point outside the package. The sound has 11025
        // samples at 22050 per second, which makes half a second.
        MakeZip(package, {{"databaseEN.json", Bytes("{\"questions\":[]}")},
                          {"beep.wav", Wav(22050, 1, 11025)},
                          {"readme", Bytes("no extension")},
                          {"../evil", Bytes("escaped")},
                          {"/absolute.txt", Bytes("rooted")}});
    }
    // The bundles held by a test body are released before this runs, so anything still listed was
    // leaked or never closed.
    void TearDown() override { EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty()); }

    // Polls the frame loop's hook until the request is done, as a routine would.
    static void PumpUntilDone(AssetBundleCreateRequest& request) {
        // The deadline only keeps a stuck request from hanging the run. The caller has to check
        // isDone afterwards.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request.isDone() && std::chrono::steady_clock::now() < deadline) {
            AssetBundle::PumpRequests();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Must stay above package, since members are initialised in the order they are declared and
    // package uses its path.
    ScratchDir scratch{"bundles"};
    fs::path package = scratch.path() / "androidBundles/dataen";
};

TEST_F(AssetBundleTest, LoadsTextAndClipByAssetName) {
    auto bundle = AssetBundle::LoadFromFile(package.string());
    ASSERT_NE(bundle, nullptr);

    auto database = bundle->LoadAsset<TextAsset>("databaseEN");
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->text, "{\"questions\":[]}");
    EXPECT_EQ(database->name, "databaseEN");

    auto bare = bundle->LoadAsset<TextAsset>("readme");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->text, "no extension");

    auto clip = bundle->LoadAsset<AudioClip>("beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->frequency, 22050);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_FLOAT_EQ(clip->length, 0.5f);

    // Loading a name again gives the same object, not a second copy.
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("databaseEN"), database);
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("beep"), clip);
}

TEST_F(AssetBundleTest, AbsentNamesAndWrongKindsGiveNone) {
    auto bundle = AssetBundle::LoadFromFile(package.string());
    ASSERT_NE(bundle, nullptr);
    // Assets go by their name without the extension, so the full file names find nothing.
    for (const char* name : {"databaseDE", "databaseEN.json", "beep.wav", ""})
        EXPECT_EQ(bundle->LoadAsset<TextAsset>(name), nullptr) << name;
    // The entry exists but is a text, and asking for it as a clip gives null instead of a
    // conversion.
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("databaseEN"), nullptr);
}

TEST_F(AssetBundleTest, EntriesNamedOutsideThePackageAreIgnored) {
    // Must exist before the package is opened, because the warnings about the bad names come
    // during the opening.
    WarningLog log;
    auto bundle = AssetBundle::LoadFromFile(package.string());
    ASSERT_NE(bundle, nullptr);
    // The names keep the order of the archive and lose their extension; "readme" has none to lose.
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"databaseEN", "beep", "readme"}));
    for (const char* name : {"evil", "../evil", "absolute", "/absolute"})
        EXPECT_EQ(bundle->LoadAsset<TextAsset>(name), nullptr) << name;
    EXPECT_TRUE(log.Contains("../evil"));
    EXPECT_TRUE(log.Contains("/absolute.txt"));
}

TEST_F(AssetBundleTest, MissingOrNonZipFilesGiveNullAndAWarning) {
    WriteFile(scratch.path() / "notes.txt", "this is not an archive, only some text");
    // A path that does not exist, a file that is not a zip, and a folder.
    for (const fs::path& file :
         {scratch.path() / "androidBundles/sounds", scratch.path() / "notes.txt", scratch.path()}) {
        // A new log for each path, so that the count is that of one attempt.
        WarningLog log;
        EXPECT_EQ(AssetBundle::LoadFromFile(file.string()), nullptr) << file;
        EXPECT_EQ(log.lines.size(), 1u) << file;
    }
}

TEST_F(AssetBundleTest, UnloadKeepingObjectsLeavesTheirTextReadable) {
    auto bundle = AssetBundle::LoadFromFile(package.string());
    ASSERT_NE(bundle, nullptr);
    auto database = bundle->LoadAsset<TextAsset>("databaseEN");
    auto clip = bundle->LoadAsset<AudioClip>("beep");
    // False closes the package but leaves alone the objects already taken from it.
    bundle->Unload(false);

    EXPECT_EQ(database->text, "{\"questions\":[]}");
    EXPECT_FALSE(clip->wav.empty());
    EXPECT_FALSE(bundle->isLoaded());
    // This entry was not loaded before, so it would have to come from the closed package.
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("readme"), nullptr);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, UnloadAllObjectsEmptiesWhatWasTakenOut) {
    auto bundle = AssetBundle::LoadFromFile(package.string());
    ASSERT_NE(bundle, nullptr);
    auto database = bundle->LoadAsset<TextAsset>("databaseEN");
    auto clip = bundle->LoadAsset<AudioClip>("beep");
    bundle->Unload(true);

    // The pointers held here stay valid; it is the content behind them that is cleared.
    EXPECT_TRUE(database->text.empty());
    EXPECT_TRUE(clip->wav.empty());
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("databaseEN"), nullptr);
}

TEST_F(AssetBundleTest, AFileOpenOnceAtATime) {
    auto first = AssetBundle::LoadFromFile(package.string());
    ASSERT_NE(first, nullptr);
    {
        WarningLog log;
        // Another spelling of the same file is the same package.
        auto detour = (package.parent_path() / "../androidBundles/dataen").string();
        EXPECT_EQ(AssetBundle::LoadFromFile(detour), nullptr);
        EXPECT_TRUE(log.Contains("already loaded"));
    }
    // The refused attempt must neither add an entry nor close the first one.
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);

    // Unload is enough to free the file for another opening, even though first still holds the
    // object.
    first->Unload(false);
    auto again = AssetBundle::LoadFromFile(package.string());
    ASSERT_NE(again, nullptr);
    // The last owner letting go closes the package as well.
    again.reset();
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    // The bundle from this call is not kept, so it closes at the end of the statement and TearDown
    // finds the list empty.
    EXPECT_NE(AssetBundle::LoadFromFile(package.string()), nullptr);
}

TEST_F(AssetBundleTest, BackgroundOpenCompletesOnlyThroughPumpRequests) {
    auto request = AssetBundle::LoadFromFileAsync(package.string());
    auto missing = AssetBundle::LoadFromFileAsync((scratch.path() / "none").string());
    // Ample time for the worker; the result must still wait for the main thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Even a finished worker changes nothing the game can see until the pump runs: no result, no
    // flag and no entry in the list.
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->assetBundle, nullptr);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

    // Set up before the first pump, since that one may already complete the missing file and write
    // its warning.
    WarningLog log;
    PumpUntilDone(*request);
    PumpUntilDone(*missing);
    ASSERT_TRUE(request->isDone());
    ASSERT_NE(request->assetBundle, nullptr);
    EXPECT_NE(request->assetBundle->LoadAsset<TextAsset>("databaseEN"), nullptr);
    EXPECT_TRUE(missing->isDone());
    EXPECT_EQ(missing->assetBundle, nullptr);
    EXPECT_TRUE(log.Contains((scratch.path() / "none").string()));

    // A second background open of the open file fails when it completes.
    auto twice = AssetBundle::LoadFromFileAsync(package.string());
    // The first request still holds its bundle, so the file is open and this attempt has to fail.
    PumpUntilDone(*twice);
    EXPECT_TRUE(twice->isDone());
    EXPECT_EQ(twice->assetBundle, nullptr);
    EXPECT_TRUE(log.Contains("already loaded"));
}

// The packages the content step builds.
TEST(AssetBundleBuildTree, SoundsPackageHoldsEveryClip) {
    auto sounds = AssetBundle::LoadFromFile(VANTARO_BUILD_DIR "/StreamingAssets/androidBundles/sounds");
    // Needs the build's content step to have run; without its package the test fails here.
    ASSERT_NE(sounds, nullptr);
    for (const char* name : {"pods", "claps", "TouchSound", "GameStart", "Question1_5", "Question6_10", "Question11",
                             "Question15", "RightAnswer", "WrongAnswer", "50x50", "CallFriend", "ZalHelp",
                             "SecondChance", "AnswerAccepted", "chooseAnswer", "time_up", "win"}) {
        auto clip = sounds->LoadAsset<AudioClip>(name);
        ASSERT_NE(clip, nullptr) << name;
        // A frequency and length above zero show that the sound's header was read, not just that
        // the entry exists.
        EXPECT_GT(clip->frequency, 0) << name;
        EXPECT_GT(clip->length, 0) << name;
    }
}

TEST(AssetBundleBuildTree, EachDatabaseHasItsOwnPackageAndIsInTheQuestionsPackage) {
    const fs::path questions = VANTARO_SOURCE_DIR "/content/questions";
    // A source tree without databases skips the test instead of failing it.
    if (!fs::is_directory(questions)) GTEST_SKIP() << "no question databases yet";
    auto all = AssetBundle::LoadFromFile(VANTARO_BUILD_DIR "/StreamingAssets/questions");
    ASSERT_NE(all, nullptr);
    for (auto& file : fs::directory_iterator(questions)) {
        std::string stem = file.path().stem().string();  // "databaseDE"
        // Takes only names of "database" plus two characters, 8 + 2 = 10, such as "databaseDE";
        // other files in the folder are passed over.
        if (file.path().extension() != ".json" || stem.size() != 10 || stem.rfind("database", 0) != 0) continue;
        std::string code = stem.substr(8);
        std::string lower = code;
        // The package name has the code in small letters, so DE is found in "datade". The cast is
        // needed because tolower is undefined for negative values.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

        // Read as raw bytes, so that the comparison is exact down to the line ends.
        std::ifstream in(file.path(), std::ios::binary);
        std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto single = AssetBundle::LoadFromFile(VANTARO_BUILD_DIR "/StreamingAssets/androidBundles/data" + lower);
        ASSERT_NE(single, nullptr) << code;
        auto text = single->LoadAsset<TextAsset>(stem);
        ASSERT_NE(text, nullptr) << code;
        EXPECT_EQ(text->text, expected) << code;
        // The same asset name lives in two packages open at once, and each has to give its own
        // full text.
        auto fromAll = all->LoadAsset<TextAsset>(stem);
        ASSERT_NE(fromAll, nullptr) << code;
        EXPECT_EQ(fromAll->text, expected) << code;
    }
}

}  // namespace
