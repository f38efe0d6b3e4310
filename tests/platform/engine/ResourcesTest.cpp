/*
 * Checks the loading of texts, sprites, fonts and audio clips by a path without extension under a
 * root folder. The fixture writes a small tree into a scratch folder and points the static
 * Resources at it; the tests then load from it and compare fields, or look at the warnings of a
 * load that gives null. The last test leaves the fixture aside and reads the tree made by the
 * build.
 */
#include "platform/engine/Resources.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/engine/AssetFixtures.h"

using namespace assetfixtures;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(root() / "Texts/greeting.json", "{\"hello\":1}");
        WriteFile(root() / "Texts/plain.txt", "plain");
        WriteFile(root() / "Texts/blob.bytes", "blob");
        WriteFile(root() / "Texts/both.json", "json wins");
        WriteFile(root() / "Texts/both.txt", "txt loses");
        // Two dots inside a name are not a step to the parent folder, so this one must load.
        WriteFile(root() / "Texts/dots..inside.txt", "dots");
        WriteFile(root() / "noext", "bare");
        WriteFile(root() / "Sprites/red.png", PngHeader(8, 3));
        WriteFile(root() / "Sprites/broken.png", "not a picture");
        WriteFile(root() / "Fonts/Sans.otf", "OTTO");
        WriteFile(root() / "Fonts/Serif.ttf", "true");
        WriteFile(root() / "Sounds/beep.wav", Wav(44100, 2, 22050));
        // Has the outer tags of a wave file but no chunks after them.
        WriteFile(root() / "Sounds/broken.wav", "RIFF....WAVE");
        // Beside the root, where an escaping path would land.
        WriteFile(scratch.path() / "outside.txt", "secret");
        Resources::SetRoot(root().string());
    }
    // Runs before the scratch folder is deleted with the fixture. The root is shared by the whole
    // process, so later tests must not be left with a folder that is gone.
    void TearDown() override { Resources::SetRoot(VANTARO_BUILD_DIR "/Resources"); }

    std::filesystem::path root() const { return scratch.path() / "root"; }

    ScratchDir scratch{"resources"};
};

TEST_F(ResourcesTest, TextTriesJsonThenTxtThenBytesThenNoExtension) {
    struct Case {
        const char* path;
        const char* text;
        const char* name;
    };
    for (const Case& c : {Case{"Texts/greeting", "{\"hello\":1}", "greeting"}, Case{"Texts/plain", "plain", "plain"},
                          Case{"Texts/blob", "blob", "blob"}, Case{"Texts/both", "json wins", "both"},
                          Case{"noext", "bare", "noext"}, Case{"Texts/dots..inside", "dots", "dots..inside"}}) {
        auto text = Resources::Load<TextAsset>(c.path);
        ASSERT_NE(text, nullptr) << c.path;
        EXPECT_EQ(text->text, c.text) << c.path;
        EXPECT_EQ(text->name, c.name) << c.path;
        // The path stays as it was asked for, without the extension that matched.
        EXPECT_EQ(text->path, c.path);
    }
}

TEST_F(ResourcesTest, SpriteTakesItsSizeFromThePngHeader) {
    auto sprite = Resources::Load<Sprite>("Sprites/red");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width, 8);
    EXPECT_EQ(sprite->height, 3);
    EXPECT_EQ(std::filesystem::path(sprite->file), root() / "Sprites/red.png");
}

TEST_F(ResourcesTest, FontIsFoundAsTtfOrOtf) {
    auto otf = Resources::Load<Font>("Fonts/Sans");
    auto ttf = Resources::Load<Font>("Fonts/Serif");
    ASSERT_NE(otf, nullptr);
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(std::filesystem::path(otf->file), root() / "Fonts/Sans.otf");
    EXPECT_EQ(std::filesystem::path(ttf->file), root() / "Fonts/Serif.ttf");
}

