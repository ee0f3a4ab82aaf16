#pragma once
// HTTP GET on libcurl. Transfers run one after another on a worker thread; finished ones are
// handed to their requests on the main thread when the frame loop polls (or deliver() is
// called), so game code only ever sees a request change between frames. Only http and https
// are spoken, also on redirects; every transfer has a connect timeout and a total timeout, and
// a body past its cap ends the transfer with an error. libcurl itself is loaded at the first
// transfer; when it cannot be, every transfer ends with a network error that says so.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/runtime/World.h"
#include "platform/Http.h"

namespace engine {

struct HttpTimeouts {
    long connect_ms = 10000;
    long total_ms = 30000;
};

class CurlHttpClient : public HttpClient, public WorldSystem {
public:
    explicit CurlHttpClient(HttpTimeouts timeouts = {});
    ~CurlHttpClient() override;  // abandons what is still running and joins the worker

    std::shared_ptr<WebRequest> get_text(const std::string& url, size_t max_bytes) override;
    std::shared_ptr<WebRequest> get_image(const std::string& url, size_t max_bytes) override;

    void poll_input() override { deliver(); }
    // Hands finished transfers to their requests (main thread).
    void deliver();
    // Transfers started and not yet delivered.
    size_t pending() const;

    struct Job;  // one transfer, shared by the worker and the hand-over

private:
    std::shared_ptr<WebRequest> start(const std::string& url, size_t max_bytes, bool image);
    void run();
    void transfer(Job& job);

    HttpTimeouts timeouts_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> todo_;
    std::deque<std::shared_ptr<Job>> finished_;
    size_t in_flight_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread worker_;
};

}  // namespace engine
