/*
 * Checks that the questions package is opened in the background and then yields the database text
 * of the current language. The fixture points the streaming assets at the build's folder and adds
 * a frame hook that delivers finished opens, so nothing arrives unless frames run. A test creates
 * the loader, waits through frames for the package or a warning, and then reads the text.
 */
#include "menu/AssetsLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "menu/Localisation.h"
#include "platform/engine/Application.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TestWorld.h"

namespace {

class AssetsLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::Configure("", VANTARO_BUILD_DIR "/StreamingAssets");
        // The frame loop hands finished background opens to their requests.
        w->AddFrameHook([] { AssetBundle::PumpRequests(); });
    }
    void TearDown() override { Application::Reset(); }

    // The language is stored before Localisation is added, and Localisation is there before the
    // loader.
    AssetsLoader* Loader(const char* lang) {
        PlayerPrefs::SetString("language", lang);
        auto* o = w.Make("Loader");
        o->AddComponent<Localisation>();
        return o->AddComponent<AssetsLoader>();
    }
    // The open runs on a worker: frames until it has been handed over, for at most 5 s.
    void WaitForRequest(AssetsLoader* l) {
        // A warning from the loader also ends the wait, so the test without a package need not use
        // up the whole time.
        for (int i = 0; i < 5000 && !l->questionsBundle && !w.Logged("AssetsLoader:", LogLevel::Warning); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            w.Frames(1);
        }
    }

    TestWorld w;
};

TEST_F(AssetsLoaderTest, OpensTheQuestionsPackageInTheBackgroundAndReadsTheEditionsDatabase) {
    AssetsLoader* l = Loader("HU");
    EXPECT_EQ(l->GetDatabaseText(), "");
    EXPECT_TRUE(w.Logged("the database package is not open", LogLevel::Warning));
    // WaitForRequest stops at a logged warning, so those from the early read are dropped first.
    w.logs.clear();
    WaitForRequest(l);
    ASSERT_NE(l->questionsBundle, nullptr);
    EXPECT_TRUE(l->questionsBundle->path().ends_with("/StreamingAssets/questions"));
    // The console reads the package and the live loader through the registry.
    EXPECT_EQ(l->typeInfo()->FindField("questionsBundle")->get(l), Json({{"name", "questions"}, {"loaded", true}}));
    EXPECT_EQ(l->typeInfo()->FindField("_instance")->get(nullptr), "Loader");
    const std::string text = l->GetDatabaseText();
    EXPECT_NE(text.find("\"questions\""), std::string::npos);

    // The text follows curLang at the time of the call, from the package already open; a code
    // shaped like a path gives none.
    Localisation::_instance->curLang = "RO";
    EXPECT_NE(l->GetDatabaseText(), text);
    Localisation::_instance->curLang = "../x";
    EXPECT_EQ(l->GetDatabaseText(), "");
}

TEST_F(AssetsLoaderTest, ASecondLoaderRemovesItsObject) {
    AssetsLoader* first = Loader("EN");
    auto* other = w.Make("Other");
    other->AddComponent<AssetsLoader>();
    w.Frames(1);
    EXPECT_EQ(AssetsLoader::_instance, first);
    EXPECT_EQ(w->Find("Other"), nullptr);
}

TEST_F(AssetsLoaderTest, WithoutThePackageItLogsAndGivesNoText) {
    // Replaces the fixture's folder before the loader exists and can ask for its package.
    Application::Configure("", "/nonexistent-streaming-assets");
    AssetsLoader* l = Loader("EN");
    WaitForRequest(l);
    EXPECT_EQ(l->questionsBundle, nullptr);
    EXPECT_TRUE(w.Logged("AssetsLoader: no database package", LogLevel::Warning));
    EXPECT_EQ(l->GetDatabaseText(), "");
}

}  // namespace
