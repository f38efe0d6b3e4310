/*
 * Makes web requests, passes them to whichever backend is set, and does the address and form
 * encoding they need. A factory builds the request, Send checks its scheme and gives it to the
 * backend, and the backend later brings the answer back through Finish, which stores it and marks
 * the request done. Failures found in Send also go through Finish, so a caller handles them like
 * network failures. The backend sits in one process-wide slot and must be set before the first
 * Send.
 */
#include "platform/engine/Web.h"

namespace {

// ASCII only: addresses and form bytes must not depend on the process's locale.
bool IsAsciiAlpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

std::unique_ptr<WebBackend>& CurrentBackend() {
    static std::unique_ptr<WebBackend> backend;
    return backend;
}

}  // namespace

const char* WebMethodName(WebMethod method) { return method == WebMethod::Post ? "POST" : "GET"; }

WebResponse WebResponse::FromStatus(long status, std::string body) {
    // 204 gives Success with an empty error; 404 gives ProtocolError with the error "HTTP 404" and
    // the body kept.
    bool ok = status >= 200 && status <= 299;
    return {ok ? WebResult::Success : WebResult::ProtocolError, status, std::move(body),
            ok ? std::string() : "HTTP " + std::to_string(status)};
}

WebResponse WebResponse::Failed(std::string error) { return {WebResult::ConnectionError, 0, {}, std::move(error)}; }

// ---- requests ----------------------------------------------------------------------------

WebRequest::WebRequest(WebMethod method, std::string url, FormFields fields, bool texture)
    : method_(method), url_(std::move(url)), fields_(std::move(fields)), texture_(texture) {}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    // The constructor is private, so make_shared could not reach it.
    return std::shared_ptr<WebRequest>(new WebRequest(WebMethod::Get, std::move(url), {}, false));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, FormFields formFields) {
    return std::shared_ptr<WebRequest>(new WebRequest(WebMethod::Post, std::move(url), std::move(formFields), false));
}

std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest(WebMethod::Get, std::move(url), {}, true));
}

std::string WebRequest::FormBody() const { return method_ == WebMethod::Post ? FormUrlEncode(fields_) : std::string(); }

void WebRequest::Send() {
    if (sent_) return;
    // Set before the checks, so a request that fails them is spent too: trying again takes a new
    // request.
    sent_ = true;
    // Checked here rather than in each backend, so the fake refuses what the real one would.
    std::string scheme = UrlScheme(url_);
    if (scheme != "http" && scheme != "https") {
        Finish(WebResponse::Failed("unsupported address (only http and https): " + url_));
        return;
    }
    WebBackend* backend = Web::backend();
    if (!backend) {
        Finish(WebResponse::Failed("no web backend"));
        return;
    }
    // Requests are only made through the factories, so a shared owner always exists.
    backend->Start(shared_from_this());
}

void WebRequest::Finish(WebResponse response) {
    response_ = std::move(response);
    // A done request must not read as still running, whatever the backend put in the response.
    if (response_.result == WebResult::InProgress) response_.result = WebResult::ConnectionError;
    MarkDone();
}

// ---- backend selection -------------------------------------------------------------------

void Web::SetBackend(std::unique_ptr<WebBackend> backend) {
    // Move the old one out first: its destructor finishes requests, whose owners may look at
    // the current backend.
    auto old = std::move(CurrentBackend());
    CurrentBackend() = std::move(backend);
    old.reset();
}

WebBackend* Web::backend() { return CurrentBackend().get(); }

void Web::Pump() {
    if (auto* backend = CurrentBackend().get()) backend->Pump();
}

// ---- addresses and form encoding ---------------------------------------------------------

std::string UrlScheme(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        // A scheme starts with a letter, so "1a:x" and "/a:b" give an empty result, while
        // "localhost:8080" gives "localhost", which Send then refuses.
        bool ok = IsAsciiAlpha(c) || (i > 0 && (IsAsciiDigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

std::string FormUrlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative and would index outside the hex
        // table.
        unsigned char c = static_cast<unsigned char>(ch);
        if (IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High half first: the byte 0xC3 becomes "%C3".
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string FormUrlEncode(const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // The "=" is written even for an empty name and value, so out is non-empty after the first
        // field and no separator is lost. A "&" or "=" inside a value is already "%26" or "%3D"
        // and cannot split it.
        if (!out.empty()) out += '&';
        out += FormUrlEncode(name);
        out += '=';
        out += FormUrlEncode(value);
    }
    return out;
}
