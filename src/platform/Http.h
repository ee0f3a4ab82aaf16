#pragma once
// HTTP GET as the game sees it. A request is started at once and finishes later; its result is
// filled in on the main thread by the frame loop, so a timed sequence waits for it with
// wait_until([r] { return r->done; }). Dropping the last reference abandons the request.
#include <cstddef>
#include <memory>
#include <string>

struct Texture;

struct WebRequest {
    std::string url;
    bool done = false;
    // The transfer failed: no connection, a timeout, a refused address, a body past its cap or
    // a body that is not of the kind asked for.
    bool network_error = false;
    bool http_error = false;           // the server answered with a status other than 2xx
    long status = 0;                   // HTTP status, 0 when none arrived
    std::string error;                 // empty exactly when the request succeeded
    std::string text;                  // get_text: the body
    std::shared_ptr<Texture> texture;  // get_image: the decoded body
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // The body as text: refused when it holds bytes that are not text (NUL or control bytes
    // other than tab, line feed and carriage return, or malformed UTF-8).
    virtual std::shared_ptr<WebRequest> get_text(const std::string& url, size_t max_bytes) = 0;
    // The body decoded as a PNG or JPEG image.
    virtual std::shared_ptr<WebRequest> get_image(const std::string& url, size_t max_bytes) = 0;
};

namespace Http {
constexpr size_t kSheetMaxBytes = 64 * 1024;        // the promotion sheet
constexpr size_t kImageMaxBytes = 8 * 1024 * 1024;  // a downloaded image
// The installed client; without one every request fails at once with a network error.
HttpClient& client();
void set_client(HttpClient* c);
// True for an address that starts with "http://" or "https://" (scheme in any letter case)
// followed by a host, and holds no white space or control characters.
bool is_web_address(const std::string& url);
// Whether `body` is text as get_text accepts it.
bool is_text(const std::string& body);
}  // namespace Http
