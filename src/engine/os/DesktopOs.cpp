/*
 * Answers whether the machine has a network, from a fixed setting, from the local interfaces, or
 * from a TCP connection attempted on a detached thread. Probes are driven by demand: the
 * constructor may start the first, and later reachability() calls start another once the answer
 * has aged. The caller and the probe thread meet only in the Probe record, under its mutex.
 */
#include "engine/os/DesktopOs.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace engine {

struct DesktopOs::Probe {
    std::mutex mutex;
    bool running = false;
    bool known = false;
    bool up = false;
    std::chrono::steady_clock::time_point answered;
};

DesktopOs::DesktopOs(ReachabilityConfig reachability, LinkOpener opener)
    : config_(std::move(reachability)),
      opener_(std::move(opener)),
      probe_(std::make_shared<Probe>()) {
    if (config_.mode == ReachabilityMode::Auto && !config_.probe.empty()) refresh_probe();
}

// Starts a probe unless one is running or the last answer is still fresh. The probe's thread
// holds the shared answer, so it may end after this host is gone (or with the program).
void DesktopOs::refresh_probe() {
    // One lock spans the check and the setting of `running`, so two callers cannot both start a
    // probe.
    std::lock_guard lock(probe_->mutex);
    const auto now = std::chrono::steady_clock::now();
    // The age counts from the end of the last probe: an answer 3000 ms old is kept, one 6000 ms
    // old is asked again.
    if (probe_->running ||
        (probe_->known && now - probe_->answered < std::chrono::milliseconds(kProbeRefreshMs)))
        return;
    probe_->running = true;
    // The target and timeout are copied because config_ may be gone before the thread ends.
    std::thread([p = probe_, target = config_.probe, timeout = config_.probe_timeout_ms] {
        // Connects before taking the lock; otherwise reachability() would block for as long as the
        // probe does.
        const bool up = probe_connects(target, timeout);
        std::lock_guard lock(p->mutex);
        p->up = up;
        p->known = true;
        p->answered = std::chrono::steady_clock::now();
        p->running = false;
    }).detach();
}

NetworkReachability DesktopOs::reachability() {
    bool up = false;
    switch (config_.mode) {
        case ReachabilityMode::Reachable:
            up = true;
            break;
        case ReachabilityMode::Unreachable:
            up = false;
            break;
        case ReachabilityMode::Auto:
            if (config_.probe.empty()) {
                up = host_has_network();
            } else {
                // Must come before the lock below: refresh_probe() takes the same non-recursive
                // mutex. While a new probe runs, the previous answer still stands.
                refresh_probe();
                std::lock_guard lock(probe_->mutex);
                up = probe_->known && probe_->up;
            }
            break;
    }
    return up ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

bool DesktopOs::reachability_known() const {
    std::lock_guard lock(probe_->mutex);
    return probe_->known || config_.mode != ReachabilityMode::Auto || config_.probe.empty();
}

bool host_has_network() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        // An entry may carry no address at all, so the pointer is tested before the family is
        // read.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING)) continue;
        int family = i->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
}

namespace {
bool connect_within(const addrinfo& a, int timeout_ms) {
    // Non-blocking, so that connect() returns at once and poll() bounds the wait.
    int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) return false;
    bool ok = false;
    if (connect(fd, a.ai_addr, a.ai_addrlen) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, timeout_ms) == 1) {
            int err = 0;
            socklen_t len = sizeof err;
            // A socket also becomes writable when its connection fails; SO_ERROR tells the two
            // apart.
            ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
    }
    close(fd);
    return ok;
}
}  // namespace

bool probe_connects(const std::string& host_port, int timeout_ms) {
    // The last colon splits, so "[::1]:443" gives host "[::1]" and port "443"; the brackets then
    // come off for getaddrinfo.
    size_t colon = host_port.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = host_port.substr(0, colon), port = host_port.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    bool ok = false;
    // The timeout applies to each address in turn: two silent ones at 1000 ms take about two
    // seconds.
    for (addrinfo* a = found; a && !ok; a = a->ai_next) ok = connect_within(*a, timeout_ms);
    freeaddrinfo(found);
    return ok;
}

}  // namespace engine
