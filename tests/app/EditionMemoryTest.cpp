/*
 * Checks that a chosen edition is kept as a code in a file named edition and read back, and that
 * other contents read as an empty string. The fixture clears the test folder before and after each
 * test, and Put plants file contents by hand.
 */
#include "app/EditionMemory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct EditionMemoryTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("vantaro-edition-" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }
    void Put(const std::string& text) {
        fs::create_directories(dir);
        std::ofstream(dir / "edition") << text;
    }
};

TEST_F(EditionMemoryTest, AChosenEditionIsReadBackAtTheNextStart) {
    EXPECT_EQ(EditionMemory::Read(dir.string()), "") << "nothing chosen yet";
    std::string error;
    // Neither dir nor new exists yet, so Write has to create the folders itself.
    ASSERT_TRUE(EditionMemory::Write((dir / "new").string(), "TR", error)) << error;
    EXPECT_EQ(EditionMemory::Read((dir / "new").string()), "TR");
    ASSERT_TRUE(EditionMemory::Write((dir / "new").string(), "FR", error)) << error;
    EXPECT_EQ(EditionMemory::Read((dir / "new").string()), "FR");
}

TEST_F(EditionMemoryTest, AFileWithoutAnEditionCodeChoosesNothing) {
    // FRENCH and DE DE begin with a real code, so looking at the first two letters alone is not
    // enough.
    for (const char* text : {"", "XX\n", "fr\n", "../DE", "FRENCH", "DE DE"}) {
        Put(text);
        EXPECT_EQ(EditionMemory::Read(dir.string()), "") << text;
    }
}

TEST_F(EditionMemoryTest, AFolderThatCannotTakeTheFileIsReported) {
    fs::create_directories(dir / "edition.new");  // a folder where the file would be written
    std::string error;
    EXPECT_FALSE(EditionMemory::Write(dir.string(), "DE", error));
    EXPECT_NE(error.find("edition"), std::string::npos) << error;
    EXPECT_EQ(EditionMemory::Read(dir.string()), "");
}

}  // namespace
