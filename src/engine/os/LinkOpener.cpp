#include "engine/os/LinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "platform/Http.h"
#include "platform/Log.h"

extern char** environ;

namespace engine {

bool LinkOpener::open(const std::string& url) const {
    if (!Http::is_web_address(url)) {
        // Shortened and stripped of control characters: the address may come from the network.
        std::string shown;
        for (char c : url.substr(0, 200))
            shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
        Log::warning("not opening \"" + shown + "\": only http and https addresses are opened");
        return false;
    }
    std::string prog = program_, arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = program_.find('/') == std::string::npos
                 ? posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ)
                 : posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::warning("cannot start " + program_ + " to open " + url + ": " + std::strerror(rc));
        return false;
    }
    // The opener hands the address on and ends; reaped in the background so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace engine
