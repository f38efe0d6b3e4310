// The libcurl web backend. Transfers run on one worker thread through a curl multi handle;
// the worker never touches a WebRequest: it gets plain copies of what to send and hands back
// plain answers, and the main thread matches them to their requests in Pump.
#include <curl/curl.h>

#include <map>
#include <mutex>
#include <thread>

#include "platform/engine/Web.h"

namespace {

// What the worker needs to send one request. The id is the sole link back to the WebRequest, which
// stays on the main thread.
struct Job {
    uint64_t id = 0;
    WebMethod method = WebMethod::Get;
    std::string url;
    std::string body;
};

struct Done {
    uint64_t id = 0;
    WebResponse response;
};

// One running transfer, owned by the worker.
struct Transfer {
    // Must live as long as the easy handle: curl does not copy the POST body it is pointed to, and
    // it also keeps the addresses of this Transfer and of errorText.
    Job job;
    std::string received;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    CURL* easy = nullptr;

    ~Transfer() {
        // The handle goes first, since it still refers to the header list and the error buffer.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

// Curl calls this once per chunk, so a body may arrive in several pieces. Returning anything but
// the full byte count would make curl abort the transfer.
size_t Receive(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->received.append(data, size * count);
    return size * count;
}

// Requests wait in pending_ under an id while their Job goes through queued_ to the worker; the
// answer returns through done_ with the same id, and Pump joins the two again.
class CurlWebBackend final : public WebBackend {
public:
    explicit CurlWebBackend(CurlWebOptions options) : options_(options) {
        static std::once_flag globalInit;
        // Global set-up has to come before any other curl use and is done once per process,
        // however many backends are created.
        std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        // Without a multi handle there is no worker, and Start fails each request at once.
        if (multi_) worker_ = std::thread([this] { Run(); });
    }

    ~CurlWebBackend() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        if (worker_.joinable()) {
            // Ends the worker's poll now; otherwise the join could wait for up to a second.
            curl_multi_wakeup(multi_);
            worker_.join();
        }
        // Only after the join, because the worker uses the handle until Run returns.
        if (multi_) curl_multi_cleanup(multi_);
        // Answers that came in are still handed over; the rest will never come.
        Pump();
        auto pending = std::move(pending_);
        for (auto& [id, request] : pending) Finish(*request, WebResponse::Failed("request aborted"));
    }

    void Start(std::shared_ptr<WebRequest> request) override {
        if (!multi_) {
            Finish(*request, WebResponse::Failed("web transfers unavailable"));
            return;
        }
        Job job{nextId_++, request->method(), request->url(), request->FormBody()};
        // Stored before the job is moved away, while its id can still be read.
        pending_.emplace(job.id, std::move(request));
        {
            std::lock_guard lock(mutex_);
            queued_.push_back(std::move(job));
        }
        // A wakeup sent before the worker reaches its poll is not lost: that poll then returns at
        // once.
        curl_multi_wakeup(multi_);
    }

    void Pump() override {
        std::vector<Done> done;
        {
            std::lock_guard lock(mutex_);
            // The lock covers just the swap. Finish runs without it, so code reacting to an answer
            // may call Start, which takes the same mutex.
            done.swap(done_);
        }
        for (auto& d : done) {
            auto it = pending_.find(d.id);
            if (it == pending_.end()) continue;
            // Taken out of the map before Finish: the local pointer keeps the request alive
            // through the call, and pending_ may change meanwhile.
            auto request = std::move(it->second);
            pending_.erase(it);
            Finish(*request, std::move(d.response));
        }
    }

private:
    // ---- worker thread ----

    void Run() {
        // Keyed by easy handle, because that is how curl names a finished transfer. The unique_ptr
        // keeps each Transfer at a fixed address while curl points into it.
        std::map<CURL*, std::unique_ptr<Transfer>> running;
        for (;;) {
            std::vector<Job> jobs;
            {
                std::lock_guard lock(mutex_);
                // Checked before the queue is taken: jobs not yet begun are left alone, and the
                // destructor aborts their requests through pending_.
                if (stop_) break;
                jobs.swap(queued_);
            }
            for (auto& job : jobs) Begin(std::move(job), running);

            int stillRunning = 0;
            curl_multi_perform(multi_, &stillRunning);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = running.find(msg->easy_handle);
                if (it == running.end()) continue;
                // The result is read before the handle is removed, since removal invalidates msg.
                // The erase comes last because it cleans up the easy handle, which must have left
                // the multi handle by then.
                Complete(*it->second, msg->data.result);
                curl_multi_remove_handle(multi_, msg->easy_handle);
                running.erase(it);
            }
            // Sleeps until a socket is ready, curl has a timeout to serve, a wakeup arrives, or
            // one second has passed.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        // The transfers are destroyed when running goes out of scope, so their handles have to
        // leave the multi handle first.
        for (auto& [easy, transfer] : running) curl_multi_remove_handle(multi_, easy);
    }

    void Begin(Job job, std::map<CURL*, std::unique_ptr<Transfer>>& running) {
        auto transfer = std::make_unique<Transfer>();
        transfer->job = std::move(job);
        transfer->easy = curl_easy_init();
        CURL* easy = transfer->easy;
        // On failure the Transfer is freed on return, and the posted answer lets the main thread
        // finish the request instead of waiting forever.
        if (!easy || !Configure(*transfer) || curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            Post({transfer->job.id, WebResponse::Failed("could not start the transfer")});
            return;
        }
        running.emplace(easy, std::move(transfer));
    }

    bool Configure(Transfer& t) {
        CURL* e = t.easy;
        bool ok = true;
        // After the first option that fails the rest are skipped and Begin drops the transfer, so
        // none runs with, say, its protocol limits missing. Values go to a variadic function with
        // the type they have here, hence the long literals.
        auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK; };
        set(CURLOPT_URL, t.job.url.c_str());
        // Neither the address nor a redirect may lead anywhere but http(s).
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, options_.maxRedirects);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
        set(CURLOPT_TIMEOUT, options_.timeoutSeconds);
        set(CURLOPT_NOSIGNAL, 1L);  // signals would reach the whole game, not this thread
        set(CURLOPT_USERAGENT, "Vantaro");
        set(CURLOPT_ERRORBUFFER, t.errorText);
        set(CURLOPT_WRITEFUNCTION, &Receive);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
        if (t.job.method == WebMethod::Post) {
            // A known length sends the form in one piece; "Expect:" skips the 100-continue wait.
            t.headers = curl_slist_append(t.headers, "Content-Type: application/x-www-form-urlencoded");
            t.headers = curl_slist_append(t.headers, "Expect:");
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDS, t.job.body.c_str());
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.job.body.size()));
            set(CURLOPT_HTTPHEADER, t.headers);
        }
        return ok;
    }

    void Complete(Transfer& t, CURLcode code) {
        // An HTTP error such as 404 still arrives as CURLE_OK and goes on to FromStatus. A failed
        // transfer drops whatever part of the body had come in.
        if (code != CURLE_OK) {
            std::string error = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
            Post({t.job.id, WebResponse::Failed(std::move(error))});
            return;
        }
        long status = 0;
        // After redirects this is the status of the last answer.
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        Post({t.job.id, WebResponse::FromStatus(status, std::move(t.received))});
    }

    void Post(Done done) {
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(done));
    }

    // Read by the worker without the lock, which holds because it is not changed after
    // construction.
    CurlWebOptions options_;
    CURLM* multi_ = nullptr;

    // Main thread only.
    std::map<uint64_t, std::shared_ptr<WebRequest>> pending_;
    uint64_t nextId_ = 1;

    // Shared with the worker, under mutex_.
    std::mutex mutex_;
    std::vector<Job> queued_;
    std::vector<Done> done_;
    bool stop_ = false;

    std::thread worker_;
};

}  // namespace

std::unique_ptr<WebBackend> CreateCurlWebBackend(CurlWebOptions options) {
    return std::make_unique<CurlWebBackend>(options);
}
