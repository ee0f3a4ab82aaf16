/*
 * Hands out the current HTTP client, or an offline one whose requests come back already failed,
 * and holds the stateless checks for web addresses and text bodies. The client is a bare pointer,
 * so whoever installs one keeps it alive until it is replaced.
 */
#include "platform/Http.h"

#include <cctype>

#include "platform/Utf8.h"

namespace {
class OfflineClient : public HttpClient {
  public:
    std::shared_ptr<WebRequest> get_text(const std::string& url, size_t) override {
        return fail(url);
    }
    std::shared_ptr<WebRequest> get_image(const std::string& url, size_t) override {
        return fail(url);
    }

  private:
    static std::shared_ptr<WebRequest> fail(const std::string& url) {
        auto r = std::make_shared<WebRequest>();
        r->url = url;
        // Set before the request is returned, so a sequence waiting on done ends without any frame
        // loop filling it in.
        r->done = true;
        r->network_error = true;
        r->error = "no network client is installed";
        return r;
    }
};
HttpClient* g_client = nullptr;

// Only s is lowered, so prefix must already be lower case.
bool starts_with_ignoring_case(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

namespace Http {
HttpClient& client() {
    static OfflineClient offline;
    return g_client ? *g_client : offline;
}
void set_client(HttpClient* c) { g_client = c; }

bool is_web_address(const std::string& url) {
    size_t rest;
    if (starts_with_ignoring_case(url, "http://"))
        rest = 7;
    else if (starts_with_ignoring_case(url, "https://"))
        rest = 8;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/') return false;  // no host
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool is_text(const std::string& body) {
    size_t i = 0;
    while (i < body.size()) {
        unsigned char c = static_cast<unsigned char>(body[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
            ++i;
            continue;
        }
        uint32_t cp;
        const size_t len = utf8_sequence(body, i, cp);
        // Stopping on zero also keeps the loop from staying on the same byte forever.
        if (len == 0) return false;
        i += len;
    }
    return true;
}
}  // namespace Http
