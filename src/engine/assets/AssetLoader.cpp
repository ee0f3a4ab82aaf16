/*
 * Makes live copies of cached templates and reports why one cannot be made. Both ways of
 * instantiating end in copy(), which loads the template, refuses what it can before creating
 * anything, then builds the objects, attaches their behaviours and runs the caller's step inside
 * one creation batch of the current world. An error inside the batch destroys the collected roots
 * and is remembered in the template, so later attempts fail at once with the same message. The
 * root folder, the textures and the templates belong together and are replaced together.
 */
#include "engine/assets/AssetLoader.h"

#include <filesystem>

#include "engine/assets/AssetLoaderStages.h"
#include "engine/runtime/World.h"
#include "platform/Log.h"

namespace engine {

using namespace loader_detail;

AssetLoader::AssetLoader(std::string root)
    : root_(std::move(root)), textures_(std::make_shared<TextureCache>()) {
    // Reads root_ and not the parameter, which has been moved from by now.
    textures_->root = root_;
}

AssetLoader::~AssetLoader() {
    // Another loader may have been installed since, and that one must stay the provider.
    if (Assets::provider() == this) Assets::set_provider(nullptr);
}

void AssetLoader::install() { Assets::set_provider(this); }

void AssetLoader::set_root(std::string root) {
    root_ = std::move(root);
    // Dropping the read-ahead entries waits for their workers, so this call may block. Both maps
    // are keyed by asset path without the folder, so an entry kept here would answer for the new
    // folder with the old one's file.
    ahead_.clear();
    cache_.clear();
    textures_ = std::make_shared<TextureCache>();
    textures_->root = root_;
}

namespace {
std::string& default_root_dir() {
    // A function-local static is set up on first use, so it is ready even for code that runs
    // during static initialisation.
    static std::string root = BUS_ASSET_DIR;
    return root;
}
}  // namespace

void AssetLoader::set_default_root(std::string root) { default_root_dir() = std::move(root); }
const std::string& AssetLoader::default_root() { return default_root_dir(); }

std::string AssetLoader::asset_path(const std::string& path) {
    constexpr std::string_view kSuffix = ".json";
    // "Maps/Level_1.json" has 17 characters and keeps the first 12. Only one suffix is removed,
    // and a bare ".json" stays as it is, so the result is not empty.
    if (path.size() > kSuffix.size() && path.ends_with(kSuffix))
        return path.substr(0, path.size() - kSuffix.size());
    return path;
}

std::string AssetLoader::file_of(const std::string& path) const {
    return root_ + "/" + asset_path(path) + ".json";
}

bool AssetLoader::exists(const std::string& path) const {
    // A cached template counts as existing without a look at the disk. The error_code form below
    // makes a failing lookup answer false instead of throwing.
    if (cache_.count(asset_path(path))) return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(file_of(path), ec);
}

std::string AssetLoader::why_missing(const std::string& path) const {
    return exists(path) ? std::string() : missing_file_why(file_of(path));
}

// Also returns the error of an earlier failed copy, if the cached template remembers one. It does
// not change last_error().
std::string AssetLoader::check(const std::string& path) {
    std::string error;
    auto t = load(path, error);
    if (!t) return error;
    if (!t->copy_error.empty()) return t->copy_error;
    if (DataError e; find_unknown_class(*t, e)) return format_error(t->file, e.pointer, e.what);
    return "";
}

SceneObject* AssetLoader::instantiate(const std::string& path) {
    std::string error;
    SceneObject* o = instantiate(path, error);
    if (!o) Log::error("Cannot load asset \"" + excerpt(path) + "\": " + error);
    return o;
}

SceneObject* AssetLoader::instantiate(const std::string& path, std::string& error) {
    std::vector<SceneObject*> roots;
    if (!copy(path, false, roots, error, {})) return nullptr;
    // A file that is not a scene has exactly one root, so front() is valid after a successful
    // copy.
    return roots.front();
}

bool AssetLoader::instantiate_scene(const std::string& path, std::vector<SceneObject*>& roots,
                                    std::string& error, const AfterBuild& after_build) {
    return copy(path, true, roots, error, after_build);
}

bool AssetLoader::copy(const std::string& path, bool scene, std::vector<SceneObject*>& roots,
                       std::string& error, const AfterBuild& after_build) {
    error.clear();
    roots.clear();
    // Takes the message by value, so the caller's own error string can be passed in and assigned
    // back.
    auto fail = [&](std::string e) {
        error = std::move(e);
        last_error_ = error;
        // A scene load is reported here; a copy's error goes to the caller, who reports it.
        if (scene) Log::error("Cannot load scene \"" + excerpt(path) + "\": " + error);
        return false;
    };
    auto t = load(path, error);
    if (!t) return fail(error);
    // A mismatch of kind is not stored in the template, because the same file is valid through the
    // other call.
    if (t->is_scene != scene)
        return fail(t->file + (scene ? ": a scene file lists its objects under \"roots\""
                                     : ": a scene file (with \"roots\") is loaded as a scene"));
    if (!t->copy_error.empty()) return fail(t->copy_error);
    if (DataError e; find_unknown_class(*t, e))
        return fail(format_error(t->file, e.pointer, e.what));
    // A missing world says nothing about the file, so this is not remembered either and a later
    // try can succeed.
    World* world = World::current_or_null();
    if (!world) return fail(t->file + ": no world to create the copy in");

    // These point into the template, which t keeps alive for the whole copy.
    std::vector<const NodeData*> node_data;
    if (scene)
        for (const NodeData& n : t->roots) node_data.push_back(&n);
    else
        node_data.push_back(&t->root);
    // The batch makes every behaviour's creation step wait until all fields are set; it closes
    // before returning, so the copy's creation steps have run when the caller gets it.
    world->begin_creation_batch();
    std::vector<DataError> errors;
    try {
        for (const NodeData* n : node_data) roots.push_back(build(*n, nullptr, *t));
        attach_behaviours(node_data, roots, *t, *textures_, errors);
    } catch (const std::exception& e) {
        // The exception does not tell which object failed, so the message names the first root.
        errors.push_back(
            {pointer_of(*node_data.front()), std::string("creating the copy failed: ") + e.what()});
    }
    // A scene's post-load step refuses a file that lacks what it builds on; that is the file's
    // fault as a whole, so it is reported at the top level.
    if (errors.empty() && after_build) {
        try {
            after_build(roots);
        } catch (const std::exception& e) {
            errors.push_back({"", e.what()});
        }
    }
    if (!errors.empty()) {
        // Nothing of a bad copy may start: deactivate it before the batch closes, then drop it.
        for (SceneObject* root : roots) {
            root->set_active(false);
            SceneObject::destroy(root);
        }
        roots.clear();
        world->end_creation_batch();
        // Three errors give the first one's text followed by " (and 2 more)". The text stays until
        // the template leaves the cache, and it also blocks a later call with a different
        // after_build.
        t->copy_error = format_error(t->file, errors.front().pointer, errors.front().what);
        if (errors.size() > 1)
            t->copy_error += " (and " + std::to_string(errors.size() - 1) + " more)";
        return fail(t->copy_error);
    }
    world->end_creation_batch();
    last_error_.clear();
    return true;
}

}  // namespace engine