TEST_F(ResourcesTest, ClipReadsFrequencyChannelsAndLengthFromTheRiffHeader) {
    auto clip = Resources::Load<AudioClip>("Sounds/beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->frequency, 44100);
    EXPECT_EQ(clip->channels, 2);
    // 22050 frames at 44100 a second last half a second.
    EXPECT_FLOAT_EQ(clip->length, 0.5f);
    // The clip keeps the whole file, its header and the extra chunk before "fmt " included.
    EXPECT_EQ(clip->wav, Wav(44100, 2, 22050));
}

TEST_F(ResourcesTest, SecondLoadGivesTheSameObjectUntilTheRootChanges) {
    auto first = Resources::LoadText("Texts/plain");
    EXPECT_EQ(Resources::LoadText("Texts/plain"), first);
    EXPECT_EQ(Resources::LoadSprite("Sprites/red"), Resources::LoadSprite("Sprites/red"));

    // A new root must not answer from the old one's cache.
    WriteFile(scratch.path() / "other/Texts/plain.txt", "other");
    Resources::SetRoot((scratch.path() / "other").string());
    auto other = Resources::LoadText("Texts/plain");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->text, "other");
}

TEST_F(ResourcesTest, MissingOrUnreadableGivesNullAndOneWarning) {
    struct Case {
        const char* what;
        // Lets loads with different result types share one table.
        std::function<bool()> isNull;
    };
    std::vector<Case> cases{
        {"missing text", [] { return !Resources::LoadText("Texts/none"); }},
        {"missing sprite", [] { return !Resources::LoadSprite("Sprites/none"); }},
        {"missing font", [] { return !Resources::LoadFont("Fonts/none"); }},
        {"missing clip", [] { return !Resources::LoadAudioClip("Sounds/none"); }},
        {"text only as sprite", [] { return !Resources::LoadSprite("Texts/plain"); }},
        {"not a png", [] { return !Resources::LoadSprite("Sprites/broken"); }},
        {"not a wave", [] { return !Resources::LoadAudioClip("Sounds/broken"); }},
    };
    for (auto& c : cases) {
        // A new log for each case, so the count below covers a single load.
        WarningLog log;
        EXPECT_TRUE(c.isNull()) << c.what;
        EXPECT_EQ(log.lines.size(), 1u) << c.what;
    }
}

TEST_F(ResourcesTest, PathsThatLeaveTheRootAreRefused) {
    // The file outside does exist, so a null below comes from the refusal and not from a missing
    // file.
    ASSERT_TRUE(std::filesystem::exists(root() / "../outside.txt"));
    for (const char* path : {"../outside", "Texts/../../outside", "..", "/etc/hostname", "Texts\\plain", ""}) {
        WarningLog log;
        EXPECT_EQ(Resources::LoadText(path), nullptr) << path;
        // The word tells a refused path from one that was merely not found.
        EXPECT_TRUE(log.Contains("refused")) << path;
    }
    // The length of 16 keeps the zero byte and the ".txt" after it; without it the string would
    // end after 11 characters and look like a good path.
    EXPECT_FALSE(Resources::IsSafeRelativePath(std::string("Texts/plain\0.txt", 16)));
}

// The tree the content step builds beside the programs.
TEST(ResourcesBuildTree, HoldsEditionSpriteAndFont) {
    Resources::SetRoot(VANTARO_BUILD_DIR "/Resources");
    auto lang = Resources::LoadText("lang");
    ASSERT_NE(lang, nullptr);
    // The whole text must match, so a newline after the two letters fails too.
    EXPECT_TRUE(std::regex_match(lang->text, std::regex("[A-Z]{2}"))) << "\"" << lang->text << "\"";

    auto white = Resources::LoadSprite("Sprites/ui/white");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->width, 8);
    EXPECT_EQ(white->height, 8);

    EXPECT_NE(Resources::LoadFont("Fonts/Lato-Regular"), nullptr);
}

}  // namespace
