#pragma once
// The host operating system as the game sees it: the link opener, network reachability, quitting
// the application and the installed-apps query. The screen size is Screen (platform/Ui.h).
#include <string>
#include <vector>

enum class NetworkReachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };

class HostOs {
  public:
    virtual ~HostOs() = default;
    // Hands an http or https address to the desktop's opener; anything else is logged and not
    // opened. Returns whether the address was handed over.
    virtual bool open_url(const std::string& url) = 0;
    virtual NetworkReachability reachability() = 0;
    // Asks the application to end after the current frame.
    virtual void quit() = 0;
    virtual bool quit_requested() const = 0;
    // Package names of the installed apps.
    virtual std::vector<std::string> installed_packages() = 0;
};

namespace Os {
// The installed host; until one is installed, a host that opens nothing, has no network and
// remembers a quit request.
HostOs& host();
void set_host(HostOs* h);
}  // namespace Os
