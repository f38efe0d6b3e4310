/*
 * Serves a small HTTP interface: a versions answer, a region flag, a privacy page and the feedback
 * forms, which end in FeedbackStore. Start checks the options, opens the store, registers the
 * routes, binds the port and runs the server loop on a thread of its own. Posted bodies pass
 * through ReadForm, which limits, decodes and checks them and sets the error answer itself, so a
 * handler just returns when it gets nothing. Handlers and thread refer to the heap-held State,
 * which must outlive them; Stop, also called by the destructor, ends the loop and joins the
 * thread.
 */
#include "server/web/WebFace.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/web/FeedbackStore.h"

namespace services {

// Shared by the server thread and the owner. finished is atomic because the thread sets it while
// Start polls it; stopped is a plain bool, so Stop must not be called from two threads at once.
struct WebFace::State {
    WebOptions options;
    httplib::Server server;
    std::unique_ptr<FeedbackStore> feedback;
    std::thread thread;
    std::atomic<bool> finished{false};
    uint16_t port = 0;
    bool stopped = false;
};

// Counts code points, or gives nothing when the bytes are not valid UTF-8; empty text counts 0.
// The loop header raises the count, so the continue for ASCII counts too.
std::optional<size_t> Utf8Length(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF, so neither
        // is accepted as a lead byte.
        if (lead >= 0xC2 && lead <= 0xDF) extra = 1, cp = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, cp = lead & 0x0Fu;
        else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, cp = lead & 0x07u;
        else return std::nullopt;
        // The bytes left include the lead, so they must exceed extra: a text ending in E2 82 has 2
        // left and needs 3, and is refused before the loop reads past the end.
        if (text.size() - i <= extra) return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0u) != 0x80u) return std::nullopt;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) ||
            cp > 0x10FFFF)
            return std::nullopt;
        i += extra + 1;
    }
    return count;
}

namespace {

constexpr const char* kJson = "application/json";

constexpr const char* kPrivacyPolicy = R"html(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vantaro privacy policy</title></head>
<body>
<h1>Vantaro privacy policy</h1>
<p>Vantaro keeps your progress, settings and statistics on your device.</p>
<p>When you report a question or suggest one, the text you typed, the question's number and your
edition's language are sent to us and kept so we can improve the questions. Nothing else about you
is sent with them.</p>
<p>Advertising and push reminders run only with the consent you give when the game first starts.
You choose between personalised and non-personalised advertising there.</p>
<p>Questions about your data: write to the address on the game's store page.</p>
</body>
</html>
)html";

void Answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

using Fields = std::vector<std::pair<std::string, std::string>>;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One name or value of a form: "+" is a space and "%XX" a byte; a broken escape is no form.
std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: "%4" is refused, while "%41" gives 4 * 16 + 1
            // = 65, the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits before unescaping, so an escaped "&" or "=" stays inside its value. Order and duplicates
