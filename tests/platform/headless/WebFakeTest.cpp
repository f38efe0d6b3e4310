/*
 * Checks the scripted web backend that replaces the network in tests. A test scripts answers with
 * Respond, sends requests and calls Web::Pump to complete them. Requests are recorded when they
 * are sent, and an answer is found by looking for a scripted part within the address.
 */
#include "platform/headless/WebFake.h"

#include <gtest/gtest.h>

namespace {

class WebFakeTest : public ::testing::Test {
protected:
    void TearDown() override { Web::SetBackend(nullptr); }

    std::shared_ptr<WebRequest> Sent(std::shared_ptr<WebRequest> request) {
        request->Send();
        return request;
    }

    // GoogleTest builds a new fixture object for each test, so this initializer installs the fake
    // before the test body runs.
    WebFake& fake = WebFake::Install();
};

}  // namespace

TEST_F(WebFakeTest, RecordsEveryRequestAndHandsTheListOverOnce) {
    Sent(WebRequest::Post("https://maker.test/call-back/soso.php", {{"version", "1.0.4"}, {"comment", "a b"}}));
    Sent(WebRequest::Get("https://ads.test/getconfig/pubvendors"));
    Sent(WebRequest::GetTexture("https://img.test/avatar.png"));

    // Taking the list empties the fake's record, so it is kept in a variable for the checks below.
    auto requests = fake.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].url, "https://maker.test/call-back/soso.php");
    EXPECT_EQ(requests[0].fields, (FormFields{{"version", "1.0.4"}, {"comment", "a b"}}));
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_TRUE(requests[1].fields.empty());
    EXPECT_TRUE(requests[2].texture);
    EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(WebFakeTest, AnswersArriveOnTheNextPumpNotBefore) {
    fake.Respond("/admin/getjson.php", 200, R"({"Additions":[]})");
    auto request = Sent(WebRequest::Post("https://maker.test/admin/getjson.php", {{"tag_name", "version"}}));
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->result(), WebResult::InProgress);

    Web::Pump();
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebResult::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), R"({"Additions":[]})");
    EXPECT_EQ(request->data().size(), request->text().size());
    EXPECT_EQ(request->error(), "");
}

TEST_F(WebFakeTest, StatusDecidesBetweenSuccessAndProtocolError) {
    struct Case {
        long status;
        WebResult result;
    };
    // Statuses up to 299 succeed. The redirect 301 is not followed and counts as an error.
    const Case cases[] = {{200, WebResult::Success},       {204, WebResult::Success},
                          {299, WebResult::Success},       {301, WebResult::ProtocolError},
                          {404, WebResult::ProtocolError}, {500, WebResult::ProtocolError}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The same part is scripted again in each round and must replace the earlier answer. If
        // the new one were only added behind it, the first 200 would win in all rounds.
        fake.Respond("/x", c.status, "body");
        auto request = Sent(WebRequest::Get("http://h/x"));
        Web::Pump();
        EXPECT_EQ(request->result(), c.result);
        EXPECT_EQ(request->responseCode(), c.status);
        EXPECT_EQ(request->text(), "body");  // kept for errors too, as servers explain there
        EXPECT_EQ(request->error().empty(), c.result == WebResult::Success);
    }
}

TEST_F(WebFakeTest, FirstMatchingPartWinsAndRescriptingReplacesIt) {
    fake.Respond("/call-back/", 200, "general");
    fake.Respond("/call-back/soso.php", 200, "specific");
    auto first = Sent(WebRequest::Get("http://h/call-back/soso.php"));
    Web::Pump();
    // Both parts occur in this address. The one scripted first wins, although the other is longer.
    EXPECT_EQ(first->text(), "general");

    // The new answer takes over the old place in the order. Moved to the end, it would now lose to
    // the specific one.
    fake.Respond("/call-back/", 503, "down");
    auto second = Sent(WebRequest::Get("http://h/call-back/soso.php"));
    Web::Pump();
    EXPECT_EQ(second->result(), WebResult::ProtocolError);
    EXPECT_EQ(second->text(), "down");
}

TEST_F(WebFakeTest, UnscriptedAddressesGetAConnectionError) {
    fake.Respond("/other", 200, "");
    auto request = Sent(WebRequest::Get("http://h/x"));
    Web::Pump();
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    // No server answered, so there is no status to report and the code stays 0.
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_EQ(request->error(), "no response scripted");
}

TEST_F(WebFakeTest, ARequestSentTwiceGoesOutOnce) {
    auto request = WebRequest::Get("http://h/x");
    request->Send();
    request->Send();
    EXPECT_EQ(fake.Requests().size(), 1u);
}

TEST_F(WebFakeTest, ReplacingTheBackendAbortsUnfinishedRequests) {
    fake.Respond("", 200, "late");
    auto request = Sent(WebRequest::Get("http://h/x"));
    // There is no pump here: replacing the backend finishes the request itself, so nothing goes on
    // waiting for a backend that has been taken out.
    Web::SetBackend(nullptr);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    EXPECT_EQ(request->error(), "request aborted");
}
