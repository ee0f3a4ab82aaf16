// What a track file says besides its objects: its checkpoints, centre line and reward.
#include "engine/assets/AssetLoaderStages.h"
#include "engine/assets/AssetReads.h"
#include "engine/assets/AssetRecords.h"

namespace engine {

namespace loader_detail {

// An absent member leaves its part of the level untouched, so a fresh LevelInfo keeps empty lists
// and a reward of 0. The first bad value throws, and whatever was read before it stays in the
// level.
void read_level_records(JsonValue checkpoints, JsonValue centerline, JsonValue reward,
                        LevelInfo& level) {
    const Place top;
    if (JsonValue cps = checkpoints) {
        const Place cpp(top, "checkpoints");
        if (!cps.is_array()) throw DataError{cpp, "expected an array, got " + type_name(cps)};
        for (size_t i = 0; i < cps.size(); ++i) {
            const Place p(cpp, i);
            static constexpr auto kCheckpointKeys = key_set("position", "yaw");
            const Members c_members(cps[i], p, kCheckpointKeys);
            // The position is required, while a missing yaw keeps the 0 that CheckpointInfo starts
            // with.
            JsonValue position = c_members[kCheckpointKeys["position"]];
            if (!position) throw DataError{p, "a checkpoint needs a \"position\""};
            CheckpointInfo c;
            c.position = read_vec3(position, at(p, "position"));
            if (JsonValue v = c_members[kCheckpointKeys["yaw"]])
                c.yaw = read_number(v, at(p, "yaw"));
            level.checkpoints.push_back(c);
        }
    }
    if (JsonValue line = centerline) {
        const Place lp(top, "centerline");
        // A single point gives no direction to drive in. An empty array is therefore an error too,
        // unlike leaving the member out.
        if (!line.is_array() || line.size() < 2)
            throw DataError{lp, "expected an array of at least two [x, y, z] points"};
        level.centerline.reserve(line.size());
        for (size_t i = 0; i < line.size(); ++i)
            level.centerline.push_back(read_vec3(line[i], at(lp, i)));
    }
    if (JsonValue v = reward) {
        const Place rp(top, "reward");
        level.reward = read_int(v, rp);
        // Zero passes, as it is also the value of a level without a reward.
        if (level.reward < 0) throw DataError{rp, "must not be negative"};
    }
}

}  // namespace loader_detail

using namespace loader_detail;

// Goes through the loader's cache, so a later copy of the same level does not read the file again.
// On failure only the error is filled in.
LevelInfo AssetLoader::level_info(const std::string& path) {
    LevelInfo info;
    auto t = load(path, info.error);
    if (t) info = t->level;
    return info;
}

LevelInfo load_level_info(const std::string& given, const std::string& root) {
    // As a loader of that folder reads it, without making one (so that it may run on any thread).
    const std::string path = AssetLoader::asset_path(given);
    // This texture cache lives for one call and the template is dropped at the end, so each call
    // parses the file afresh.
    AssetLoader::TextureCache textures;
    textures.root = root;
    LevelInfo info;
    if (auto t = read_template(path, root + "/" + path + ".json", textures, info.error))
        info = t->level;
    return info;
}

}  // namespace engine
