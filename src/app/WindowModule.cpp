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

// Started once every member is in place: the worker writes entry_ and error_.
WindowModule::WindowModule() {
    loader_ = std::thread([this] { load(); });
}

WindowModule::~WindowModule() {
    if (loader_.joinable()) loader_.join();
}

void WindowModule::load() {
    const std::filesystem::path folder = program_folder();
    if (folder.empty()) {
        error_ =
            std::string("cannot find the program's folder to load ") + kWindowModuleFile + " from";
        return;
    }
    const std::string path = (folder / kWindowModuleFile).string();
    // Bound at once, so that a module that does not fit this program fails here, with its
    // reason, and not in the middle of a frame. Never unloaded: its window lives until the end.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error_ = std::string("cannot load the window front end: ") + (why ? why : path.c_str());
        return;
    }
    entry_ = reinterpret_cast<OpenWindowEntry>(dlsym(module, kWindowModuleEntry));
    if (!entry_) error_ = path + " has no " + kWindowModuleEntry;
}

WindowSession* WindowModule::open_window(const Options& options) {
    if (loader_.joinable()) loader_.join();
    if (!entry_) {
        std::fprintf(stderr, "bus_stunt: %s\n", error_.c_str());
        return nullptr;
    }
    // Held here until the process ends, so that leak checkers see the session as reachable.
    static WindowSession* open_until_exit = nullptr;
    open_until_exit = entry_(options);
    return open_until_exit;
}

}  // namespace app
