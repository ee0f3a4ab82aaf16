#include "platform/Http.h"

#include <cctype>

namespace {
class OfflineClient : public HttpClient {
public:
    std::shared_ptr<WebRequest> get_text(const std::string& url, size_t) override { return fail(url); }
    std::shared_ptr<WebRequest> get_image(const std::string& url, size_t) override { return fail(url); }

private:
    static std::shared_ptr<WebRequest> fail(const std::string& url) {
        auto r = std::make_shared<WebRequest>();
        r->url = url;
        r->done = true;
        r->network_error = true;
        r->error = "no network client is installed";
        return r;
    }
};
HttpClient* g_client = nullptr;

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
        // A UTF-8 sequence: its length from the lead byte, shortest form only, no surrogates.
        size_t len;
        uint32_t cp;
        if (c >= 0xc2 && c <= 0xdf) { len = 2; cp = c & 0x1f; }
        else if (c >= 0xe0 && c <= 0xef) { len = 3; cp = c & 0x0f; }
        else if (c >= 0xf0 && c <= 0xf4) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > body.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(body[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10ffff)))
            return false;
        i += len;
    }
    return true;
}
}  // namespace Http
