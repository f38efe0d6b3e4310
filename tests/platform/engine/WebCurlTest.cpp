// The curl backend against a tiny HTTP server on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/engine/Web.h"

namespace {

// Listens on 127.0.0.1 on a free port, takes one connection, reads one request and sends the
// given raw answer. With an empty answer it holds the connection until the client drops it.
class OneShotServer {
public:
    // Port 0 lets the kernel pick a free port, which getsockname then reads back for Url. The
    // thread starts last, once listener_ and port_ are set. Since the socket already listens by
    // then, a client may connect before Serve reaches accept.
    explicit OneShotServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 1) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    // Joins before closing, because Serve may still be polling or accepting on the listener.
    ~OneShotServer() {
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // What the client sent; waits for the server to finish.
    std::string Received() {
        // The join also orders the server thread's writes to received_ before this read. The
        // joinable check lets the destructor run after it without joining twice.
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    void Serve() {
        pollfd p{listener_, POLLIN, 0};
        // Gives up after ten seconds, so a client that never connects cannot block the join
        // forever.
        if (poll(&p, 1, 10000) != 1) return;
        int client = accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        ReadRequest(client);
        // This wait has no time limit, and the destructor joins the thread, so a test that passes
        // an empty answer must end its transfer before the server goes out of scope.
        if (answer_.empty()) {
            char byte;
            while (recv(client, &byte, 1, 0) > 0) {
            }
        } else {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
            // SIGPIPE that would end the test process.
            send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        }
        close(client);
    }

    // Reads until the headers and the announced body are in, since recv may deliver them in
    // pieces. need stays npos until the blank line is found and is then the full request size:
    // with a 57 byte form body, headerEnd + 4 + 57. A timeout, an error or an early close leaves
    // received_ with what came so far.
    void ReadRequest(int client) {
        char buffer[4096];
        size_t need = std::string::npos;
        while (need == std::string::npos || received_.size() < need) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) return;
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            received_.append(buffer, static_cast<size_t>(n));
            auto headerEnd = received_.find("\r\n\r\n");
            if (need == std::string::npos && headerEnd != std::string::npos) {
                size_t length = 0;
                auto at = received_.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", and stoul stops at the line end. The
                // check against headerEnd keeps the same words inside a body from counting;
                // without the header the length stays 0.
                if (at != std::string::npos && at < headerEnd) length = std::stoul(received_.substr(at + 16));
                need = headerEnd + 4 + length;
            }
        }
    }

    std::string answer_;
    std::string received_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The blank line follows extra directly, so each header in extra must bring its own "\r\n". The
// length is taken from the body: "broken" gives Content-Length: 6.
std::string Answer(const std::string& status, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extra + "\r\n" + body;
}

// The frame loop, until the request is done or ten seconds have passed.
bool PumpUntilDone(const WebRequest& request) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.isDone() && std::chrono::steady_clock::now() < deadline) {
        Web::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asks again, so a request that finished in the last Pump before the deadline still counts as
    // done.
    return request.isDone();
}

// The backend is static state in Web, so each test installs its own and TearDown removes it before
// the next one.
class WebCurlTest : public ::testing::Test {
protected:
    void SetUp() override { Web::SetBackend(CreateCurlWebBackend({2, 10, 5})); }
    void TearDown() override { Web::SetBackend(nullptr); }
};

}  // namespace

TEST_F(WebCurlTest, GetDeliversStatusAndBodyOnTheMainThread) {
    OneShotServer server(Answer("200 OK", R"({"is_request_in_eea_or_unknown":true})"));
    auto request = WebRequest::Get(server.Url("/getconfig/pubvendors"));
    request->Send();
    ASSERT_TRUE(PumpUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), R"({"is_request_in_eea_or_unknown":true})");
    // rfind with position 0 looks at the very start alone, which makes this a "starts with" check.
    EXPECT_EQ(server.Received().rfind("GET /getconfig/pubvendors HTTP/1.1\r\n", 0), 0u);
}

TEST_F(WebCurlTest, FormPostSendsTheEncodedBodyInOnePiece) {
    OneShotServer server(Answer("200 OK", "Form upload complete"));
    auto request = WebRequest::Post(server.Url("/call-back/soso.php"),
                                    {{"version", "1.0.4"}, {"comment", "too easy & wrong?"}, {"questionId", "17"}});
    request->Send();
    ASSERT_TRUE(PumpUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::Success);

    std::string sent = server.Received();
    // Form encoding turns a space into "+", "&" into "%26" and "?" into "%3F", so the "&" inside
    // the comment cannot be taken for a field separator.
    std::string body = "version=1.0.4&comment=too+easy+%26+wrong%3F&questionId=17";
    EXPECT_EQ(sent.rfind("POST /call-back/soso.php HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(sent.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(sent.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(sent.find("chunked"), std::string::npos);
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), body);
}

TEST_F(WebCurlTest, ServerErrorIsAProtocolErrorThatKeepsTheBody) {
    OneShotServer server(Answer("500 Internal Server Error", "broken"));
    auto request = WebRequest::Get(server.Url("/admin/getjson.php"));
    request->Send();
    ASSERT_TRUE(PumpUntilDone(*request));
    // An HTTP answer did arrive, so the status and body stay readable, unlike a ConnectionError,
    // where the refused port below leaves the code at 0.
    EXPECT_EQ(request->result(), WebResult::ProtocolError);
    EXPECT_EQ(request->responseCode(), 500);
    EXPECT_EQ(request->text(), "broken");
    EXPECT_FALSE(request->error().empty());
}

TEST_F(WebCurlTest, RefusedPortIsAConnectionError) {
    // A port that was free a moment ago and has no listener now.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);

    auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    request->Send();
    ASSERT_TRUE(PumpUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_FALSE(request->error().empty());
}

TEST_F(WebCurlTest, RedirectToAnotherSchemeIsNotFollowed) {
    // The server answers one connection with this redirect, and the error must name the refused
    // scheme.
    OneShotServer server(Answer("302 Found", "", "Location: ftp://127.0.0.1:1/x\r\n"));
    auto request = WebRequest::Get(server.Url("/moved"));
    request->Send();
    ASSERT_TRUE(PumpUntilDone(*request));
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    EXPECT_NE(request->error().find("ftp"), std::string::npos) << request->error();
}

TEST_F(WebCurlTest, ReplacingTheBackendAbortsATransferInFlight) {
    OneShotServer server("");  // never answers
    auto request = WebRequest::Get(server.Url("/slow"));
    request->Send();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Nothing pumps after this call, so the request has to be finished as aborted inside
    // SetBackend itself.
    Web::SetBackend(nullptr);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebResult::ConnectionError);
    EXPECT_EQ(request->error(), "request aborted");
}
