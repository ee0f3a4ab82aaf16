// bus_stunt: the game's program. See --help for the options.
#include <csignal>
#include <cstdio>

#include "app/Game.h"
#include "app/Options.h"

// In sanitized builds: Mesa's software GL driver keeps a few allocations it never frees; they are
// the driver's, so the leak checker is told to ignore that library.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) then fails with an error the store and the
    // picture writer report, instead of the signal ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    app::Options options;
    std::string error;
    if (!app::parse_options(argc, argv, options, error)) {
        std::fprintf(stderr, "bus_stunt: %s\n", error.c_str());
        return app::kExitBadRequest;
    }
    if (options.help) {
        std::fputs(app::usage().c_str(), stdout);
        return app::kExitOk;
    }
    if (!app::check_choices(options, error)) {
        std::fprintf(stderr, "bus_stunt: %s\n", error.c_str());
        return app::kExitBadRequest;
    }
    return app::run_game(options);
}
