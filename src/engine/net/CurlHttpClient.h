#pragma once
// HTTP GET on libcurl. Transfers run one after another on a worker thread; finished ones are
// handed to their requests on the main thread when the frame loop polls (or deliver() is
// called), so game code only ever sees a request change between frames. Only http and https
// are spoken, also on redirects; every transfer has a connect timeout and a total timeout, and
// a body past its cap ends the transfer with an error. libcurl itself is loaded at the first
// transfer; when it cannot be, every transfer ends with a network error that says so.
// Image bodies are decoded on the worker only when ImageCheck accepts them (PNG or JPEG within
// the size caps). The client never waits for ever on its worker: going away, it stops the
// transfers and waits a bounded time, then leaves a worker that has not returned to finish on
// its own (it holds everything it uses), so the program can always exit.
#include <memory>
#include <string>
#include <thread>

#include "engine/runtime/World.h"
#include "platform/Http.h"

namespace engine {

struct HttpTimeouts {
    long connect_ms = 10000;
    long total_ms = 30000;
    // How long the destructor waits for the worker to return before leaving it behind. A
    // transfer stops within about a second of being told to; a decode cannot be stopped.
    long exit_wait_ms = 3000;
};

class CurlHttpClient : public HttpClient, public WorldSystem {
  public:
    explicit CurlHttpClient(HttpTimeouts timeouts = {});
    // Abandons what is still running; waits at most `exit_wait_ms` for the worker.
    ~CurlHttpClient() override;

    std::shared_ptr<WebRequest> get_text(const std::string& url, size_t max_bytes) override;
    std::shared_ptr<WebRequest> get_image(const std::string& url, size_t max_bytes) override;

    void poll_input() override { deliver(); }
    // Hands finished transfers to their requests (main thread).
    void deliver();
    // Transfers started and not yet delivered.
    size_t pending() const;

    struct Job;     // one transfer, shared by the worker and the hand-over
    struct Shared;  // what the worker uses: it outlives the client when the worker is left

  private:
    std::shared_ptr<WebRequest> start(const std::string& url, size_t max_bytes, bool image);

    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace engine
