#pragma once
// Templates from JSON files by asset path ("Maps/Level_2" → <root>/Maps/Level_2.json). A template
// is parsed and checked once and cached; each instantiate() makes a copy in the current scene.
// The file format is described in assets/README.md.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Assets.h"

#ifndef BUS_ASSET_DIR
#define BUS_ASSET_DIR "assets"
#endif

namespace engine {

// A checkpoint of a level as its file lists it.
struct CheckpointInfo {
    Vec3 position{};
    float yaw = 0;  // degrees about +y
};

// What a track file says besides its objects: its checkpoints, its coin reward and the line a
// driver takes along it (points in the frame of the file's root, in driving order).
struct LevelInfo {
    std::vector<CheckpointInfo> checkpoints;
    int reward = 0;
    std::vector<Vec3> centerline;
    std::string error;  // empty when the file loaded
    bool ok() const { return error.empty(); }
};

class AssetLoader : public AssetProvider {
  public:
    // The directory loaders read from unless told otherwise: BUS_ASSET_DIR, or what the
    // program's --assets option set before any loader was made.
    static void set_default_root(std::string root);
    static const std::string& default_root();
    // The asset path a name stands for: "Maps/Level_1.json" is "Maps/Level_1".
    static std::string asset_path(const std::string& path);

    explicit AssetLoader(std::string root = default_root());
    // Stops being the platform's provider if it is.
    ~AssetLoader() override;
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    // Makes this loader the one Assets::instantiate goes to.
    void install();

    // Changes the directory files are read from; forgets every cached template.
    void set_root(std::string root);
    const std::string& root() const { return root_; }
    // The file an asset path names.
    std::string file_of(const std::string& path) const;

    // A copy in the current scene at its stored pose; its behaviours' creation steps have run
    // when this returns. Null on error, kept in last_error(): the first form logs it, the
    // second hands it to the caller to report (so it is reported once).
    SceneObject* instantiate(const std::string& path) override;
    virtual SceneObject* instantiate(const std::string& path, std::string& error);
    bool exists(const std::string& path) const override;
    // Why asset `path` does not exist as a data file ("file not found", "is a folder, not a data
    // file", ...); empty when it exists.
    std::string why_missing(const std::string& path) const;

    // Runs after the objects of a scene copy exist with their fields and bindings set, before
    // any of their creation steps (a scene's post-load step: what is derived from other data).
    using AfterBuild = std::function<void(const std::vector<SceneObject*>& roots)>;
    // Creates every root of a scene file ("Scenes/PlayArea", a file with "roots") in the current
    // scene. False with `error` set (and nothing created) when it cannot load.
    bool instantiate_scene(const std::string& path, std::vector<SceneObject*>& roots,
                           std::string& error, const AfterBuild& after_build = {});

    // Loads and checks the template without making a copy: empty when it loads, else the
    // error. Field values of behaviours are checked only when a copy is made.
    std::string check(const std::string& path);
    LevelInfo level_info(const std::string& path);
    const std::string& last_error() const { return last_error_; }
    // Forgets every cached template, and what is being read ahead.
    void clear_cache();

    // Starts reading these templates on a worker thread (those not cached or already being
    // read). A later load of one of them takes what the worker made, waiting for it if need
    // be, instead of reading the file then: the same template or the same error, as the files
    // do not change while the game runs.
    void read_ahead(const std::vector<std::string>& paths);

    struct Template;
    struct TextureCache;
    struct ReadAhead;

  private:
    std::shared_ptr<Template> load(const std::string& path, std::string& error);
    std::shared_ptr<Template> take_read_ahead(const std::string& path, std::string& error,
                                              bool& taken);
    bool copy(const std::string& path, bool scene, std::vector<SceneObject*>& roots,
              std::string& error, const AfterBuild& after_build);
    std::string root_;
    std::shared_ptr<TextureCache> textures_;
    std::map<std::string, std::shared_ptr<Template>> cache_;
    std::string last_error_;
    std::map<std::string, std::shared_ptr<ReadAhead>> ahead_;  // last: waited for first
};

// Checkpoints and reward of a level file, read from `root` (no copy is made).
LevelInfo load_level_info(const std::string& path,
                          const std::string& root = AssetLoader::default_root());

}  // namespace engine
