#include "engine/net/CurlHttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/Log.h"
#include "platform/Ui.h"

namespace engine {

struct CurlHttpClient::Job {
    std::weak_ptr<WebRequest> request;  // gone: the caller has abandoned it
    std::string url;
    size_t max_bytes = 0;
    bool image = false;
    const std::atomic<bool>* stopping = nullptr;
    // Filled on the worker, read on the main thread after the hand-over.
    std::string body;
    bool over_cap = false;
    bool network_error = false;
    long status = 0;
    std::string error;
    std::shared_ptr<Texture> texture;  // an image transfer's decoded body
};

namespace {

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<CurlHttpClient::Job*>(user);
    size_t n = size * count;
    if (job->body.size() + n > job->max_bytes) {
        job->over_cap = true;
        return 0;  // ends the transfer with a write error
    }
    job->body.append(data, n);
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* job = static_cast<CurlHttpClient::Job*>(user);
    // A non-zero answer aborts: the caller no longer wants it, or the client is going away.
    return job->request.expired() || *job->stopping ? 1 : 0;
}

// Checks and converts a finished body on the worker, so that the main thread only hands over.
void finish_body(CurlHttpClient::Job& job) {
    if (job.status < 200 || job.status > 299) return;  // an HTTP error: the body is not used
    if (!job.image) {
        if (!Http::is_text(job.body)) {
            job.network_error = true;
            job.error = "the response is not text";
            job.body.clear();
        }
        return;
    }
    // Only a PNG or JPEG within the size caps reaches the decoder (see platform/ImageCheck.h).
    std::string why;
    job.texture =
        Texture::from_encoded(std::vector<uint8_t>(job.body.begin(), job.body.end()), job.url, why);
    job.body.clear();
    if (!job.texture) {
        job.network_error = true;
        job.error = "the response is not a usable image: " + why;
    }
}

// libcurl, with the twenty-odd libraries it needs (TLS, compression, name lookup, ...), is
// loaded at the first transfer, on the worker, rather than when the program starts: it costs a
// few milliseconds of every start, and most runs never make a request. Only this file calls it.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct CurlApi {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    std::string error;  // why it could not be loaded; empty once it is
};

template <typename F>
bool resolve(void* lib, const char* name, F& fn, std::string& error) {
    fn = reinterpret_cast<F>(dlsym(lib, name));
    if (!fn) error = std::string(kCurlLibrary) + " has no " + name;
    return fn != nullptr;
}

CurlApi load_curl() {
    CurlApi api;
    // Kept loaded until the process ends: transfers may run until then.
    void* lib = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        api.error =
            std::string("cannot load ") + kCurlLibrary + (why ? std::string(": ") + why : "");
        return api;
    }
    if (!resolve(lib, "curl_global_init", api.global_init, api.error) ||
        !resolve(lib, "curl_easy_init", api.easy_init, api.error) ||
        !resolve(lib, "curl_easy_setopt", api.easy_setopt, api.error) ||
        !resolve(lib, "curl_easy_perform", api.easy_perform, api.error) ||
        !resolve(lib, "curl_easy_getinfo", api.easy_getinfo, api.error) ||
        !resolve(lib, "curl_easy_cleanup", api.easy_cleanup, api.error) ||
        !resolve(lib, "curl_easy_strerror", api.easy_strerror, api.error))
        return api;
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) api.error = "cannot set up libcurl";
    return api;
}

// Loaded once, by the first transfer of any client.
const CurlApi& curl_api() {
    static const CurlApi api = load_curl();
    return api;
}

}  // namespace

struct CurlHttpClient::Shared {
    HttpTimeouts timeouts;
    std::mutex mutex;
    std::condition_variable wake;    // work to do, or stopping
    std::condition_variable exited;  // the worker has returned
    std::deque<std::shared_ptr<Job>> todo;
    std::deque<std::shared_ptr<Job>> finished;
    size_t in_flight = 0;
    std::atomic<bool> stopping = false;
    bool worker_done = false;
};

