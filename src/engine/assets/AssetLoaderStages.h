#pragma once
// The stages a template goes through, as AssetLoader runs them: read and parse the file into
// records (AssetParser.cpp, with the level's records in AssetLevelInfo.cpp), build the scene
// objects of a copy (AssetBuild.cpp), then attach and bind their behaviours (AssetBind.cpp).
// Internal to the loader's sources.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetReads.h"
#include "engine/assets/AssetRecords.h"

namespace engine::loader_detail {

// What keeps a data file from being read, as its messages say it: a folder in its place is not
// "not found".
std::string missing_file_why(const std::string& file);

// Reads, checks and parses the file of asset `path`. It touches nothing but its arguments, so
// level files may be read on worker threads, each with a texture cache of its own.
std::shared_ptr<AssetLoader::Template> read_template(const std::string& path,
                                                     const std::string& file,
                                                     AssetLoader::TextureCache& textures,
                                                     std::string& error);

// The top-level members "checkpoints", "centerline" and "reward" (each may be absent) into
// `level`; throws DataError naming the place of a bad value.
void read_level_records(JsonValue checkpoints, JsonValue centerline, JsonValue reward,
                        LevelInfo& level);

// The scene objects of `n` and its children with their components, under `parent`.
SceneObject* build(const NodeData& n, Transform* parent, const AssetLoader::Template& t);

// Classes are looked up when a copy is made (or checked), not when the file is read, so that a
// level's checkpoints and reward can be read before the game's classes are registered.
bool find_unknown_class(const AssetLoader::Template& t, DataError& out);

// Attaches the behaviours of the whole copy once every object exists, then reads their fields
// and binds the buttons.
void attach_behaviours(const std::vector<const NodeData*>& node_data,
                       const std::vector<SceneObject*>& roots, const AssetLoader::Template& t,
                       AssetLoader::TextureCache& textures, std::vector<DataError>& errors);

}  // namespace engine::loader_detail
