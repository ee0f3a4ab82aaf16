// --settings: a good file is used, a bad one stops the program with the file, the place and the
// problem before anything runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "harness/RunCommand.h"
#include "store/TempDir.h"

namespace {

int run_with(const std::string& args, std::string& output) {
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
                      BUS_STUNT_EXE + " " + args + " 2>&1";
    return run_command(cmd, output);
}

TEST(SettingsOption, ABadFileIsAClearErrorAndAGoodOneRuns) {
    TempDir dir;
    const std::string bad = (dir.path() / "bad.json").string();
    const std::string good = (dir.path() / "good.json").string();
    std::ofstream(bad) << "{\"ads\": {\"app_key\": \"XYZ\"}}";
    std::ofstream(good) << "{\"ads\": {\"app_key\": \"1a2b3c4d\"}}";
    std::string out;
    EXPECT_EQ(run_with("--headless --frames 2 --data-dir " + dir.str() + " --settings " + bad, out),
              2);
    EXPECT_NE(out.find("bus_stunt: settings file " + bad +
                       ": at /ads/app_key: must be 8 lowercase hexadecimal characters"),
              std::string::npos)
        << out;
    // A number beyond a double is a bad setting like any other, not an abort.
    const std::string overflow = (dir.path() / "overflow.json").string();
    std::ofstream(overflow) << "{\"ad_simulation\": {\"banner_fill\": 1e999}}";
    EXPECT_EQ(
        run_with("--headless --frames 2 --data-dir " + dir.str() + " --settings " + overflow, out),
        2);
    EXPECT_NE(out.find("bus_stunt: settings file " + overflow +
                       ": line 1, column 35: number out of range: 1e999"),
              std::string::npos)
        << out;
    EXPECT_EQ(run_with("--headless --frame-stats --frames 2 --data-dir " + dir.str() +
                           " --settings " + good,
                       out),
              0)
        << out;
}

}  // namespace
