// The command line, parsed in process and through the program itself.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/Options.h"

namespace {

bool parse(std::vector<const char*> args, app::Options& o, std::string& error) {
    args.insert(args.begin(), "bus_stunt");
    return app::parse_options(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(Options, ParsesValuesAndKeepsTheSettingsPath) {
    std::string settings = (std::filesystem::temp_directory_path() / "bus_opts_settings.json").string();
    std::ofstream(settings) << "{}";
    app::Options o;
    std::string error;
    ASSERT_TRUE(parse({"--drive", "Maps/Level_3", "--bus", "2", "--seconds", "4.5", "--frames",
                       "600", "--frame-stats", "--data-dir", "/tmp/d", "--settings",
                       settings.c_str(), "--size", "800x600"},
                      o, error))
        << error;
    EXPECT_TRUE(o.drive);
    EXPECT_EQ(o.track, "Maps/Level_3");
    EXPECT_EQ(o.bus, 2);
    EXPECT_FLOAT_EQ(o.seconds, 4.5f);
    EXPECT_EQ(o.frames, 600);
    EXPECT_TRUE(o.frame_stats);
    EXPECT_EQ(o.data_dir, "/tmp/d");
    EXPECT_EQ(o.settings, settings);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    app::Options shot;
    ASSERT_TRUE(parse({"--screenshot", "a.png"}, shot, error));
    EXPECT_EQ(shot.frames, 60) << "a screenshot alone is taken after 60 frames";
    std::filesystem::remove(settings);
}

TEST(Options, ParsesTheAutopilotAndItsThrottle) {
    app::Options o;
    std::string error;
    ASSERT_TRUE(parse({"--drive", "Maps/Level_9", "--autopilot", "--throttle", "0.5"}, o, error))
        << error;
    EXPECT_TRUE(o.autopilot);
    EXPECT_FLOAT_EQ(o.throttle, 0.5f);
    app::Options plain;
    ASSERT_TRUE(parse({"--autopilot"}, plain, error));
    EXPECT_FLOAT_EQ(plain.throttle, 1.0f);
}

TEST(Options, RejectsWhatCannotWork) {
    const std::vector<std::vector<const char*>> bad = {
        {"--frames", "0"},         {"--frames", "ten"},       {"--bus", "-1"},
        {"--seconds"},             {"--size", "big"},         {"--settings", "/no/such/file.json"},
        {"--script", "/no/such/scenario.txt"}, {"--inputs", "/no/such/inputs.txt"},
        {"--bogus"},               {"--headless", "--screenshot", "x.png"},
        {"--throttle", "0"},       {"--throttle", "1.5"},     {"--throttle", "half"}};
    for (auto& args : bad) {
        app::Options o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

// Runs the program with the offscreen video and dummy audio drivers; returns the exit status.
int run_program(const std::string& args, std::string& output) {
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + BUS_STUNT_EXE +
                      " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    output.clear();
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, HelpListsEveryOptionAndBadOptionsExitWithAMessage) {
    std::string out;
    ASSERT_EQ(run_program("--help", out), 0);
    for (const char* opt : {"--help", "--headless", "--screenshot", "--frames", "--frame-stats",
                            "--drive", "--bus", "--inputs", "--seconds", "--data-dir", "--settings",
                            "--script", "--size", "--fullscreen", "--no-vsync", "--autopilot",
                            "--throttle"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
    EXPECT_EQ(run_program("--settings /no/such/settings.json", out), 2);
    EXPECT_NE(out.find("/no/such/settings.json"), std::string::npos) << out;
}

TEST(Program, NoDisplayIsExplainedInOneLine) {
    // No display at all, and the X11 driver asked for by name without one: either way the
    // program must say what to do instead (and not run invisibly off screen).
    for (const char* driver : {"", "SDL_VIDEODRIVER=x11 "}) {
        SCOPED_TRACE(driver);
        std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") +
                          driver + "SDL_AUDIODRIVER=dummy " + BUS_STUNT_EXE +
                          " --frames 1 --data-dir /tmp/bus_opts_nodisplay 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::array<char, 4096> buf;
        std::string out;
        while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
        int st = pclose(p);
        EXPECT_EQ(WEXITSTATUS(st), 1);
        EXPECT_NE(out.find("bus_stunt: no display available"), std::string::npos) << out;
        EXPECT_NE(out.find("--headless"), std::string::npos);
        EXPECT_NE(out.find("SDL_VIDEODRIVER=offscreen"), std::string::npos);
    }
    std::filesystem::remove_all("/tmp/bus_opts_nodisplay");
}

}  // namespace
