/*
 * Checks form encoding, scheme parsing and the ways a web request is refused, without any network.
 * The plain tests call the encoding and scheme functions directly. The fixture tests send requests
 * through the one backend slot that Web holds, which a test either fills with a fake or leaves
 * empty.
 */
#include "platform/engine/Web.h"

#include <gtest/gtest.h>

#include "platform/headless/WebFake.h"

namespace {

class WebTest : public ::testing::Test {
protected:
    // The backend outlives a single test, so a fake left installed here would answer in the test
    // that expects no backend.
    void TearDown() override { Web::SetBackend(nullptr); }
};

}  // namespace

TEST(WebUrl, FormEncodingKeepsOnlyUnreservedBytes) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Escaping works on bytes: ç is C3 A7 in UTF-8 and becomes %C3%A7. A space turns into +, so a
    // literral + has to become %2B to stay distinct.
    const Case cases[] = {
        {"version", "version"},
        {"a b", "a+b"},
        {"a+b", "a%2Bb"},
        {"x=1&y=2", "x%3D1%26y%3D2"},
        {"*-._~", "*-._%7E"},
        {"100%", "100%25"},
        {"ç ü", "%C3%A7+%C3%BC"},
        {"line\nbreak", "line%0Abreak"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FormUrlEncode(c.in), c.out);
    }
}

TEST(WebUrl, FormBodyJoinsEncodedFieldsInOrder) {
    FormFields fields{{"version", "1.0.4"}, {"comment", "wrong & bad?"}, {"difficulty", ""}};
    EXPECT_EQ(FormUrlEncode(fields), "version=1.0.4&comment=wrong+%26+bad%3F&difficulty=");
    EXPECT_EQ(WebRequest::Post("http://h/x", fields)->FormBody(), FormUrlEncode(fields));
    EXPECT_EQ(WebRequest::Get("http://h/x")->FormBody(), "");
}

TEST(WebUrl, SchemeIsLowerCasedAndMustBeWellFormed) {
    EXPECT_EQ(UrlScheme("HTTPS://example.com"), "https");
    EXPECT_EQ(UrlScheme("market://details?id=x"), "market");
    EXPECT_EQ(UrlScheme("svn+ssh://h"), "svn+ssh");
    // The slash before the colon cannot be part of a scheme, so this colon belongs to the path.
    EXPECT_EQ(UrlScheme("example.com/a:b"), "");
    EXPECT_EQ(UrlScheme("1http://h"), "");
    EXPECT_EQ(UrlScheme(":nothing"), "");
    EXPECT_EQ(UrlScheme(" http://h"), "");
}

TEST_F(WebTest, OnlyHttpAddressesReachTheBackend) {
    WebFake& fake = WebFake::Install();
    fake.Respond("", 200, "ok");
    for (const char* url : {"ftp://h/x", "file:///etc/passwd", "gopher://h", "h/x", "javascript:alert(1)"}) {
        SCOPED_TRACE(url);
        auto request = WebRequest::Get(url);
        request->Send();
        // Refused at once, not on a later frame.
        EXPECT_TRUE(request->isDone());
        EXPECT_EQ(request->result(), WebResult::ConnectionError);
        EXPECT_NE(request->error().find("only http and https"), std::string::npos);
    }
    EXPECT_TRUE(fake.Requests().empty());

    auto upper = WebRequest::Get("HTTP://h/x");
    upper->Send();
    EXPECT_EQ(fake.Requests().size(), 1u);
}

TEST_F(WebTest, WithoutABackendRequestsFailAtOnce) {
    auto request = WebRequest::Post("https://h/admin/getjson.php", {{"tag_name", "version"}});
    // An unsent request already reads InProgress, so this result does not prove that anything was
    // sent.
    EXPECT_EQ(request->result(), WebResult::InProgress);
    request->Send();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    EXPECT_EQ(request->error(), "no web backend");
}
