#pragma once
// The scene designs: every assets/Scenes/<Name>.json is registered under <Name> and built by the
// asset loader (the same loader and caches as tracks and buses). A scene may have a post-load
// step in C++ for what is derived from other data; it runs once the file's objects exist with
// their fields and bindings set, before any creation step.
#include <functional>
#include <map>
#include <string>
#include <vector>

class SceneObject;
namespace engine {
class World;
class AssetLoader;
}  // namespace engine

using PostLoadStep = std::function<void(const std::vector<SceneObject*>& roots)>;
using PostLoadSteps = std::map<std::string, PostLoadStep>;

// The post-load steps of the game's scenes, by scene name.
PostLoadSteps game_post_load_steps();

// The scene names of the files in <assets>/Scenes/, sorted.
std::vector<std::string> scene_file_names(const std::string& assets_root);

// Registers the game's behaviour classes and every scene file of the loader's folder in `world`,
// with the game's post-load steps and `extra` ones (which win for the same name). A scene is built
// by the asset provider installed when it loads; a file that does not load leaves the scene empty
// with the error logged and ends the game (a quit request): nothing can go on from an empty scene.
// Returns the names registered.
std::vector<std::string> register_scenes(engine::World& world, const engine::AssetLoader& loader,
                                         const PostLoadSteps& extra = {});

// The error of the first scene of the registered ones that did not load since register_scenes()
// (the file, the place and what is wrong); empty while every one loaded.
const std::string& failed_scene_load();
