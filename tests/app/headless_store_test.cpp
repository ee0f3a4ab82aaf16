// bus_stunt's headless driving run (--headless without a script) is set up like the windowed
// run: the store's writes are committed at the end of every frame, not only at exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/Game.h"
#include "app/Options.h"
#include "engine/assets/AssetLoader.h"
#include "engine/store/StoreOpener.h"
#include "platform/Assets.h"
#include "platform/PrefStore.h"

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

}  // namespace
