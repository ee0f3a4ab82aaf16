// bus_stunt: the game's program. See --help for the options.
#include <cstdio>

#include "app/Game.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    app::Options options;
    std::string error;
    if (!app::parse_options(argc, argv, options, error)) {
        std::fprintf(stderr, "bus_stunt: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(app::usage().c_str(), stdout);
        return 0;
    }
    return app::run_game(options);
}
