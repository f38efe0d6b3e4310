#pragma once
// The scripted web backend for tests and the console: records every request and answers from
// scripted responses on the next Pump, never touching the network.
#include <string>
#include <vector>

#include "platform/engine/Web.h"

struct WebRequestRecord {
    std::string method;  // "GET" or "POST"
    std::string url;
    FormFields fields;
    bool texture = false;
};

class WebFake : public WebBackend {
public:
    // Makes a new fake the web backend and returns it.
    static WebFake& Install();

    ~WebFake() override;

    // Answers every later request whose address contains urlPart. The first scripted part that
    // matches wins; scripting the same part again replaces its answer. 2xx is a success, any
    // other status a protocol error; an unscripted address gets "no response scripted".
    void Respond(std::string urlPart, long status, std::string body);
    void ClearResponses();

    // The requests started since the last call, oldest first.
    std::vector<WebRequestRecord> Requests();

    void Start(std::shared_ptr<WebRequest> request) override;
    void Pump() override;

private:
    struct Scripted {
        std::string urlPart;
        long status = 0;
        std::string body;
    };
    struct Due {
        std::shared_ptr<WebRequest> request;
        WebResponse response;
    };

    std::vector<Scripted> responses_;
    std::vector<WebRequestRecord> requests_;
    std::vector<Due> due_;
};
