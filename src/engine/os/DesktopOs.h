#pragma once
// The host operating system on the desktop: the link opener, network reachability from the
// host's own state (or from the settings' override or probe), quit, and no installed apps
// (there is no phone runtime to ask). A probe may take as long as its timeout (a server whose
// accept queue is full answers nothing), so it never runs on the caller's thread: probes run
// in the background, one at a time, and reachability() gives the last answer at once.
#include <memory>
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
    // A probe is asked again when its answer is this old.
    static constexpr int kProbeRefreshMs = 5000;

    // With a probe, the first one starts here.
    explicit DesktopOs(ReachabilityConfig reachability = {}, LinkOpener opener = LinkOpener());
    bool open_url(const std::string& url) override { return opener_.open(url); }
    // Never waits on the network: with a probe, the last probe's answer (not reachable until
    // the first one has answered), and a new probe starts when that answer is old.
    NetworkReachability reachability() override;
    // Whether there is an answer yet: false only while the first probe is under way.
    bool reachability_known() const;
    void quit() override { quit_ = true; }
    bool quit_requested() const override { return quit_; }
    std::vector<std::string> installed_packages() override { return {}; }

  private:
    struct Probe;  // the last answer, shared with the probe running in the background
    void refresh_probe();

    ReachabilityConfig config_;
    LinkOpener opener_;
    bool quit_ = false;
    std::shared_ptr<Probe> probe_;
};

// True when a network interface other than loopback is up and has an address.
bool host_has_network();
// True when a TCP connection to "host:port" opens within `timeout_ms`.
bool probe_connects(const std::string& host_port, int timeout_ms);

}  // namespace engine