// are kept, empty pairs are skipped and a name without "=" gets an empty value: "a=1&&b" gives a
// with "1" and b with "". An empty body is an empty form, not a failure.
std::optional<Fields> ParseForm(std::string_view body) {
    Fields fields;
    while (!body.empty()) {
        const auto amp = body.find('&');
        const auto pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        auto name = Unescape(pair.substr(0, eq));
        auto value = Unescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return fields;
}

// The form in a request's body, read here rather than by the library so the body cap is ours;
// nothing, with the answer already set, when the body is too large or no well-formed form.
std::optional<Fields> ReadForm(const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
    std::string body;
    bool tooLarge = false;
    const bool read = reader([&](const char* data, size_t length) {
        // Checked before appending, so the buffer never grows past the cap; a body of exactly the
        // cap passes.
        if (body.size() + length > kMaxBodyBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    // This comes before the test of read, because refusing a chunk makes the reader fail too and
    // would look like a body cut short. The library sets 413 itself when its own limit is hit.
    if (tooLarge || res.status == 413) {
        Answer(res, 413, "the body is over 16 KiB");
        return std::nullopt;
    }
    if (!read) {
        Answer(res, 400, "the body was cut short");
        return std::nullopt;
    }
    // A prefix test, so a parameter such as "; charset=utf-8" may follow the type.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
        Answer(res, 400, "a form must be application/x-www-form-urlencoded");
        return std::nullopt;
    }
    auto fields = ParseForm(body);
    if (!fields) {
        Answer(res, 400, "a broken escape in the form");
        return std::nullopt;
    }
    for (const auto& [name, value] : *fields) {
        const auto length = Utf8Length(value);
        // The name is checked before the message below repeats it, so that answer is itself valid
        // UTF-8. Fields that no handler asks for are checked as well.
        if (!Utf8Length(name) || !length) {
            Answer(res, 400, "the form is not UTF-8");
            return std::nullopt;
        }
        if (*length > kMaxFieldCharacters) {
            Answer(res, 400, "field " + name + " is over 4000 characters");
            return std::nullopt;
        }
    }
    return fields;
}

// The first value of a field, or nothing when the form lacks it.
const std::string* Field(const Fields& fields, std::string_view name) {
    // The pointer leads into the given list and is valid only while that list lives unchanged.
    for (const auto& [n, v] : fields)
        if (n == name) return &v;
    return nullptr;
}

// The versions file the maker edits, answered as it stands; none means no new version. It is
// read on every request so an edit shows without a restart.
void AnswerVersions(const std::string& dataDir, httplib::Response& res) {
    const auto path = std::filesystem::path(dataDir) / "versions.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        res.set_content(R"({"Additions":[]})", kJson);
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error gives a discarded value, which the next line
    // tests.
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        std::cerr << "vantaro-services: " << path.string() << " is not a JSON object\n";
        Answer(res, 500, "the versions file is unreadable");
        return;
    }
    // The parsed value is written anew, compact and with sorted keys, so the file's spacing and
    // key order are not kept.
    res.set_content(parsed.dump(), kJson);
}

// Must run before the port is bound, since the socket options apply when the socket is made. The
// handlers keep a reference to the state.
void Route(WebFace::State& s) {
    auto& server = s.server;
    server.set_payload_max_length(kMaxBodyBytes);
    // The head and the body go out in separate writes; without this the body waits for the
    // client's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    // The library's default shares the port (SO_REUSEPORT), so a second services process would
    // bind beside the first instead of seeing the address in use.
    server.set_socket_options([](socket_t sock) {
        // Lets a restarted process bind while old connections are still winding down.
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    server.Post("/admin/getjson.php",
                [&s](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                    const auto form = ReadForm(req, res, reader);
                    if (!form) return;
                    const auto* tag = Field(*form, "tag_name");
                    if (!tag || *tag != "version") return Answer(res, 400, "tag_name must be version");
                    AnswerVersions(s.options.dataDir, res);
                });

    // Settled once at start: "inside" and "unknown" give true, only "outside" gives false. Start
    // has already refused any other word.
    const bool asks = s.options.region != "outside";
    server.Get("/getconfig/pubvendors", [asks](const httplib::Request&, httplib::Response& res) {
        res.set_content(nlohmann::json{{"is_request_in_eea_or_unknown", asks}}.dump(), kJson);
    });

    server.Get("/privacy_policy.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kPrivacyPolicy, "text/html; charset=utf-8");
    });

    for (const auto& form : FeedbackForms()) {
        // form refers to an element of the static list, so the captured reference stays valid
        // after this loop.
        server.Post(form.path, [&s, &form](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& reader) {
            const auto fields = ReadForm(req, res, reader);
            if (!fields) return;
            std::vector<std::string> values;
            // Gathers the values in the form's own order, which Store relies on to match them to
            // columns. A field must be present but may be empty; extra fields are ignored.
            for (const char* name : form.fields) {
                const auto* value = Field(*fields, name);
                if (!value) return Answer(res, 400, std::string("missing field ") + name);
                values.push_back(*value);
            }
            const auto now =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
            std::string error;
            // The detailed reason goes to the log; the client learns only that nothing was stored.
            if (!s.feedback->Store(form, values, now, error)) {
                std::cerr << "vantaro-services: " << error << "\n";
                return Answer(res, 500, "not stored");
            }
            Answer(res, 200, "stored");
        });
    }
}

}  // namespace

// Gives null with a reason on failure. The options are checked before the store is opened, so a
// bad one creates no folder or database. addressInUse becomes true only when binding fails for
// that reason.
std::unique_ptr<WebFace> WebFace::Start(const WebOptions& options, std::string& error, bool& addressInUse) {
    addressInUse = false;
    if (options.region != "inside" && options.region != "outside" && options.region != "unknown") {
        error = "--region must be inside, outside or unknown";
        return nullptr;
    }
    // The last colon splits the address, so "[::1]:8080" gives the host "[::1]" and the port 8080.
    const auto colon = options.address.rfind(':');
    int port = -1;
    if (colon != std::string::npos) {
        const std::string digits = options.address.substr(colon + 1);
        // Five digits at most keep stoi within range; 99999 gets through here and fails the range
        // check below. Signs and spaces are refused, leaving port at -1.
        if (!digits.empty() && digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string::npos)
            port = std::stoi(digits);
    }
    if (port < 0 || port > 65535) {
        error = "the web address must be HOST:PORT: " + options.address;
        return nullptr;
    }
    // Loopback unless another address is named.
    std::string host = options.address.substr(0, colon);
    if (host.empty()) host = "127.0.0.1";
    // Brackets only set an IPv6 host apart from its port; binding takes the bare address.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    auto state = std::make_unique<State>();
    state->options = options;
    state->feedback = FeedbackStore::Open(options.dataDir, error);
    if (!state->feedback) return nullptr;
    Route(*state);

    // Cleared so that an older error is not taken for this bind's; it is read below before the
    // message is built.
    errno = 0;
    if (port == 0) {
        // Port 0 lets the system choose, and Port() later reports the choice.
        const int bound = state->server.bind_to_any_port(host);
        port = bound > 0 ? bound : -1;
    } else if (!state->server.bind_to_port(host, port)) {
        port = -1;
    }
    if (port < 0) {
        addressInUse = errno == EADDRINUSE;
        error = "cannot listen on " + options.address + (addressInUse ? ": the address is in use" : "");
        return nullptr;
    }
    state->port = static_cast<uint16_t>(port);
    // The thread takes the raw pointer, which stays good when the unique_ptr moves into the
    // WebFace. Setting finished ends the wait below even if the loop returns at once.
    state->thread = std::thread([s = state.get()] {
        s->server.listen_after_bind();
        s->finished = true;
    });
    // A stop before the loop runs would be missed, so the start waits for it.
    while (!state->server.is_running() && !state->finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::unique_ptr<WebFace>(new WebFace(std::move(state)));
}

WebFace::WebFace(std::unique_ptr<State> state) : state_(std::move(state)) {}

WebFace::~WebFace() { Stop(); }

uint16_t WebFace::Port() const { return state_->port; }

void WebFace::Stop() {
    // Makes a second call harmless, such as the destructor's after an explicit Stop; joining the
    // thread twice would throw.
    if (state_->stopped) return;
    state_->stopped = true;
    // The loop must be told to stop before the join, which would otherwise wait for it without
    // end.
    state_->server.stop();
    state_->thread.join();
}

}  // namespace services
