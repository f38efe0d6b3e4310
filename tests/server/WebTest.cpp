// vantaro-services' web face through a real HTTP client (libcurl).
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "server/ServicesHost.h"
#include "server/web/FeedbackStore.h"
#include "server/web/WebFace.h"

namespace {

namespace fs = std::filesystem;

// A status of 0 means that no answer came, as HTTP has no such code, so a failed transfer fails
// whatever status a test expects.
struct Reply {
    long status = 0;
    std::string body;
    std::string requestHeaders;  // as curl sent them
};

// libcurl may deliver one body in several pieces, hence the append. Returning anything but the
// full byte count would make it abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

// The debug callback also receives response headers, body data and libcurl's own notes; only
// outgoing headers are kept. libcurl requires the return value 0.
int CollectSent(CURL*, curl_infotype type, char* data, size_t size, void* into) {
    if (type == CURLINFO_HEADER_OUT) static_cast<std::string*>(into)->append(data, size);
    return 0;
}

// One request; a POST sends body as it stands, with a Content-Length.
Reply Fetch(uint16_t port, const std::string& path, const std::optional<std::string>& body = std::nullopt) {
    Reply reply;
    CURL* curl = curl_easy_init();
    if (!curl) return reply;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // A face that never answers ends as status 0 after ten seconds and does not hang the test run.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    // libcurl calls the debug function only while verbose output is on, so without this
    // requestHeaders would stay empty.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, CollectSent);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &reply.requestHeaders);
    if (body) {
        // Setting the fields turns the request into a POST. libcurl keeps the pointer and does not
        // copy the data, so body has to live until the transfer is over. The explicit size stops
        // it from measuring the text up to the first zero byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}

// Escapes names and values alike and joins them in the order given: {"a", "x y"}, {"b", "1&2"}
// becomes a=x%20y&b=1%262. Bytes that are not valid UTF-8 pass through as escapes too, which the
// refusal cases need.
std::string Encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    CURL* curl = curl_easy_init();
    for (const auto& [name, value] : fields) {
        char* n = curl_easy_escape(curl, name.data(), static_cast<int>(name.size()));
        char* v = curl_easy_escape(curl, value.data(), static_cast<int>(value.size()));
        out += (out.empty() ? "" : "&") + std::string(n) + "=" + v;
        // Strings from curl_easy_escape belong to libcurl's allocator and must go back through
        // curl_free.
        curl_free(n);
        curl_free(v);
    }
    curl_easy_cleanup(curl);
    return out;
}

// Expects one JSON value on each line. A blank or broken line makes parse throw, which fails the
// test; the newline after the last record yields no extra line.
std::vector<nlohmann::json> Lines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// A web face alone on a free loopback port over a fresh data folder.
class Web : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vantaro-web-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so pattern must be a writable
        // string and is copied to dir_ only afterwards.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir_ = pattern;
    }
    void TearDown() override {
        // The face goes first, so it is no longer working in the folder when that is deleted.
        face_.reset();
        fs::remove_all(dir_);
    }
    // Returns 0 when the face did not start, which callers check before sending anything.
    // Listening on port 0 lets the system choose, so the real port has to be read back from the
    // face.
    uint16_t Start(const std::string& region = "unknown") {
        std::string error;
        bool inUse = false;
        face_ = services::WebFace::Start({"127.0.0.1:0", dir_.string(), region}, error, inUse);
        EXPECT_TRUE(face_) << error;
        return face_ ? face_->Port() : 0;
    }
    // Opens a store of its own on the folder, so it shows what has reached the disk and not what
    // the face holds in memory. It works both while the face runs and after it has stopped.
    std::string Export() {
        std::string error;
        auto store = services::FeedbackStore::Open(dir_.string(), error);
        EXPECT_TRUE(store) << error;
        std::ostringstream out;
        if (store) {
            EXPECT_TRUE(store->Export(out, error)) << error;
        }
        return out.str();
    }

    fs::path dir_;
    std::unique_ptr<services::WebFace> face_;
};

// Tests reach the comment as element 1, to replace it or to compare it, so the order of the pairs
// matters.
const std::vector<std::pair<std::string, std::string>> kComplaint = {
    {"version", "1.0.4"}, {"comment", "Две правильные"}, {"questionId", "57"}, {"language", "RU"}};

}  // namespace

