// bus_stunt and its store: the headless driving run (--headless without a script) commits the
// store's writes at the end of every frame like the windowed run; a store that cannot save
// stops a headless run and is announced in a window, whose run then ends with status 1; and one
// copy of the game runs on a data folder at a time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/Game.h"
#include "app/Options.h"
#include "app/StoreNotice.h"
#include "engine/assets/AssetLoader.h"
#include "engine/runtime/World.h"
#include "engine/store/StoreOpener.h"
#include "harness/RunCommand.h"
#include "platform/Assets.h"
#include "platform/PrefStore.h"
#include "platform/Ui.h"

namespace {

namespace fs = std::filesystem;

// Writes the store every frame and notes how many writes of earlier frames were still waiting
// for a commit when its frame began.
class StoreProbe : public Behaviour {
  public:
    static inline int frames = 0;
    static inline size_t most_waiting = 0;
    void on_update() override {
        ++frames;
        most_waiting = std::max(most_waiting, PrefStore::pending_changes());
        PrefStore::set_int("probe_frame", frames);
    }
};

// The sample data, with a StoreProbe on every track copied.
class ProbedAssets : public engine::AssetLoader {
  public:
    using engine::AssetLoader::instantiate;
    SceneObject* instantiate(const std::string& path, std::string& error) override {
        SceneObject* o = engine::AssetLoader::instantiate(path, error);
        if (o && path.rfind("Maps/", 0) == 0) o->add_component<StoreProbe>();
        return o;
    }
};

TEST(HeadlessRun, CommitsTheStoreAtTheEndOfEveryFrame) {
    const fs::path dir =
        fs::temp_directory_path() / ("bus_headless_store_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ProbedAssets assets;
    Assets::set_provider(&assets);
    app::Options o;
    o.headless = true;
    o.drive = true;  // the sandbox's report (the program starts in the menus otherwise)
    o.seconds = 1;
    o.data_dir = dir.string();
    testing::internal::CaptureStdout();
    const int rc = app::run_game(o);
    const std::string out = testing::internal::GetCapturedStdout();
    Assets::set_provider(nullptr);

    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.rfind("t=1.00 pos=(", 0), 0u) << out;  // the run's report, as before
    EXPECT_EQ(StoreProbe::frames, 60);
    EXPECT_EQ(StoreProbe::most_waiting, 0u) << "a frame's writes waited past its end";
    PrefStore::use_backend(open_store(dir.string()));
    EXPECT_EQ(PrefStore::get_int("probe_frame"), 60);
    PrefStore::reset_in_memory();
    fs::remove_all(dir);
}

// A data folder of its own for one test, holding a store with 250 coins.
class StoreFolder : public ::testing::Test {
  protected:
    StoreFolder() {
        dir = fs::temp_directory_path() /
              ("bus_store_status_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        PrefStore::use_backend(open_store(dir.string()));
        PrefStore::set_int("FirstTimeBusVeltrano", 123456);  // set up by an earlier start
        PrefStore::set_int("Veltrano_Bus_Total_Cash", 250);
        PrefStore::shutdown();
    }
    ~StoreFolder() override {
        PrefStore::reset_in_memory();
        fs::remove_all(dir);
    }
    // Runs the program on this folder; standard output and error both go to `out`.
    int run(const std::string& env, const std::string& args, std::string& out) const {
        return run_command(env + " SDL_AUDIODRIVER=dummy " + std::string(BUS_STUNT_EXE) +
                               " --data-dir " + dir.string() + " " + args + " 2>&1",
                           out);
    }
    std::string script(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    std::string stored_coins() const {
        sqlite3* db = nullptr;
        std::string coins = "<none>";
        sqlite3_open_v2((dir / kPrefsFileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT int_value FROM prefs WHERE key = 'Veltrano_Bus_Total_Cash'",
                               -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            coins = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return coins;
    }
    fs::path dir;
};

// Another program holds the store's write lock for as long as it lives.
class StoreLockedByAnotherProgram {
  public:
    explicit StoreLockedByAnotherProgram(const fs::path& file) {
        sqlite3_open(file.c_str(), &db_);
        locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~StoreLockedByAnotherProgram() {
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    bool locked() const { return locked_; }

  private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

TEST_F(StoreFolder, AHeadlessRunThatCannotSaveDoesNotStart) {
    StoreLockedByAnotherProgram other(dir / kPrefsFileName);
    ASSERT_TRUE(other.locked());
    std::string out;
    EXPECT_EQ(run("", "--headless --level 1 --autopilot", out), 1) << out;
    EXPECT_EQ(out.find("result="), std::string::npos) << "no win that was never saved:\n" << out;
    EXPECT_NE(
        out.find("bus_stunt: progress cannot be saved in " + dir.string() +
                 " (another program holds the saved progress locked); the run does not start"),
        std::string::npos)
        << out;
}

// The player keeps playing, told on the screen that none of it is kept; the run ends with 1.
TEST_F(StoreFolder, AWindowRunThatCannotSaveSaysSoOnScreenAndEndsWithStatus1) {
    const std::string s = script("notice.txt",
                                 "frames 2\n"
                                 "print int Veltrano_Bus_Total_Cash\n"
                                 "print active StoreNotice\n"
                                 "set int Veltrano_Bus_Total_Cash 900\n"
                                 "frames 1\n");
    std::string out;
    {
        StoreLockedByAnotherProgram other(dir / kPrefsFileName);
        ASSERT_TRUE(other.locked());
        EXPECT_EQ(run("SDL_VIDEODRIVER=offscreen", "--script " + s, out), 1) << out;
    }
    EXPECT_NE(out.find("int Veltrano_Bus_Total_Cash=250\nactive StoreNotice=true\n"),
              std::string::npos)
        << "the saved progress shows, with the notice:\n"
        << out;
    EXPECT_NE(out.find("bus_stunt: the progress of this run was not saved (another program holds "
                       "the saved progress locked)"),
              std::string::npos)
        << out;
    EXPECT_EQ(stored_coins(), "250");

    // Saved again, the same writes end well, and are kept.
    const std::string saves =
        script("saves.txt", "set int Veltrano_Bus_Total_Cash 900\nframes 1\n");
    EXPECT_EQ(run("SDL_VIDEODRIVER=offscreen", "--script " + saves, out), 0) << out;
    EXPECT_EQ(out.find("not saved"), std::string::npos) << out;
    EXPECT_EQ(stored_coins(), "900");
}

TEST(StoreNotice, IsDrawnAlongTheBottomOverEveryScene) {
    engine::World world;
    world.register_scene("Next", [] { SceneObject::create("Marker"); });
    world.make_current();
    Screen::set_size(1280, 720);
    app::show_store_notice("the disk is full");
    for (int scene = 0; scene < 2; ++scene) {
        SCOPED_TRACE(scene);
        world.run_frames(1);
        const auto& drawn = Gui::commands();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].kind, Gui::Command::Kind::Box);
        EXPECT_EQ(drawn[0].text, "Progress will not be saved: the disk is full");
        EXPECT_FLOAT_EQ(drawn[0].rect.y + drawn[0].rect.height, 720);
        EXPECT_LE(drawn[0].rect.height, 30);  // a line, under the buttons of every scene
        world.load_now("Next");
    }
    Gui::clear_commands();
}

// A second copy on the folder says so and exits 1 without touching the store; a copy killed
// while it held the folder leaves nothing that blocks the next start.
TEST_F(StoreFolder, OneCopyOfTheGameAtATimeOnADataFolder) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        OpenedStore mine = open_data_store(dir.string());
        char ok = mine.in_use ? 'n' : 'y';
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y');

    const std::string s = script("win.txt", "set int Veltrano_Bus_Total_Cash 600\nframes 1\n");
    std::string out;
    EXPECT_EQ(run("", "--headless --script " + s, out), 1) << out;
    EXPECT_NE(out.find("bus_stunt: another copy of the game (process " + std::to_string(first) +
                       ") is using the data folder " + dir.string()),
              std::string::npos)
        << out;
    EXPECT_EQ(stored_coins(), "250");

    kill(first, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_EQ(run("", "--headless --script " + s, out), 0) << out;
    EXPECT_EQ(stored_coins(), "600");
}

}  // namespace
