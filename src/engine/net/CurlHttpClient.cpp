#include "engine/net/CurlHttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <stb_image.h>

#include <mutex>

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

// Largest poster the game decodes: a small compressed file can unpack to a huge picture.
constexpr int kMaxImageSide = 8192;
constexpr long long kMaxImagePixels = 16LL * 1024 * 1024;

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
    int w = 0, h = 0, n = 0;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(job.body.data());
    int len = static_cast<int>(job.body.size());
    std::string why;
    if (!stbi_info_from_memory(bytes, len, &w, &h, &n)) {
        why = "not an image";
    } else if (w > kMaxImageSide || h > kMaxImageSide || static_cast<long long>(w) * h > kMaxImagePixels) {
        why = "the image is larger than " + std::to_string(kMaxImageSide) + " pixels a side";
    } else {
        std::vector<uint8_t> data(job.body.begin(), job.body.end());
        job.texture = Texture::from_encoded(data, job.url, why);
        if (!job.texture && why.empty()) why = "not an image";
    }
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
        api.error = std::string("cannot load ") + kCurlLibrary + (why ? std::string(": ") + why : "");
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

// The worker starts with the first transfer: a run that sends nothing makes no thread.
CurlHttpClient::CurlHttpClient(HttpTimeouts timeouts) : timeouts_(timeouts) {}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

std::shared_ptr<WebRequest> CurlHttpClient::get_text(const std::string& url, size_t max_bytes) {
    return start(url, max_bytes, false);
}

std::shared_ptr<WebRequest> CurlHttpClient::get_image(const std::string& url, size_t max_bytes) {
    return start(url, max_bytes, true);
}

std::shared_ptr<WebRequest> CurlHttpClient::start(const std::string& url, size_t max_bytes, bool image) {
    auto request = std::make_shared<WebRequest>();
    request->url = url;
    auto job = std::make_shared<Job>();
    job->request = request;
    job->url = url;
    job->max_bytes = max_bytes;
    job->image = image;
    job->stopping = &stopping_;
    if (!Http::is_web_address(url)) {
        // Refused before anything is sent; still reported on a later frame like every result.
        job->network_error = true;
        job->error = "not an http or https address: " + url.substr(0, 200);
        std::lock_guard lock(mutex_);
        finished_.push_back(job);
        ++in_flight_;
        return request;
    }
    {
        std::lock_guard lock(mutex_);
        todo_.push_back(job);
        ++in_flight_;
    }
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    wake_.notify_one();
    return request;
}

void CurlHttpClient::run() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !todo_.empty(); });
            if (stopping_) return;
            job = todo_.front();
            todo_.pop_front();
        }
        if (!job->request.expired()) transfer(*job);
        std::lock_guard lock(mutex_);
        finished_.push_back(job);
    }
}

void CurlHttpClient::transfer(Job& job) {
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
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connect_ms);
    api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeouts_.total_ms);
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

void CurlHttpClient::deliver() {
    std::deque<std::shared_ptr<Job>> done;
    {
        std::lock_guard lock(mutex_);
        done.swap(finished_);
        in_flight_ -= done.size();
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
    std::lock_guard lock(mutex_);
    return in_flight_;
}

}  // namespace engine