TEST_F(Web, BothFormsAreStoredWithTheirFieldsAndExported) {
    const uint16_t port = Start();
    ASSERT_NE(port, 0);
    EXPECT_EQ(Fetch(port, "/call-back/soso.php", Encode(kComplaint)).status, 200);
    const std::vector<std::pair<std::string, std::string>> suggestion = {
        {"language", "EN"},     {"question", "Tallest mountain?"}, {"rightAnswer", "Everest"},
        {"wrongAnswer1", "K2"}, {"wrongAnswer2", "Lhotse"},        {"wrongAnswer3", "Makalu"},
        {"difficulty", ""}};
    // The difficulty is sent but empty, and the form is accepted; in the next request the fields
    // are missing altogether, and that is refused.
    EXPECT_EQ(Fetch(port, "/call-back/userquestions.php", Encode(suggestion)).status, 200);
    // A form without one of its fields is not the game's and keeps nothing.
    EXPECT_EQ(Fetch(port, "/call-back/userquestions.php", Encode({{"language", "EN"}})).status, 400);
    face_.reset();  // stored durably: read back by a connection of its own after the stop

    const auto lines = Lines(Export());
    // Three forms were sent and two lines came out, so the refused one left no trace.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["form"], "complaint");
    for (const auto& [name, value] : kComplaint) EXPECT_EQ(lines[0][name], value) << name;
    EXPECT_EQ(lines[1]["form"], "suggestion");
    for (const auto& [name, value] : suggestion) EXPECT_EQ(lines[1][name], value) << name;
    EXPECT_GT(lines[1]["received"].get<int64_t>(), 1700000000);
}

TEST_F(Web, HostileFormsAreRefusedWholeAndSqlIsStoredVerbatim) {
    const uint16_t port = Start();
    ASSERT_NE(port, 0);
    struct Case {
        const char* what;
        std::string comment;
        std::string raw;  // sent instead of the encoded complaint when set
        long status;
    };
    const std::string sql = "'); DROP TABLE \"complaint\"; -- ?1 %s \\";
    // The accepted cases stand first because the checks at the end pick exported lines by index.
    // Sizes are built from the limits themselves, so they follow if a limit changes. The oversized
    // body also holds a field past the character cap, so the expected 413 shows that the size of
    // the body decides before the field rule's 400.
    const Case cases[] = {
        {"SQL metacharacters", sql, "", 200},
        {"a field at the cap", std::string(services::kMaxFieldCharacters, 'x'), "", 200},
        // Counted in characters, not bytes: 2,500 Cyrillic letters are 5,000 bytes, and a body of 15,000
        // once escaped, past the library's own form limit.
        {"a field of more bytes than characters",
         [] {
             std::string s;
             for (int i = 0; i < 2500; ++i) s += "ж";
             return s;
         }(),
         "", 200},
        {"a field one past the cap", std::string(services::kMaxFieldCharacters + 1, 'x'), "", 400},
        {"a body past 16 KiB", "", "comment=" + std::string(services::kMaxBodyBytes, 'x') + "&version=1.0.4", 413},
        {"a lone continuation byte", "ok\x80", "", 400},
        {"an overlong slash", "\xC0\xAF", "", 400},
        {"a surrogate", "\xED\xA0\x80", "", 400},
        {"a truncated sequence", "\xE2\x82", "", 400},
        {"a broken escape", "", "version=1.0.4&comment=%G1&questionId=1&language=EN", 400},
        {"bad UTF-8 in a field's name", "", "version=1.0.4&comment=a&questionId=1&language=EN&%FF=1", 400},
    };
    // Counts the answers the table expects to be 200, which gives three; a refused form that was
    // stored anyway would make the export longer than that.
    size_t stored = 0;
    for (const auto& c : cases) {
        auto form = kComplaint;
        form[1].second = c.comment;
        // Bad bytes in a comment travel escaped, C0 AF as %C0%AF, so the face can notice them only
        // after decoding. The raw bodies carry what Encode would never produce, such as %G1.
        const auto reply = Fetch(port, "/call-back/soso.php", c.raw.empty() ? Encode(form) : c.raw);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        if (c.status == 200) ++stored;
    }
    const auto lines = Lines(Export());
    ASSERT_EQ(lines.size(), stored);
    EXPECT_EQ(lines[0]["comment"], sql);
    EXPECT_EQ(lines[2]["comment"].get<std::string>().size(), 5000u);
}

