// bus_stunt on the driving sandbox: pictures of Level_1 and a bus that moves on the gas.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "harness/RunCommand.h"

namespace {

namespace fs = std::filesystem;

// Each test has its own temporary folder for scripts, pictures, error text and the program's data.
// The folder name ends in the test's name, which keeps tests apart, while runs within one test
// share the data folder, so progress saved by one run is there for the next.
class SandboxProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // Checked before dir is set: when the assets are not found, the test body is skipped and
        // dir stays empty.
        ASSERT_TRUE(fs::exists("assets/Maps/Level_1.json"))
            << "run the tests from the repository root";
        dir = fs::temp_directory_path() /
              ("bus_sandbox_test_" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        // TearDown runs even after a failed SetUp; an empty dir means no folder was made.
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Runs bus_stunt off screen; returns the exit status, standard output in `out`.
    int run(const std::string& args, std::string& out) {
        // Standard error goes to a file of its own so that tests can compare `out` exactly. Each
        // run overwrites that file, so errors() tells of the latest run only.
        std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                          std::string(BUS_STUNT_EXE) + " --data-dir " + (dir / "data").string() +
                          " " + args + " 2>" + (dir / "err.txt").string();
        return run_command(cmd, out);
    }
    std::string script(const std::string& name, const std::string& text) {
        std::string path = (dir / name).string();
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before a run reads it.
        std::ofstream(path) << text;
        return path;
    }
    std::string errors() {
        std::ifstream in(dir / "err.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

// A decoded screenshot, three bytes per pixel, row after row from the top. A file that cannot be
// loaded leaves px empty, so check the size before asking for a mean.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    explicit Picture(const std::string& path) {
        int n = 0;
        // The final 3 asks for RGB whatever the file holds; n only receives the file's own channel
        // count.
        if (unsigned char* d = stbi_load(path.c_str(), &w, &h, &n, 3)) {
            px.assign(d, d + static_cast<size_t>(w) * h * 3);
            stbi_image_free(d);
        }
    }
    // Mean colour of a region given in fractions of the picture.
    std::array<double, 3> mean(double x0, double y0, double x1, double y1) const {
        std::array<double, 3> m{};
        int n = 0;
        // The far edges are exclusive and fractions of a pixel are cut off: 0.08 of 720 rows is
        // 57.6, which gives rows 0 to 56.
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++n)
                for (int c = 0; c < 3; ++c) m[c] += px[(static_cast<size_t>(y) * w + x) * 3 + c];
        // n counts pixels, not channel values. The region must cover at least one pixel, or this
        // divides by zero.
        for (double& v : m) v /= n;
        return m;
    }
};

// Straight-line distance between two colours: 0 for equal ones, 50 for a difference of (30, 40,
// 0), about 441 from black to white.
double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

TEST_F(SandboxProgram, Level1ScreenshotShowsSkyAboveRoadAndBusAndMovesOnTheGas) {
    std::string out;
    std::string still = (dir / "still.png").string(), moving = (dir / "moving.png").string();
    ASSERT_EQ(run("--drive Maps/Level_1 --bus 0 --screenshot " + still + " --frames 120", out), 0)
        << errors();
    // Two seconds with the gas held, in the window: the chase camera keeps the bus in
    // view, so the bus's position tells that it moved.
    std::string s =
        script("gas.txt", "key down W\nwait 2\nscreenshot " + moving + "\nprint pos Bus_0\n");
    ASSERT_EQ(run("--drive Maps/Level_1 --bus 0 --script " + s, out), 0) << errors();
    float x, y, z;
    // The script prints once, so the position must be the very start of the output.
    ASSERT_EQ(std::sscanf(out.c_str(), "pos Bus_0=(%f,%f,%f)", &x, &y, &z), 3) << out;
    // The bus starts at z = -12, so it has to get past -9, more than 3 m forward.
    EXPECT_GT(z, -12.0f + 3.0f) << "two seconds of gas move the bus forward";

    Picture a(still), b(moving);
    ASSERT_EQ(a.w, 1280);
    ASSERT_EQ(a.h, 720);
    ASSERT_EQ(b.w, 1280);
    auto sky = a.mean(0.3, 0.0, 0.7, 0.08);
    // Channel 2 is blue and channel 0 red; a grey or black picture has them about equal and fails.
    EXPECT_GT(sky[2], sky[0] + 15) << "blue sky at the top";
    auto lower_middle = a.mean(0.35, 0.55, 0.65, 0.95);
    EXPECT_GT(distance(lower_middle, sky), 60) << "road and bus in the lower middle, not sky";
    auto left_edge = a.mean(0.0, 0.3, 0.1, 0.5);
    EXPECT_GT(distance(lower_middle, left_edge), 30) << "not a uniform picture";
    auto moving_sky = b.mean(0.3, 0.0, 0.7, 0.08);
    EXPECT_GT(moving_sky[2], moving_sky[0] + 15) << "the driving picture has its sky too";
    EXPECT_GT(distance(b.mean(0.35, 0.55, 0.65, 0.95), moving_sky), 60);
}

TEST_F(SandboxProgram, ScriptsDriveTheBusAndStopAtBadLines) {
    std::string out;
    std::string s =
        script("drive.txt",
               "frames 1\nprint pos Bus_0\nkey down W\nwait 2\nkey up W\nprint pos Bus_0\n"
               "print scene\n");
    ASSERT_EQ(run("--drive Maps/Level_1 --headless --script " + s, out), 0) << errors();
    float x0, y0, z0, x1, y1, z1;
    ASSERT_EQ(std::sscanf(out.c_str(), "pos Bus_0=(%f,%f,%f)\npos Bus_0=(%f,%f,%f)", &x0, &y0, &z0,
                          &x1, &y1, &z1),
              6)
        << out;
    // One frame without gas must leave the bus at its start; otherwise the distance measured below
    // would not be due to the key.
    EXPECT_FLOAT_EQ(z0, -12.0f);
    EXPECT_GT(z1 - z0, 3.0f) << "two seconds of gas move the bus forward";
    EXPECT_NE(out.find("scene=DriveSandbox"), std::string::npos);

    // The unknown command stands on the second line, and the error has to name that line, counted
    // from 1.
    s = script("bad.txt", "frames 2\nhonk\nprint scene\n");
    EXPECT_EQ(run("--drive Maps/Level_1 --headless --script " + s, out), 2);
    EXPECT_EQ(out, "");
    EXPECT_NE(errors().find("script:2: unknown command \"honk\""), std::string::npos) << errors();
}

// The way home from a run: the pause panel's Home goes through "Loading_Start" back to the menus.
TEST_F(SandboxProgram, HomeFromAPlayRunGoesBackToTheMenus) {
    std::string out;
    std::string path = script("home.txt",
                              "wait 3.2\n"
                              "print scene\n"
                              "click Canvas/HUD/PauseButton\n"
                              "wait 0.5\n"
                              "click Canvas/Pause_Panel/HomeButton\n"
                              "print scene\n"
                              "wait 4\n"
                              "print scene\n"
                              "print int Scene\n");
    // The exact output fixes the order of scenes: the run has reached "PlayArea" after 3.2 s, Home
    // leads to "Loading_Start" at once, and 4 s later the menus are up.
    EXPECT_EQ(run("--headless --level 1 --script " + path, out), 0) << errors();
    EXPECT_EQ(out, "scene=PlayArea\nscene=Loading_Start\nscene=Splash\nint Scene=0\n");
}

TEST_F(SandboxProgram, LevelAndBusOptionsStoreTheChoiceAndGoThroughLoadingIntoThePlayScene) {
    std::string out;
    // The first four prints run before any wait, so they show what the options stored while
    // "Loading" is still the scene. The same script serves both runs below.
    const std::string check =
        script("check.txt",
               "print scene\nprint int Mode\nprint int Level\nprint int SelectedBus\n"
               "wait 3.5\nprint scene\nprint text Canvas/HUD/LevelGroup/LevelNo\n");
    ASSERT_EQ(run("--headless --level 3 --bus 1 --script " + check, out), 0) << errors();
    EXPECT_EQ(out,
              "scene=Loading\nint Mode=0\nint Level=3\nint SelectedBus=1\nscene=PlayArea\n"
              "text Canvas/HUD/LevelGroup/LevelNo=3\n");
    // The choice is in the saved progress: an endless run keeps the bus chosen before.
    ASSERT_EQ(run("--headless --endless --script " + check, out), 0) << errors();
    // Only the part before "PlayArea" is compared, which leaves the level label of an endless run
    // open. Level 3 and bus 1 come from the first run, as this one names neither.
    EXPECT_EQ(out.substr(0, out.find("scene=PlayArea")),
              "scene=Loading\nint Mode=1\nint Level=3\nint SelectedBus=1\n");
}

TEST_F(SandboxProgram, TheAutopilotDrivesTheSandboxToTheFinishAndSaysSo) {
    std::string out;
    // No frame count or script is given, so the run has to end by itself when the autopilot is
    // done.
    ASSERT_EQ(run("--headless --drive Maps/Level_1 --autopilot", out), 0) << errors();
    // The last result in the output counts. Only its beginning is compared, since the time that
    // follows may vary.
    const size_t last = out.rfind("autopilot result=");
    ASSERT_NE(last, std::string::npos) << out;
    const std::string finish = "autopilot result=finish time=";
    EXPECT_EQ(out.compare(last, finish.size(), finish), 0) << out.substr(last);
}

}  // namespace
