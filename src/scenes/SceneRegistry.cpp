/*
 * Connects the scene files on disk to the world: it lists them, registers a loading closure for
 * each under the file's stem, and keeps the first load error in a function-local static. The
 * closures run later, when the world loads a scene, so they carry their own copies of the name and
 * step and look up the asset provider at that moment. Asking for the game's steps also registers
 * the behaviour classes, which is why that happens before any closure is handed over.
 */
#include "scenes/SceneRegistry.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/AssetLoader.h"
#include "engine/runtime/World.h"
#include "engine/vehicle/VehicleSetup.h"
#include "loading/LoadingClasses.h"
#include "menus/MenuBehaviours.h"
#include "platform/HostOs.h"
#include "platform/Log.h"
#include "play/PanelClasses.h"
#include "play/PlayClasses.h"
#include "presentation/PresentationBehaviours.h"
#include "scenes/PlayAreaScene.h"
#include "scenes/SplashScene.h"

PostLoadSteps game_post_load_steps() {
    // The classes the scene files name, registered before any file is read.
    static const bool registered = [] {
        engine::register_vehicle_behaviours();
        register_menu_behaviours();
        register_presentation_behaviours();
        register_play_classes();
        register_panel_classes();
        register_loading_classes();
        return true;
    }();
    (void)registered;
    return {{"Splash", splash_scene::post_load},
            {"Loading", read_level_infos_ahead},
            {"PlayArea", build_play_area}};
}

std::vector<std::string> scene_file_names(const std::string& assets_root) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // Given an error code, the iterator of a folder that cannot be opened equals the end iterator,
    // so the result is an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(fs::path(assets_root) / "Scenes", ec))
        if (e.is_regular_file() && e.path().extension() == ".json")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
std::string& first_failed_load() {
    static std::string error;
    return error;
}
}  // namespace

const std::string& failed_scene_load() { return first_failed_load(); }

std::vector<std::string> register_scenes(engine::World& world, const engine::AssetLoader& loader,
                                         const PostLoadSteps& extra) {
    first_failed_load().clear();
    PostLoadSteps steps = game_post_load_steps();
    for (auto& [name, step] : extra) steps[name] = step;
    std::vector<std::string> names = scene_file_names(loader.root());
    for (const std::string& name : names) {
        // A scene without a step gets an empty function. The count comes first because indexing a
        // missing name would insert it into the map.
        PostLoadStep step = steps.count(name) ? steps[name] : PostLoadStep{};
        world.register_scene(name, [name, step] {
            auto* provider = dynamic_cast<engine::AssetLoader*>(Assets::provider());
            if (!provider) {
                Log::error("No asset loader is installed; the scene \"" + name + "\" stays empty.");
                return;
            }
            std::vector<SceneObject*> roots;
            std::string error;  // logged by the loader
            if (!provider->instantiate_scene("Scenes/" + name, roots, error, step)) {
                // A later failure must not replace the first error, which is the one reported as
                // the cause.
                if (first_failed_load().empty()) first_failed_load() = error;
                Os::host().quit();
            }
        });
    }
    return names;
}
