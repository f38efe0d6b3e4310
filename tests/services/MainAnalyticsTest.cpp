/*
 * Checks the two forms MainAnalytics posts, complaints and suggested questions, against a fake web
 * backend. A call records its request at once, while the answer arrives only as frames run,
 * because the fixture pumps Web from a frame hook. Tests therefore look at the request first, step
 * a few frames and then read the log for the outcome.
 */
#include "services/MainAnalytics.h"

#include <gtest/gtest.h>

#include "platform/engine/Settings.h"
#include "platform/headless/WebFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TestWorld.h"

namespace {

class MainAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        web = &WebFake::Install();
        Settings s;
        // The base address ends in a slash and the expected addresses hold just one before
        // "call-back", so joining must not double it.
        s.Set("serverBaseUrl", "https://maker.example/");
        Settings::SetCurrent(s);
        // Without this hook the scripted answers would not be delivered by stepping frames.
        tw->AddFrameHook([] { Web::Pump(); });
        PlayerPrefs::SetString("language", "RU");
        analytics = tw.Make("Analytics")->AddComponent<MainAnalytics>();
    }
    void TearDown() override {
        // Runs while tw still exists, and puts the process-wide backend and settings back for
        // later tests.
        Web::SetBackend(nullptr);
        Settings::SetCurrent(Settings());
    }

    // With no request it hands back a blank record, so the test fails on its expectations instead
    // of indexing an empty list.
    WebRequestRecord OnlyRequest() {
        auto requests = web->Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? WebRequestRecord{} : requests[0];
    }

    TestWorld tw;
    WebFake* web = nullptr;
    MainAnalytics* analytics = nullptr;
};

TEST_F(MainAnalyticsTest, AComplaintPostsTheFormToTheMakersServer) {
    web->Respond("/call-back/soso.php", 200, "ok");
    analytics->SendBadQuestion("Two answers fit & one is 50%", 57);
    auto r = OnlyRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "https://maker.example/call-back/soso.php");
    EXPECT_EQ(r.fields, (FormFields{{"version", "1.0.4"},
                                    {"comment", "Two answers fit & one is 50%"},
                                    {"questionId", "57"},
                                    {"language", "RU"}}));
    // Form encoding turns a space into +, & into %26 and % into %25, so the player's own & cannot
    // split the comment into two fields.
    EXPECT_EQ(FormUrlEncode(r.fields),
              "version=1.0.4&comment=Two+answers+fit+%26+one+is+50%25&questionId=57&language=RU");
    EXPECT_TRUE(tw.Logged("RU", LogLevel::Info));
    // Sending alone must not count as success; the message is due after the answer has come in.
    EXPECT_FALSE(tw.Logged("Form upload complete!", LogLevel::Info));
    tw.Frames(2);
    EXPECT_TRUE(tw.Logged("Form upload complete!", LogLevel::Info));
}

TEST_F(MainAnalyticsTest, ASuggestionAlwaysCarriesAnEmptyDifficulty) {
    web->Respond("/call-back/userquestions.php", 200, "");
    analytics->SuggestQuestion("Capital of Peru?", "Lima", "Cusco", "Quito", "La Paz");
    auto r = OnlyRequest();
    EXPECT_EQ(r.url, "https://maker.example/call-back/userquestions.php");
    EXPECT_EQ(r.fields, (FormFields{{"language", "RU"},
                                    {"question", "Capital of Peru?"},
                                    {"rightAnswer", "Lima"},
                                    {"wrongAnswer1", "Cusco"},
                                    {"wrongAnswer2", "Quito"},
                                    {"wrongAnswer3", "La Paz"},
                                    {"difficulty", ""}}));
    tw.Frames(2);
    EXPECT_TRUE(tw.Logged("Form upload complete!", LogLevel::Info));
}

TEST_F(MainAnalyticsTest, FailuresAreLoggedAndNeverTakenForSuccess) {
    struct Case {
        long status;  // 0: no answer at all
        std::string logged;
    };
    for (const Case& c :
         std::vector<Case>{{500, "Server error: 500"}, {404, "Server error: 404"}, {0, "no response scripted"}}) {
        // All rounds share one world, so an error logged by an earlier round would otherwise
        // satisfy this one.
        tw.logs.clear();
        web->ClearResponses();
        // For status 0 nothing is scripted, and the fake's own "no response scripted" error is
        // what must reach the log.
        if (c.status) web->Respond("soso.php", c.status, "{}");
        analytics->SendBadQuestion("typo", 3);
        tw.Frames(2);
        EXPECT_TRUE(tw.Logged(c.logged, LogLevel::Error)) << c.status;
        EXPECT_FALSE(tw.Logged("Form upload complete!", LogLevel::Info)) << c.status;
        EXPECT_EQ(web->Requests().size(), 1u) << "nothing is sent again";
    }
}

TEST_F(MainAnalyticsTest, AFullAddressIsPostedAsItIs) {
    analytics->sendQuestURL = "https://other.example/form";
    analytics->SendBadQuestion("x", 1);
    EXPECT_EQ(OnlyRequest().url, "https://other.example/form");
}

}  // namespace
