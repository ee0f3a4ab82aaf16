#pragma once
// The fixture of game tests: a fresh world with physics, the asset loader and every scene
// design registered, an in-memory store seeded from a table, and every global of the engine and
// the game put back to its starting value (listener volume, audio pause, input, the static
// `instance` fields of game classes, the store), so each test starts from a known state.
//
//     class PanelTest : public game_test::GameTest {};
//     TEST_F(PanelTest, RetryReloads) {
//         seed({{"Level", 3}, {"TargetTime", 90.0f}});
//         load_scene("PlayArea");
//         step(2);
//         click("Canvas/TimeUp_Panel/Retry");
//         EXPECT_EQ(label("Canvas/HUD/Timer"), "01:30");
//     }
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/assets/AssetLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/StoreCommit.h"
#include "platform/Globals.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Ui.h"
#include "scenes/SceneRegistry.h"

namespace game_test {

// One seeded store value: an integer or a float key.
struct Seed {
    std::string key;
    std::variant<int32_t, float> value;
    Seed(std::string k, int32_t v) : key(std::move(k)), value(v) {}
    Seed(std::string k, float v) : key(std::move(k)), value(v) {}
};

// Resets the globals before the world exists, so nothing of an earlier test leaks into it.
struct FreshGlobals {
    FreshGlobals() {
        Globals::reset_all();
        PrefStore::reset_in_memory();
    }
};

class GameTest : public ::testing::Test {
  protected:
    GameTest() {
        world.add_system(&physics);
        world.add_system(&store_commit);
        loader.install();
        register_scenes(world, loader);
    }
    ~GameTest() override {
        world.remove_system(&store_commit);
        Assets::set_provider(nullptr);
    }

    // Reads game data (and scene files) from another folder than the built-in assets.
    void use_assets(const std::string& root) {
        loader.set_root(root);
        register_scenes(world, loader);
    }

    // Replaces the store with one holding exactly these values (a later value for a key wins).
    void seed(std::initializer_list<Seed> values) { seed(std::vector<Seed>(values)); }
    void seed(const std::vector<Seed>& values) {
        std::vector<StoreBackend::Entry> entries;
        for (const Seed& s : values) {
            StoreBackend::Entry e;
            e.key = s.key;
            if (auto* f = std::get_if<float>(&s.value)) {
                e.is_float = true;
                e.f = *f;
            } else {
                e.i = std::get<int32_t>(s.value);
            }
            std::erase_if(entries, [&](const StoreBackend::Entry& x) { return x.key == e.key; });
            entries.push_back(e);
        }
        PrefStore::use_backend(std::make_unique<MemoryStore>(std::move(entries)));
    }

    // Loads a scene design by name now; fails the test when it does not exist or does not load.
    void load_scene(const std::string& name) {
        ASSERT_TRUE(world.scene_exists(name)) << "no scene named \"" << name << "\"";
        world.load_now(name);
        ASSERT_EQ(world.scene_name(), name);
    }
    void step(int frames = 1) { world.run_frames(frames); }
    void run_seconds(float seconds) { world.run_seconds(seconds); }

    // The object at a "/"-joined path from a root, active or not; null when there is none.
    SceneObject* object_at(const std::string& path) const {
        auto slash = path.find('/');
        std::string root = path.substr(0, slash);
        for (SceneObject* r : world.roots()) {
            if (r->name() != root) continue;
            if (slash == std::string::npos) return r;
            if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->object();
        }
        return nullptr;
    }
    template <class T>
    T* component_at(const std::string& path) const {
        SceneObject* o = object_at(path);
        return o ? o->get_component<T>() : nullptr;
    }

    // Clicks the button at `path` as a completed press; false when it did not run (inactive,
    // not interactable). A missing button fails the test.
    bool click(const std::string& path) {
        Button* b = component_at<Button>(path);
        EXPECT_NE(b, nullptr) << "no button at \"" << path << "\"";
        return b && b->click();
    }
    // The text of the label at `path` (a missing label fails the test and reads "").
    std::string label(const std::string& path) const {
        Text* t = component_at<Text>(path);
        EXPECT_NE(t, nullptr) << "no text at \"" << path << "\"";
        return t ? t->text : "";
    }

    FreshGlobals fresh_;
    LogCapture log;
    engine::World world;
    engine::PhysicsWorld physics{world};
    engine::StoreCommitSystem store_commit;
    engine::AssetLoader loader;
};

}  // namespace game_test
