#pragma once
// The host operating system on the desktop: the link opener, network reachability from the
// host's own state (or from the settings' override or probe), quit, and no installed apps
// (there is no phone runtime to ask).
#include <string>

#include "engine/os/LinkOpener.h"
#include "platform/HostOs.h"
#include "platform/Settings.h"

namespace engine {

struct ReachabilityConfig {
    ReachabilityMode mode = ReachabilityMode::Auto;
    std::string probe;  // "host:port": reachable when a connection to it opens
    int probe_timeout_ms = 1000;
};

class DesktopOs : public HostOs {
public:
    explicit DesktopOs(ReachabilityConfig reachability = {}, LinkOpener opener = LinkOpener());
    bool open_url(const std::string& url) override { return opener_.open(url); }
    NetworkReachability reachability() override;
    void quit() override { quit_ = true; }
    bool quit_requested() const override { return quit_; }
    std::vector<std::string> installed_packages() override { return {}; }

private:
    ReachabilityConfig config_;
    LinkOpener opener_;
    bool quit_ = false;
};

// True when a network interface other than loopback is up and has an address.
bool host_has_network();
// True when a TCP connection to "host:port" opens within `timeout_ms`.
bool probe_connects(const std::string& host_port, int timeout_ms);

}  // namespace engine