TEST_F(Web, AFailedStoreIsAnErrorNeverASuccess) {
    const uint16_t port = Start();
    ASSERT_NE(port, 0);
    sqlite3* db = nullptr;
    // Needs the face to be running already, as it is the face's start that creates the table.
    // Dropping it through a second connection makes the next insert fail inside a server that is
    // otherwise healthy.
    ASSERT_EQ(sqlite3_open((dir_ / "feedback.db").string().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DROP TABLE complaint", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the request, so the 500 cannot come from a lock held here.
    sqlite3_close(db);
    EXPECT_EQ(Fetch(port, "/call-back/soso.php", Encode(kComplaint)).status, 500);
}

TEST_F(Web, TheVersionAnswerComesFromTheVersionsFile) {
    const uint16_t port = Start();
    ASSERT_NE(port, 0);
    // There is no versions.json yet, and the answer is an empty list and not an error. The posted
    // text is 8 + 1 + 7 = 16 bytes long, the length looked for in the headers below.
    const auto none = Fetch(port, "/admin/getjson.php", "tag_name=version");
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(nlohmann::json::parse(none.body), nlohmann::json::parse(R"({"Additions":[]})"));
    // Sent in one piece: the length is known up front.
    EXPECT_NE(none.requestHeaders.find("Content-Length: 16"), std::string::npos) << none.requestHeaders;
    EXPECT_EQ(none.requestHeaders.find("chunked"), std::string::npos) << none.requestHeaders;

    const auto listed = nlohmann::json::parse(R"({"Additions":[{"link":"https://example.org/vantaro-ru",
        "title":"Vantaro","description":"","newVersion":"true","appid":"com.tellami.vantaro.RU"}]})");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // request goes out. The face keeps running, which means an edit is served without a restart.
    // Both sides are compared as parsed JSON, so the indentation does not matter.
    std::ofstream(dir_ / "versions.json") << listed.dump(2);
    const auto edited = Fetch(port, "/admin/getjson.php", "tag_name=version");
    EXPECT_EQ(edited.status, 200);
    EXPECT_EQ(nlohmann::json::parse(edited.body), listed);

    EXPECT_EQ(Fetch(port, "/admin/getjson.php", "tag_name=other").status, 400);
    // Cuts the JSON off in the middle: the face has to answer with an error and not pass broken
    // text on.
    std::ofstream(dir_ / "versions.json") << "{\"Additions\": [";
    EXPECT_EQ(Fetch(port, "/admin/getjson.php", "tag_name=version").status, 500);
}

TEST_F(Web, TheRegionAnswerFollowsTheOption) {
    // "unknown" gets the same answer as "inside", so only a region known to be outside turns the
    // question off.
    const std::pair<const char*, bool> cases[] = {{"inside", true}, {"outside", false}, {"unknown", true}};
    for (const auto& [region, asks] : cases) {
        const uint16_t port = Start(region);
        ASSERT_NE(port, 0);
        const auto reply = Fetch(port, "/getconfig/pubvendors");
        EXPECT_EQ(reply.status, 200) << region;
        EXPECT_EQ(nlohmann::json::parse(reply.body), nlohmann::json({{"is_request_in_eea_or_unknown", asks}}))
            << region;
        face_.reset();
    }
    std::string error;
    bool inUse = false;
    // A region outside the three known words stops the face from starting at all.
    EXPECT_FALSE(services::WebFace::Start({"127.0.0.1:0", dir_.string(), "nowhere"}, error, inUse));
}

TEST_F(Web, ThePrivacyPolicyIsServed) {
    const uint16_t port = Start();
    ASSERT_NE(port, 0);
    const auto reply = Fetch(port, "/privacy_policy.html");
    EXPECT_EQ(reply.status, 200);
    // Looks for the page's own title, as another page could also be answered with 200.
    EXPECT_NE(reply.body.find("<title>Vantaro privacy policy</title>"), std::string::npos);
}

TEST_F(Web, TheProgramServesThePortItWasGivenAndExportsWhatItStored) {
    services::ServicesOptions options;
    options.listen = "127.0.0.1:0";
    options.http = "127.0.0.1:0";
    options.region = "outside";
    options.dataDir = dir_.string();
    std::string error;
    bool inUse = false;
    auto host = services::ServicesHost::Start(options, error, inUse);
    ASSERT_TRUE(host) << error;
    ASSERT_NE(host->HttpPort(), 0);
    EXPECT_EQ(Fetch(host->HttpPort(), "/call-back/soso.php", Encode(kComplaint)).status, 200);
    EXPECT_EQ(Fetch(host->HttpPort(), "/getconfig/pubvendors").body, R"({"is_request_in_eea_or_unknown":false})");

    // A second host on the same web address sees it taken.
    options.http = "127.0.0.1:" + std::to_string(host->HttpPort());
    // options.listen still asks for any free port, so the web address is the only one that can
    // clash. inUse tells this failure from others.
    EXPECT_FALSE(services::ServicesHost::Start(options, error, inUse));
    EXPECT_TRUE(inUse) << error;

    // Runs the real program on the folder while the host is still up, so the export has to work
    // beside an open store. The quotes keep a folder name with spaces in one argument.
    const std::string command = std::string(VANTARO_SERVICES_EXE) + " feedback export --data '" + dir_.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    char buffer[4096];
    // Reads until the program closes its output; closing the pipe earlier could cut the program
    // off while it is still writing.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    EXPECT_EQ(lines[0]["comment"], kComplaint[1].second);
}
