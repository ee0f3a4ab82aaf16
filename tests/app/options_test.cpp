// The command line, parsed in process and through the program itself.
#include "app/Options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "harness/RunCommand.h"

namespace {

// Puts a program name in front, because parse_options takes its arguments the way main does, with
// the name at index 0: {"--bus", "2"} arrives as a count of 3. The list is taken by value, so a
// caller's table stays as it was. No null pointer follows the last argument, so the count is what
// marks the end. The pointers are borrowed, and strings passed with c_str() must outlive the call.
bool parse(std::vector<const char*> args, app::Options& o, std::string& error) {
    args.insert(args.begin(), "bus_stunt");
    return app::parse_options(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(Options, ParsesValuesAndKeepsTheSettingsPath) {
    std::string settings =
        (std::filesystem::temp_directory_path() / "bus_opts_settings.json").string();
    // The file has to exist before the parse, since a --settings path that names no file is
    // refused (see RejectsWhatCannotWork).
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
    // A fresh Options, so that the 600 frames parsed above cannot stand in for the 60 that
    // --screenshot brings by itself.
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
    // Parsed into an Options of its own: the 0.5 above would otherwise hide that the throttle is
    // 1.0 when it is not given.
    app::Options plain;
    ASSERT_TRUE(parse({"--autopilot"}, plain, error));
    EXPECT_FLOAT_EQ(plain.throttle, 1.0f);
}

TEST(Options, TheLevelAutopilotAndAScriptDoNotDriveTogether) {
    // A scenario that exists in the source tree. With a missing file the parse would fail for that
    // reason and say nothing about the combination.
    const std::string script = std::string(BUS_SOURCE_DIR) + "/tests/scenarios/menus.txt";
    app::Options o;
    std::string error;
    EXPECT_FALSE(parse({"--level", "2", "--autopilot", "--script", script.c_str()}, o, error));
    // The refusal has to name the script command that switches the autopilot on, so the user
    // learns how to get both.
    EXPECT_NE(error.find("\"autopilot on\""), std::string::npos) << error;
    // The counterpart: the same level and autopilot parse once the script is gone, which pins the
    // refusal above on the script.
    app::Options level;
    ASSERT_TRUE(parse({"--level", "2", "--autopilot", "--throttle", "0.5"}, level, error)) << error;
    EXPECT_EQ(level.level, 2);
    EXPECT_TRUE(level.autopilot);
}

TEST(Options, RejectsWhatCannotWork) {
    // Each row is a whole command line that must fail by itself. The numbers lie outside what is
    // accepted: a throttle of 0 or 1.5 fails here, while 0.5 and the default 1.0 pass in the tests
    // above. Should level 46 ever become valid, its row here would start to fail and need a new
    // number.
    const std::vector<std::vector<const char*>> bad = {{"--frames", "0"},
                                                       {"--frames", "ten"},
                                                       {"--bus", "-1"},
                                                       {"--seconds"},
                                                       {"--size", "big"},
                                                       {"--settings", "/no/such/file.json"},
                                                       {"--script", "/no/such/scenario.txt"},
                                                       {"--inputs", "/no/such/inputs.txt"},
                                                       {"--bogus"},
                                                       {"--headless", "--screenshot", "x.png"},
                                                       {"--throttle", "0"},
                                                       {"--throttle", "1.5"},
                                                       {"--throttle", "half"},
                                                       {"--data-dir", ""},
                                                       {"--screenshot", ""},
                                                       {"--drive", ""},
                                                       {"--inputs", ""},
                                                       {"--script", ""},
                                                       {"--assets", ""},
                                                       {"--screenshot", "shot.jpg"},
                                                       {"--screenshot", ".png"},
                                                       {"--assets", "/no/such/folder"},
                                                       {"--level", "0"},
                                                       {"--level", "46"},
                                                       {"--level", "3", "--endless"},
                                                       {"--level", "x"}};
    // Options and error are made anew for each row. With a shared string, the message of an
    // earlier row would satisfy the check that this row explains itself.
    for (auto& args : bad) {
        app::Options o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

// Options that would each work alone but together would quietly do something else than they
// say (the endless run driven by no autopilot, a level run ignoring its inputs file, ...) are a
// command-line error that names them; the combinations that do work still parse.
TEST(Options, CombinationsThatCannotDoWhatTheySayAreRefused) {
    // Both files are real ones from the source tree, so a row that uses them can only be refused
    // for its combination and not for a file that cannot be found.
    const std::string script = std::string(BUS_SOURCE_DIR) + "/tests/scenarios/menus.txt";
    const std::string inputs = std::string(BUS_SOURCE_DIR) + "/docs/screenshot-inputs.txt";
    // Pairs a command line with a piece of the message it must bring. The piece matters because a
    // refusal alone could come from some unrelated check. The rows keep pointers into script and
    // inputs, so those two strings must stay alive and unchanged while the table is in use.
    struct Case {
        std::vector<const char*> args;
        const char* says;
    } bad[] = {
        {{"--headless", "--endless", "--autopilot"}, "not the endless run"},
        {{"--headless", "--level", "7", "--inputs", inputs.c_str()}, "--inputs drives the sandbox"},
        {{"--endless", "--inputs", inputs.c_str()}, "--inputs drives the sandbox"},
        {{"--level", "2", "--drive", "Maps/Level_2"},
         "--drive opens the driving sandbox and --level"},
        {{"--endless", "--drive", "Endless/1"}, "--drive opens the driving sandbox and --endless"},
        {{"--level", "2", "--throttle", "0.5"}, "--throttle says how hard the autopilot drives"},
        {{"--bus", "1"}, "--bus chooses the bus of a run"},
        {{"--bus", "1", "--script", script.c_str()}, "--bus chooses the bus of a run"},
        {{"--screenshot", "a.png", "--script", script.c_str()}, "\"screenshot FILE.png\""},
        {{"--headless", "--size", "800x600"}, "--size sets up the window"},
        {{"--headless", "--fullscreen"}, "--fullscreen sets up the window"},
        {{"--headless", "--no-vsync"}, "--no-vsync sets up the window"},
        {{"--headless", "--frame-stats", "--script", script.c_str()},
         "--frame-stats with --headless"},
        {{"--headless", "--frame-stats", "--level", "3", "--autopilot"},
         "--frame-stats with --headless"},
        {{"--headless", "--level", "3", "--autopilot", "--seconds", "5"},
         "takes no --frames or --seconds"},
        {{"--headless", "--level", "3", "--autopilot", "--frames", "60"},
         "takes no --frames or --seconds"},
    };
    for (const Case& c : bad) {
        app::Options o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Near neighbours of the refused rows, to show that the rules are no wider than needed. Level
    // 3 on autopilot with --seconds 5 is refused with --headless but accepted without it; --bus 1
    // is refused alone but accepted with --endless; --size is refused with --headless but accepted
    // for a script run in a window.
    const std::vector<std::vector<const char*>> good = {
        {"--endless", "--bus", "1"},
        {"--headless", "--level", "3", "--autopilot", "--throttle", "0.5"},
        {"--level", "3", "--autopilot", "--seconds", "5"},
        {"--drive", "Endless/3", "--autopilot", "--throttle", "0.5"},
        {"--headless", "--inputs", inputs.c_str(), "--bus", "2"},
        {"--headless", "--autopilot", "--bus", "1", "--seconds", "3"},
        {"--headless", "--frame-stats", "--frames", "2"},
        {"--size", "800x600", "--no-vsync", "--fullscreen", "--script", script.c_str()},
        {"--screenshot", "a.png", "--level", "3"},
    };
    for (const auto& args : good) {
        app::Options o;
        std::string error;
        // The failure message prints args[1], so every row of this table needs at least two
        // arguments.
        EXPECT_TRUE(parse(args, o, error)) << args[0] << " " << args[1] << ": " << error;
    }
}

// Runs the program with the offscreen video and dummy audio drivers; returns the exit status.
int run_program(const std::string& args, std::string& output) {
    // The two settings stand before the program's name, so the shell gives them to this one
    // command and the test's own environment stays as it is. The arguments are pasted in unquoted
    // and the shell splits them at spaces, so a path passed here must not contain one. Standard
    // error is joined to standard output, which lets the tests search and count messages in one
    // string.
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
                      BUS_STUNT_EXE + " " + args + " 2>&1";
    return run_command(cmd, output);
}

// Runs the real program and looks for each option name and a few key phrases anywhere in its help,
// in no particular order. The list is kept by hand: a new option is not checked until it is added
// here.
TEST(Program, HelpListsEveryOptionAndBadOptionsExitWithAMessage) {
    std::string out;
    ASSERT_EQ(run_program("--help", out), 0);
    for (const char* opt : {"--help",
                            "--headless",
                            "--screenshot",
                            "--frames",
                            "--frame-stats",
                            "--drive",
                            "--bus",
                            "--inputs",
                            "--seconds",
                            "--data-dir",
                            "--settings",
                            "--script",
                            "--size",
                            "--fullscreen",
                            "--no-vsync",
                            "--autopilot",
                            "--throttle",
                            "--assets",
                            "Exit status: 0 success; 1 a failed load or run",
                            "2 a bad command line",
                            "full gas",
                            "double quotes"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
    // A settings file that is not there counts as a bad command line, hence status 2 and not 1,
    // and the message has to repeat the path.
    EXPECT_EQ(run_program("--settings /no/such/settings.json", out), 2);
    EXPECT_NE(out.find("/no/such/settings.json"), std::string::npos) << out;
}

TEST(Program, NoDisplayIsExplainedInOneLine) {
    // No display at all, and the X11 driver asked for by name without one: either way the
    // program must say what to do instead (and not run invisibly off screen).
    // A folder of this process's own: a data folder is held by one copy of the game at a time.
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                       ("bus_opts_nodisplay_" + std::to_string(::getpid()));
    // The entry ends in a space because it is pasted directly in front of the next setting in the
    // command.
    for (const char* driver : {"", "SDL_VIDEODRIVER=x11 "}) {
        SCOPED_TRACE(driver);
        // env removes the display variables that the test inherits, so the result is the same on a
        // desktop and on a machine without a screen. It handles the -u removals before the
        // assignments, which is why SDL_VIDEODRIVER can be removed and then set again to x11 in
        // the same command.
        std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") +
                          driver + "SDL_AUDIODRIVER=dummy " + BUS_STUNT_EXE +
                          " --frames 1 --data-dir " + data.string() + " 2>&1";
        std::string out;
        // Status 1 and not 2: the command line is fine, it is the run that cannot begin.
        EXPECT_EQ(run_command(cmd, out), 1);
        EXPECT_NE(out.find("bus_stunt: no display available"), std::string::npos) << out;
        EXPECT_NE(out.find("--headless"), std::string::npos);
        EXPECT_NE(out.find("SDL_VIDEODRIVER=offscreen"), std::string::npos);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line, no library noise:\n"
                                                               << out;
    }
    std::filesystem::remove_all(data);
}

// A folder of files for one test, removed afterwards.
struct Scratch {
    std::filesystem::path dir;
    // The process id and the test's name make the folder's name, so tests running side by side do
    // not share one. current_test_info() is null outside a running test, so a Scratch has to be
    // created inside a test body. Two of them in one test would get the same folder, and the first
    // to go would delete it for both.
    Scratch() {
        dir = std::filesystem::temp_directory_path() /
              ("bus_program_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so a link to a device such
    // as /dev/full can be left in the folder.
    ~Scratch() { std::filesystem::remove_all(dir); }
    // Creates the folders on the way, so a name like "assets/Maps/Level_2.json" works, and
    // replaces a file that is already there. The stream is a temporary that closes at the end of
    // its statement, so the text is written out before the path is returned and a program started
    // next can read it.
    std::string write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    std::string str() const { return dir.string(); }
};

// One table ties each failure to its exit status: 2 when the request itself is refused (an unknown
// track, a bad inputs file or script), 1 when an accepted run then fails or is cut short. The last
// row uses the same spoiled asset copy and still ends with 0, because a broken level matters only
// to a run that opens it.
TEST(Program, EachKindOfFailureHasItsStatusAndOneMessage) {
    Scratch s;
    std::string bad_inputs = s.write("bad_inputs.txt", "0 gas full\n");
    // A wait of 600 is accepted when the script is read, so this one starts and is then cut off by
    // --frames 30 or --seconds 0.5. The wait of 3601 below is refused on reading. Both stand on
    // the second line, which is why the messages say "script:2".
    std::string long_script = s.write("long.txt", "frames 5\nwait 600\n");
    std::string bad_script = s.write("bad.txt", "frames 5\nwait 3601\n");
    std::string data = "--data-dir " + s.str() + "/data ";
    // A copy of the game data with a hostile level.
    std::filesystem::copy(BUS_ASSET_DIR, s.dir / "assets",
                          std::filesystem::copy_options::recursive);
    // Builds well-formed JSON that is wrong only in its depth. With 2 levels in place of 30000 it
    // would read {"root": {"name": "n", "children": [{"name": "n", "children": []}]}}; the brace
    // added when the file is written closes the outer object.
    std::string deep = R"({"root": )";
    for (int i = 0; i < 30000; ++i) deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < 30000; ++i) deep += "]}";
    s.write("assets/Maps/Level_2.json", deep + "}");
    // The file has to go first, because create_directory does not replace a file. The path then
    // still exists but is a folder, a different case from a track that is not there.
    std::filesystem::remove(s.dir / "assets/Maps/Level_3.json");
    std::filesystem::create_directory(s.dir / "assets/Maps/Level_3.json");
    // The link's name ends in .png, so the option is accepted, while each write through it fails
    // as on a full disk. That takes the run as far as saving the picture.
    std::filesystem::create_symlink("/dev/full", s.dir / "full.png");
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"--drive Endless/99 --headless", 2, "Endless/0 ... Endless/6"},
        {"--drive Endless/ --headless", 2, "no endless section \"Endless/\""},
        {"--drive Bus/Bus_1 --headless", 2, "choose the bus with --bus N"},
        {"--drive Maps/Level_99 --headless", 2, "the tracks are Maps/Level_1"},
        {"--drive Maps/Level_1 --bus 7 --headless", 2,
         "the buses are Bus/Bus_0, Bus/Bus_1, Bus/Bus_2"},
        {"--headless --inputs " + bad_inputs, 2, bad_inputs},
        {"--headless --endless --autopilot", 2, "not the endless run"},
        {"--headless --level 7 --inputs " + bad_inputs, 2, "--inputs drives the sandbox"},
        {"--headless --script " + bad_script, 2, "script:2: wait \"3601\" is too long"},
        // On the sandbox: the menus' ad manager adds its own diagnostic lines to the log.
        {"--drive Maps/Level_1 --headless --frames 30 --script " + long_script, 1,
         "script:2: stopped at the --frames"},
        {"--drive Maps/Level_1 --headless --seconds 0.5 --script " + long_script, 1,
         "stopped at the --seconds limit"},
        {"--drive Maps/Level_1 --frames 2 --screenshot " + s.str() + "/full.png", 1, "in full"},
        {"--headless --seconds 0.1 --assets " + s.str() + "/assets --drive Maps/Level_2.json", 1,
         "Level_2.json: at /root/children/0/children/0/"},
        {"--headless --seconds 0.1 --assets " + s.str() + "/assets --drive Maps/Level_3", 2,
         "the track \"Maps/Level_3\": " + s.str() +
             "/assets/Maps/Level_3.json is a folder, not a data file"},
        {"--headless --seconds 0.1 --assets " + s.str() + "/assets", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        // The runs share one data folder. That works because each has ended before the next
        // begins, as the folder is held by one copy at a time.
        EXPECT_EQ(run_program(data + c.args, out), c.status) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        if (c.status != 0) {
            // (A sanitized build adds its leak checker's report of suppressions after a rule.)
            std::string said = out.substr(0, out.find("-----"));
            // When the output has no such rule, find returns npos and substr keeps the whole text,
            // so the count then covers everything that was printed.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once:\n" << out;
            // Keeps the message for the deep level short. Each level adds "/children/0", 11
            // characters, so a path through all 30000 would run to about 330000.
            EXPECT_LT(out.size(), 600u);
        }
    }
}

// The autopilot plays the real run of a level and says in one line how it ended; a level
// whose track cannot load ends the program with status 1 and no result line.
TEST(Program, TheAutopilotPlaysALevelRunAndPrintsOneResultLine) {
    Scratch s;
    std::string out;
    ASSERT_EQ(run_program("--headless --data-dir " + s.str() + "/data --level 1 --autopilot", out),
              0)
        << out;
    std::vector<std::string> results;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("result=") != std::string::npos) results.push_back(line);
    ASSERT_EQ(results.size(), 1u) << out;
    // rfind with position 0 can only match at the very start, so this asks whether the line begins
    // with the text. The time's value is left open, while the stars and coins are checked below.
    EXPECT_EQ(results[0].rfind("level=1 result=win time=", 0), 0u) << results[0];
    EXPECT_NE(results[0].find(" stars=3 coins=250"), std::string::npos) << results[0];

    std::filesystem::copy(BUS_ASSET_DIR, s.dir / "assets",
                          std::filesystem::copy_options::recursive);
    // Valid JSON whose root is a number where a level has an object, so the failure comes from
    // building the track and not from a missing or unreadable file.
    s.write("assets/Maps/Level_2.json", "{\"root\": 3}");
    EXPECT_EQ(run_program("--headless --data-dir " + s.str() + "/data --assets " + s.str() +
                              "/assets --level 2 --autopilot",
                          out),
              1)
        << out;
    // The first run left a result line in this same string, so the check depends on run_command
    // replacing the old text and not adding to it.
    EXPECT_EQ(out.find("result="), std::string::npos) << out;
    EXPECT_NE(out.find("level 2: the run could not be built"), std::string::npos) << out;
}

// Runs the program with `args` (no shell), its output (both streams) into `out`; `peak_kb` gets
// the most memory it held. Outside sanitized builds its address space is capped at 2 GB, so a
// program that tried to read a huge file whole fails instead of taking the machine's memory.
int run_measured(const std::vector<std::string>& args, const std::string& out_file,
                 std::string& out, long& peak_kb) {
    // argv holds pointers into these strings, so the list must not change once argv is filled.
    // execv needs the null pointer at the end to know where the arguments stop. Both are built
    // before the fork, which leaves the child little to do.
    std::vector<std::string> all = {BUS_STUNT_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        // 2L << 30 is 2147483648 bytes, less than the 3 GB file of the test below. A limit set in
        // the child stays in force through execv and does not touch the test's own process.
        rlimit cap{2L << 30, 2L << 30};
        setrlimit(RLIMIT_AS, &cap);
#endif
        int fd = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both streams become copies of one open file and share its write position, so they follow
        // each other in the file and do not overwrite one another.
        dup2(fd, 1);
        dup2(fd, 2);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        execv(argv[0], argv.data());
        // Reached only if execv fails, since on success it does not return. 127 is what a shell
        // gives for a command it cannot run, and no test here expects it. _exit leaves out the
        // exit handlers and buffered output that the child inherited from the test.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. The total for all children that getrusage offers
    // would report the largest of them, and an earlier run could then spoil a later measurement.
    wait4(pid, &status, 0, &usage);
    peak_kb = usage.ru_maxrss;
    std::ifstream in(out_file);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A signal is turned into 128 plus its number, as shells do: an abort, signal 6, gives 134. A
    // crash therefore cannot be mistaken for the status 2 the caller expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A settings file, a script or an inputs file larger than it may be is refused from its size,
// before it is read (the files here are sparse: 3 GB on paper, nothing on disk); what is not a
// regular file is refused too.
TEST(Program, FilesTooLargeToBeWhatTheySayAreRefusedUnread) {
    Scratch s;
    const std::string huge = s.write("huge.txt", "");
    // 3ULL << 30 is 3221225472 bytes, too large for a 32-bit int, hence the suffix. It is far
    // above both limits named in the messages, 1048576 and 16777216.
    std::filesystem::resize_file(huge, 3ULL << 30);
    // The script names the inputs file without a folder, and the message expected below has the
    // full path: such a name is looked up beside the script, not in the directory the test runs
    // from.
    const std::string drive_huge = s.write("drive_huge.txt", "drive huge.txt\n");
    std::filesystem::create_directory(s.dir / "folder");
    const std::string drive_folder = s.write("drive_folder.txt", "drive folder\n");
    const std::string data = s.str() + "/data";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--headless", "--frames", "1", "--settings", huge},
         "bus_stunt: settings file " + huge + ": is larger than 1048576 bytes"},
        {{"--headless", "--script", huge}, "script: " + huge + " is larger than 16777216 bytes"},
        {{"--headless", "--drive", "Maps/Level_1", "--inputs", huge},
         huge + ": the inputs file is larger than 16777216 bytes"},
        {{"--headless", "--drive", "Maps/Level_1", "--script", drive_huge},
         "script:1: " + huge + ": the inputs file is larger than 16777216 bytes"},
        {{"--headless", "--drive", "Maps/Level_1", "--script", drive_folder},
         "script:1: " + s.str() + "/folder: the inputs file is a folder, not a file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data});
        // After the two arguments added above, the third from the end is the case's own last one.
        // For {"--headless", "--script", huge} the list has 5 entries and index 2 is the huge
        // file.
        SCOPED_TRACE(args[args.size() - 3]);
        std::string out;
        long peak_kb = 0;
        EXPECT_EQ(run_measured(args, s.str() + "/out.txt", out, peak_kb), 2) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // 1L << 20 KiB is 1 GiB, about a third of the file, so the limit leaves ample room for the
        // program itself and is still passed if the file is loaded.
        EXPECT_LT(peak_kb, 1L << 20) << "KiB at the peak: the file was read";
    }
}

// A play scene that cannot load ends a level run as a failed load naming its file, however the
// run is driven: a missing file (then "Loading", which leads only to it, does not load either)
// and a file without the "Checkpoints" root the levels' checkpoints are built under.
TEST(Program, APlaySceneThatCannotLoadIsALoadErrorNamingItsFile) {
    Scratch s;
    // Prints the scene's name after the wait, so a run that did get into the play scene would give
    // itself away with "scene=PlayArea".
    const std::string script = s.write("run.txt", "wait 5\nprint scene\n");
    struct Case {
        std::string name;
        // Breaks one scene file in the case's own copy of the assets; it is handed the Scenes
        // folder of that copy.
        std::function<void(const std::filesystem::path& scenes)> spoil;
        std::string says;
    } cases[] = {
        {"missing", [](const auto& scenes) { std::filesystem::remove(scenes / "PlayArea.json"); },
         s.str() +
             "/missing/Scenes/Loading.json: at the top level: the play scene it leads to cannot "
             "load: " +
             s.str() + "/missing/Scenes/PlayArea.json: file not found"},
        {"no_checkpoints",
         [](const auto& scenes) {
             std::ifstream in(scenes / "PlayArea.json");
             std::string text((std::istreambuf_iterator<char>(in)), {});
             const std::string root = "\"name\": \"Checkpoints\"";
             // Must come before the replace, which would throw if the text were not found. ASSERT
             // leaves only this lambda, not the test, so the runs still follow, but the test is
             // already marked as failed.
             ASSERT_NE(text.find(root), std::string::npos);
             // The root is renamed and not cut out, so the file stays valid JSON and differs only
             // in lacking that name.
             text.replace(text.find(root), root.size(), "\"name\": \"Checkpoint_Holder\"");
             std::ofstream(scenes / "PlayArea.json") << text;
         },
         s.str() +
             "/no_checkpoints/Scenes/PlayArea.json: at the top level: no \"Checkpoints\" root"},
    };
    // Each case spoils a fresh copy in a folder named after it, which is why the expected messages
    // contain /missing/ and /no_checkpoints/.
    for (const Case& c : cases) {
        const std::filesystem::path assets = s.dir / c.name;
        std::filesystem::copy(BUS_ASSET_DIR, assets, std::filesystem::copy_options::recursive);
        c.spoil(assets / "Scenes");
        // Three ways to drive the level, by autopilot, by script and by neither, give six runs
        // over the two cases. The first and last are written as std::string so that the list has a
        // single element type.
        for (const std::string& drive :
             {std::string("--autopilot"), "--script " + script, std::string("--seconds 5")}) {
            SCOPED_TRACE(c.name + " " + drive);
            std::string out;
            EXPECT_EQ(run_program("--headless --data-dir " + s.str() + "/data --assets " +
                                      assets.string() + " --level 1 " + drive,
                                  out),
                      1)
                << out;
            EXPECT_NE(out.find("bus_stunt: " + c.says), std::string::npos) << out;
            EXPECT_EQ(out.find("result="), std::string::npos) << out;
            EXPECT_EQ(out.find("scene=PlayArea"), std::string::npos) << out;
        }
    }
}

// Three runs on one folder: the first creates the store, the second meets a lock on it and has to
// end with 1, and the third, after the lock is gone, ends with 0. Only the lock differs between
// the last two, so it alone accounts for the change of status.
TEST(Program, WritesHeldBackByALockAreReportedAtExit) {
    Scratch s;
    std::string out;
    ASSERT_EQ(run_program("--headless --seconds 0.1 --data-dir " + s.str(), out), 0) << out;
    sqlite3* other = nullptr;
    std::string file = s.str() + "/prefs.sqlite";
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // The lock belongs to this test's connection and lasts until the COMMIT below. The program
    // runs as a separate process, so it meets the lock as one held by somebody else.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string script = s.write("set.txt", "set int Veltrano_Bus_Total_Cash 77\nframes 60\n");
    // Held when the run starts: a headless run that could not save does not start.
    EXPECT_EQ(run_program("--headless --script " + script + " --data-dir " + s.str(), out), 1);
    EXPECT_NE(out.find("another program holds the saved progress locked); the run does not start"),
              std::string::npos)
        << out;
    // Nothing was written in the transaction, so the COMMIT only gives up the lock. It has to
    // happen before the last run starts.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Released, the same run saves.
    EXPECT_EQ(run_program("--headless --script " + script + " --data-dir " + s.str(), out), 0)
        << out;
}

}  // namespace
