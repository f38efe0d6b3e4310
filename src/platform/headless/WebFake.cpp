/*
 * Stands in for the network: Start records a request and picks its answer at once, and Pump
 * delivers the waiting answers. Scripting a response after Start therefore does not change a
 * request already waiting.
 */
#include "platform/headless/WebFake.h"

#include <memory>
#include <utility>

WebFake& WebFake::Install() {
    auto fake = std::make_unique<WebFake>();
    // Taken before the move, because the pointer is empty afterwards; the web layer owns the fake
    // from then on.
    WebFake& ref = *fake;
    Web::SetBackend(std::move(fake));
    return ref;
}

// Requests still waiting are finished as failed rather than dropped.
WebFake::~WebFake() {
    auto due = std::move(due_);
    for (auto& d : due) Finish(*d.request, WebResponse::Failed("request aborted"));
}

void WebFake::Respond(std::string urlPart, long status, std::string body) {
    for (auto& s : responses_) {
        if (s.urlPart == urlPart) {
            s.status = status;
            s.body = std::move(body);
            return;
        }
    }
    responses_.push_back({std::move(urlPart), status, std::move(body)});
}

void WebFake::ClearResponses() { responses_.clear(); }

std::vector<WebRequestRecord> WebFake::Requests() { return std::exchange(requests_, {}); }

void WebFake::Start(std::shared_ptr<WebRequest> request) {
    requests_.push_back(
        {WebMethodName(request->method()), request->url(), request->formFields(), request->isTexture()});
    WebResponse response = WebResponse::Failed("no response scripted");
    // Scripting order decides: "/a" scripted before "/a/b" answers addresses containing either.
    for (const auto& s : responses_) {
        if (request->url().find(s.urlPart) != std::string::npos) {
            response = WebResponse::FromStatus(s.status, s.body);
            break;
        }
    }
    // Like a real transfer, the answer arrives on a later frame.
    due_.push_back({std::move(request), std::move(response)});
}

void WebFake::Pump() {
    // Finishing a request may start another; that one waits for the next frame.
    auto due = std::exchange(due_, {});
    for (auto& d : due) Finish(*d.request, std::move(d.response));
}