namespace {

void transfer(const HttpTimeouts& timeouts, CurlHttpClient::Job& job) {
    const CurlApi& api = curl_api();
    if (!api.error.empty()) {
        job.network_error = true;
        job.error = api.error;
        return;
    }
    CURL* curl = api.easy_init();
    if (!curl) {
        job.network_error = true;
        job.error = "cannot start a transfer";
        return;
    }
    char message[CURL_ERROR_SIZE] = {0};
    api.easy_setopt(curl, CURLOPT_URL, job.url.c_str());
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connect_ms);
    api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeouts.total_ms);
    api.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.max_bytes));
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &job);
    api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    api.easy_setopt(curl, CURLOPT_XFERINFODATA, &job);
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    api.easy_setopt(curl, CURLOPT_USERAGENT, "bus-stunt/1.0");
    CURLcode rc = api.easy_perform(curl);
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &job.status);
    api.easy_cleanup(curl);
    if (rc == CURLE_OK) {
        finish_body(job);
        return;
    }
    job.network_error = true;
    if (job.over_cap || rc == CURLE_FILESIZE_EXCEEDED)
        job.error = "the response is larger than " + std::to_string(job.max_bytes) + " bytes";
    else
        job.error = message[0] ? message : api.easy_strerror(rc);
    job.body.clear();
}

// The worker's loop. It holds the shared state itself, so it may outlive the client.
void run(std::shared_ptr<CurlHttpClient::Shared> s) {
    for (;;) {
        std::shared_ptr<CurlHttpClient::Job> job;
        {
            std::unique_lock lock(s->mutex);
            s->wake.wait(lock, [&] { return s->stopping || !s->todo.empty(); });
            if (s->stopping) break;
            job = s->todo.front();
            s->todo.pop_front();
        }
        if (!job->request.expired()) transfer(s->timeouts, *job);
        std::lock_guard lock(s->mutex);
        s->finished.push_back(job);
    }
    std::lock_guard lock(s->mutex);
    s->worker_done = true;
    s->exited.notify_all();
}

}  // namespace

// The worker starts with the first transfer: a run that sends nothing makes no thread.
CurlHttpClient::CurlHttpClient(HttpTimeouts timeouts) : shared_(std::make_shared<Shared>()) {
    shared_->timeouts = timeouts;
}

CurlHttpClient::~CurlHttpClient() {
    bool returned = true;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->stopping = true;
        shared_->wake.notify_all();
        if (worker_.joinable())
            returned = shared_->exited.wait_for(
                lock, std::chrono::milliseconds(shared_->timeouts.exit_wait_ms),
                [&] { return shared_->worker_done; });
    }
    if (!worker_.joinable()) return;
    if (returned) {
        worker_.join();
        return;
    }
    // Still inside a transfer or a decode that does not stop: it finishes on its own with
    // the shared state it holds, or ends with the program.
    Log::warning("The network worker did not stop within " +
                 std::to_string(shared_->timeouts.exit_wait_ms) + " ms; it is left behind.");
    worker_.detach();
}

std::shared_ptr<WebRequest> CurlHttpClient::get_text(const std::string& url, size_t max_bytes) {
    return start(url, max_bytes, false);
}

std::shared_ptr<WebRequest> CurlHttpClient::get_image(const std::string& url, size_t max_bytes) {
    return start(url, max_bytes, true);
}

std::shared_ptr<WebRequest> CurlHttpClient::start(const std::string& url, size_t max_bytes,
                                                  bool image) {
    auto request = std::make_shared<WebRequest>();
    request->url = url;
    auto job = std::make_shared<Job>();
    job->request = request;
    job->url = url;
    job->max_bytes = max_bytes;
    job->image = image;
    job->stopping = &shared_->stopping;
    if (!Http::is_web_address(url)) {
        // Refused before anything is sent; still reported on a later frame like every result.
        job->network_error = true;
        job->error = "not an http or https address: " + url.substr(0, 200);
        std::lock_guard lock(shared_->mutex);
        shared_->finished.push_back(job);
        ++shared_->in_flight;
        return request;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->todo.push_back(job);
        ++shared_->in_flight;
    }
    if (!worker_.joinable()) worker_ = std::thread(run, shared_);
    shared_->wake.notify_one();
    return request;
}

void CurlHttpClient::deliver() {
    std::deque<std::shared_ptr<Job>> done;
    {
        std::lock_guard lock(shared_->mutex);
        done.swap(shared_->finished);
        shared_->in_flight -= done.size();
    }
    for (auto& job : done) {
        std::shared_ptr<WebRequest> r = job->request.lock();
        if (!r) continue;
        r->status = job->status;
        r->network_error = job->network_error;
        r->error = job->error;
        if (!r->network_error && (job->status < 200 || job->status > 299)) {
            r->http_error = true;
            r->error = "HTTP/1.1 " + std::to_string(job->status);
        } else if (!r->network_error) {
            r->text = std::move(job->body);
            r->texture = std::move(job->texture);
        }
        r->done = true;
    }
}

size_t CurlHttpClient::pending() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->in_flight;
}

}  // namespace engine
