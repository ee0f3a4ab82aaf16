/*
 * Routes operating-system requests through one replaceable pointer and falls back to a built-in
 * host when that pointer is null. A quit request is remembered by whichever host received it, so
 * swapping hosts does not carry it over.
 */
#include "platform/HostOs.h"

#include "platform/Log.h"

namespace {
class DetachedHost : public HostOs {
  public:
    bool open_url(const std::string& url) override {
        Log::warning("no link opener is installed; not opening " + url);
        return false;
    }
    NetworkReachability reachability() override { return NetworkReachability::NotReachable; }
    void quit() override { quit_ = true; }
    bool quit_requested() const override { return quit_; }
    std::vector<std::string> installed_packages() override { return {}; }

  private:
    bool quit_ = false;
};
HostOs* g_host = nullptr;
}  // namespace

namespace Os {
HostOs& host() {
    static DetachedHost detached;
    return g_host ? *g_host : detached;
}
// Takes no ownership: the host must outlive its installation. Null brings the fallback back.
void set_host(HostOs* h) { g_host = h; }
}  // namespace Os
