#pragma once
// Opens http and https addresses with the desktop's opener program. The program is started
// directly with an argument vector (program, address), never through a shell, so nothing in
// the address can change what runs. Every other address is logged and not opened.
#include <string>

namespace engine {

class LinkOpener {
  public:
    // `program` is looked up on PATH when it has no slash.
    explicit LinkOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    // True when the opener was started with the address.
    bool open(const std::string& url) const;
    const std::string& program() const { return program_; }

  private:
    std::string program_;
};

}  // namespace engine
