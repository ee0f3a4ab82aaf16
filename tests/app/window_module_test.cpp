// The window front end as a module beside the program: headless runs load none of the window's,
// GL's, the sound system's or the HTTP library's files, and a windowed run's module works on the
// program's own (single) world, store and log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/RunCommand.h"

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;  // standard output
};

// Runs the program through the shell with the environment assignments `env` and `args`.
ProgramRun run(const std::string& env, const std::string& args) {
    std::string cmd = env + " " + BUS_STUNT_EXE + " " + args + " 2>/dev/null";
    ProgramRun r;
    r.status = run_command(cmd, r.out);
    return r;
}

// A new, empty folder for one test.
fs::path scratch(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("bus_window_module_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Everything the dynamic loader wrote under LD_DEBUG_OUTPUT=`prefix` (one file per process).
std::string loader_log(const fs::path& dir, const std::string& prefix) {
    std::string all;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind(prefix + ".", 0) != 0) continue;
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        all += s.str();
    }
    return all;
}

// The base names of the files the loader mapped ("file=NAME [..." lines of LD_DEBUG=files).
std::set<std::string> mapped_files(const std::string& log) {
    std::set<std::string> names;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find("file=");
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + 5, line.find_first_of(" \t", at + 5) - (at + 5));
        names.insert(fs::path(name).filename().string());
    }
    return names;
}

// The first name of `files` that starts with one of `stems`; empty when none does.
std::string first_with_stem(const std::set<std::string>& files,
                            const std::vector<std::string>& stems) {
    for (const std::string& f : files)
        for (const std::string& s : stems)
            if (f.rfind(s, 0) == 0) return f;
    return "";
}

const std::vector<std::string> kWindowStems = {"libSDL2", "libepoxy",        "libGL",
                                               "libEGL",  "libasound",       "libpulse",
                                               "libX11",  "bus_stunt_window"};

TEST(WindowModule, HeadlessRunsLoadNoWindowSoundOrHttpLibrary) {
    const fs::path dir = scratch("headless");
    const std::string script = std::string(BUS_SOURCE_DIR) + "/tests/scenarios/pause_resume.txt";
    const std::pair<const char*, std::string> runs[] = {
        {"help", "--help"},
        {"frames", "--headless --frames 1 --data-dir " + (dir / "frames").string()},
        {"script", "--headless --script " + script + " --data-dir " + (dir / "script").string()},
        {"autopilot",
         "--level 1 --autopilot --headless --data-dir " + (dir / "autopilot").string()},
    };
    std::vector<std::string> stems = kWindowStems;
    stems.push_back("libcurl");  // loaded at the first HTTP transfer, and these runs make none
    for (const auto& [name, args] : runs) {
        SCOPED_TRACE(args);
        ProgramRun r = run("LD_DEBUG=files LD_DEBUG_OUTPUT=" + (dir / name).string(), args);
        EXPECT_EQ(r.status, 0);
        std::set<std::string> files = mapped_files(loader_log(dir, name));
        ASSERT_TRUE(files.count("libBulletDynamics.so.3.24")) << "the loader's log was not read";
        EXPECT_EQ(first_with_stem(files, stems), "");
    }
    // And a window does load them: the check above can see them.
    ProgramRun w =
        run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LD_DEBUG=files LD_DEBUG_OUTPUT=" +
                (dir / "window").string(),
            "--frames 1 --data-dir " + (dir / "window-data").string());
    EXPECT_EQ(w.status, 0);
    std::set<std::string> files = mapped_files(loader_log(dir, "window"));
    for (const char* f : {"bus_stunt_window.so", "libSDL2-2.0.so.0", "libepoxy.so.0"})
        EXPECT_TRUE(files.count(f)) << f;
    // The front end rasterizes text itself: no font library comes with a window.
    EXPECT_EQ(first_with_stem(files, {"libSDL2_ttf", "libfreetype", "libharfbuzz"}), "");
    // It mixes its sound itself too: no mixer or codec library either.
    EXPECT_EQ(first_with_stem(files, {"libSDL2_mixer", "libfluidsynth", "libmodplug"}), "");
}

