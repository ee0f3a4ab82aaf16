#pragma once
// A host operating system for game tests: network reachability as the test sets it, quit
// requests and opened links remembered. Installed for the lifetime of the object.
#include <string>
#include <vector>

#include "platform/HostOs.h"

namespace game_test {

class TestHost : public HostOs {
  public:
    bool online = true;
    bool quit_asked = false;
    std::vector<std::string> opened;

    TestHost() { Os::set_host(this); }
    ~TestHost() override { Os::set_host(nullptr); }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    bool open_url(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    NetworkReachability reachability() override {
        return online ? NetworkReachability::ViaLocalAreaNetwork
                      : NetworkReachability::NotReachable;
    }
    void quit() override { quit_asked = true; }
    bool quit_requested() const override { return quit_asked; }
    std::vector<std::string> installed_packages() override { return {}; }
};

}  // namespace game_test
