#include "app/WindowModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace app {
namespace {

// The folder of the running program, where the build puts the module beside it.
std::filesystem::path program_folder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

WindowSession* open_window_session(const Options& options) {
    const std::filesystem::path folder = program_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "bus_stunt: cannot find the program's folder to load %s from\n",
                     kWindowModuleFile);
        return nullptr;
    }
    const std::string path = (folder / kWindowModuleFile).string();
    // Bound at once, so that a module that does not fit this program fails here, with its
    // reason, and not in the middle of a frame. Never unloaded: its window lives until the end.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "bus_stunt: cannot load the window front end: %s\n", dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<OpenWindowEntry>(dlsym(module, kWindowModuleEntry));
    if (!entry) {
        std::fprintf(stderr, "bus_stunt: %s has no %s\n", path.c_str(), kWindowModuleEntry);
        return nullptr;
    }
    // Held here until the process ends, so that leak checkers see the session as reachable.
    static WindowSession* open_until_exit = nullptr;
    open_until_exit = entry(options);
    return open_until_exit;
}

}  // namespace app