// The symbols `file` defines itself (code and data, not weak ones) as `nm` lists them.
std::set<std::string> strong_definitions(const std::string& file) {
    std::set<std::string> names;
    FILE* p = popen(("nm --defined-only " + file).c_str(), "r");
    if (!p) return names;
    char line[4096];
    while (fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string addr, type, name;
        if (!(in >> addr >> type >> name)) continue;
        if (type.size() == 1 && std::string("TDBR").find(type[0]) != std::string::npos)
            names.insert(name);
    }
    pclose(p);
    // The linker's own markers are in every file.
    for (const char* marker : {"__bss_start", "_edata", "_end", "_init", "_fini"})
        names.erase(marker);
    return names;
}

TEST(WindowModule, AWindowedRunWorksOnTheProgramsOwnWorldStoreAndLog) {
    // The module holds no copy of anything the program defines...
    std::set<std::string> program = strong_definitions(BUS_STUNT_EXE);
    std::set<std::string> module = strong_definitions(BUS_WINDOW_MODULE);
    ASSERT_GT(program.size(), 100u) << "nm did not list the program";
    ASSERT_GT(module.size(), 10u) << "nm did not list the module";
    for (const std::string& name : module)
        EXPECT_FALSE(program.count(name)) << "defined twice: " << name;

    // ...and binds to the program's world, log and scenario runner.
    const fs::path dir = scratch("windowed");
    std::ofstream(dir / "store.txt") << "frames 2\n"
                                        "print scene\n"
                                        "set int Window_Module_Probe 41\n"
                                        "frames 1\n"
                                        "print int Window_Module_Probe\n"
                                        "print active Canvas/SplashPanel\n";
    const std::string data = (dir / "data").string();
    ProgramRun w =
        run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LD_DEBUG=bindings LD_DEBUG_OUTPUT=" +
                (dir / "bind").string(),
            "--script " + (dir / "store.txt").string() + " --data-dir " + data);
    ASSERT_EQ(w.status, 0) << w.out;
    EXPECT_EQ(w.out, "scene=Splash\nint Window_Module_Probe=41\nactive Canvas/SplashPanel=true\n");
    const std::string bindings = loader_log(dir, "bind");
    const std::string from_module =
        "binding file " + fs::canonical(BUS_WINDOW_MODULE).string() + " [0] to ";
    for (const char* symbol : {"_ZN6engine5World5frameEf", "_ZN3Log7warningE", "ScenarioRunner"}) {
        SCOPED_TRACE(symbol);
        std::istringstream in(bindings);
        std::string line;
        int to_program = 0, elsewhere = 0;
        while (std::getline(in, line)) {
            size_t at = line.find(from_module);
            if (at == std::string::npos || line.find(symbol) == std::string::npos) continue;
            const std::string target = line.substr(at + from_module.size());
            (target.rfind(std::string(BUS_STUNT_EXE) + " [0]", 0) == 0 ? to_program : elsewhere)++;
        }
        EXPECT_GT(to_program, 0) << "the module does not use the program's definition";
        EXPECT_EQ(elsewhere, 0);
    }

    // The store the module's frames wrote is the program's: committed at exit, read back.
    std::ofstream(dir / "read.txt") << "print int Window_Module_Probe\n";
    ProgramRun h =
        run("", "--headless --script " + (dir / "read.txt").string() + " --data-dir " + data);
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.out, "int Window_Module_Probe=41\n");
}

}  // namespace

TEST(WindowModule, WithoutItAWindowRunFailsInOneLineAndHeadlessRunsGoOn) {
    // A copy of the program in a folder of its own, without the module beside it.
    const fs::path dir = scratch("alone");
    const fs::path exe = dir / "bus_stunt";
    fs::copy_file(BUS_STUNT_EXE, exe);
    auto run_copy = [&](const std::string& args, std::string& out) {
        std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + exe.string() + " " +
                          args + " 2>&1";
        return run_command(cmd, out);
    };
    std::string out;
    EXPECT_EQ(run_copy("--frames 1 --data-dir " + (dir / "window").string(), out), 1);
    EXPECT_EQ(out.rfind("bus_stunt: cannot load the window front end: ", 0), 0u) << out;
    EXPECT_NE(out.find("bus_stunt_window.so"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(run_copy("--headless --frames 1 --data-dir " + (dir / "headless").string(), out), 0)
        << out;
}
