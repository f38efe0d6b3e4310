#pragma once
// Web requests: GET, form POST and image download.
//
// A request is made and sent on the main thread and runs in the background; its answer is put
// in place on a later frame, on the main thread, when the frame loop calls Web::Pump. A routine
// awaits it like any other AsyncOperation. Only http and https addresses are fetched.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/AsyncOperation.h"

// Form fields in the order they are sent.
using FormFields = std::vector<std::pair<std::string, std::string>>;

enum class WebMethod { Get, Post };
const char* WebMethodName(WebMethod method);  // "GET", "POST"

enum class WebResult {
    InProgress,       // not finished yet (or not sent)
    Success,          // the server answered 2xx
    ConnectionError,  // no answer: refused, timed out, bad address, TLS failure, aborted
    ProtocolError,    // the server answered, but not with 2xx; the body is still kept
};

// What a backend hands back for one request.
struct WebResponse {
    WebResult result = WebResult::ConnectionError;
    long responseCode = 0;  // HTTP status; 0 when no answer came
    std::string body;
    std::string error;  // empty on success

    // An answer of the server: 2xx is a success, anything else a protocol error.
    static WebResponse FromStatus(long status, std::string body);
    static WebResponse Failed(std::string error);
};

class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
public:
    static std::shared_ptr<WebRequest> Get(std::string url);
    // Sent as application/x-www-form-urlencoded, in one piece.
    static std::shared_ptr<WebRequest> Post(std::string url, FormFields formFields);
    // An image download: a GET whose bytes the renderer decodes when it shows them.
    static std::shared_ptr<WebRequest> GetTexture(std::string url);

    // Hands the request to the current backend; a second call does nothing. An address that
    // is not http or https, or a missing backend, fails at once with a connection error.
    void Send();

    WebMethod method() const { return method_; }
    const std::string& url() const { return url_; }
    const FormFields& formFields() const { return fields_; }
    bool isTexture() const { return texture_; }
    bool sent() const { return sent_; }
    std::string FormBody() const;  // the encoded POST body; empty for a GET

    WebResult result() const { return response_.result; }
    long responseCode() const { return response_.responseCode; }
    const std::string& text() const { return response_.body; }
    std::span<const uint8_t> data() const {
        return {reinterpret_cast<const uint8_t*>(response_.body.data()), response_.body.size()};
    }
    const std::string& error() const { return response_.error; }

private:
    friend class WebBackend;
    WebRequest(WebMethod method, std::string url, FormFields fields, bool texture);
    void Finish(WebResponse response);

    WebMethod method_;
    std::string url_;
    FormFields fields_;
    bool texture_ = false;
    bool sent_ = false;
    WebResponse response_{WebResult::InProgress, 0, {}, {}};
};

// Carries requests out. All calls come from the main thread; a backend may work elsewhere but
// finishes requests only inside Pump.
class WebBackend {
public:
    virtual ~WebBackend() = default;
    // Takes over a sent request and keeps it alive until it is finished.
    virtual void Start(std::shared_ptr<WebRequest> request) = 0;
    // Once a frame: finishes the requests whose answers are in.
    virtual void Pump() = 0;

protected:
    // Puts the answer in place and marks the request done.
    static void Finish(WebRequest& request, WebResponse response) { request.Finish(std::move(response)); }
};

// The libcurl backend: one worker thread, TLS verification on, redirects only to http/https.
struct CurlWebOptions {
    long connectTimeoutSeconds = 10;
    long timeoutSeconds = 60;  // the whole transfer
    long maxRedirects = 5;
};
std::unique_ptr<WebBackend> CreateCurlWebBackend(CurlWebOptions options = {});

class Web {
public:
    // The program picks its backend at start-up; until then every request fails at once.
    // Replacing a backend aborts its unfinished requests with a connection error.
    static void SetBackend(std::unique_ptr<WebBackend> backend);
    static WebBackend* backend();
    // Called by the frame loop once a frame.
    static void Pump();
};

// The lower-case scheme of an address ("HTTPS://x" gives "https"); empty when it has none.
std::string UrlScheme(std::string_view url);
// One form value encoded: letters, digits and "*-._" stay, a space becomes "+", every other
// byte "%XX".
std::string FormUrlEncode(std::string_view text);
// "a=1&b=2", each name and value encoded.
std::string FormUrlEncode(const FormFields& fields);
