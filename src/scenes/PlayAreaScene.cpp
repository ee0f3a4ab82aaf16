#include "scenes/PlayAreaScene.h"

#include <map>
#include <string>

#include "engine/assets/AssetLoader.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "play/Game_Manager.h"

namespace {

constexpr float kRoadWidth = 12;  // the checkpoint's trigger spans the road

SceneObject* root_named(const std::vector<SceneObject*>& roots, const std::string& name) {
    for (SceneObject* r : roots)
        if (r->name() == name) return r;
    return nullptr;
}

void add_shape(SceneObject& parent, const std::string& name, Vec3 pos, RenderShapeKind kind,
               Vec3 size, Color color) {
    SceneObject* o = SceneObject::create(name, &parent.transform()).get();
    o->transform().set_local_position(pos);
    auto& mesh = o->add_component<MeshRenderer>();
    mesh.shape = kind;
    mesh.size = size;
    mesh.material = std::make_shared<Material>("Checkpoint", color);
}

// One checkpoint: a trigger across the road with two posts and a banner, facing `yaw`.
void add_checkpoint(SceneObject& set, int index, const engine::CheckpointInfo& info) {
    SceneObject* cp = SceneObject::create("Checkpoint_" + std::to_string(index), &set.transform()).get();
    cp->set_tag("Waypoint");
    cp->transform().set_local_position(info.position);
    cp->transform().set_local_euler_angles({0, info.yaw, 0});
    auto& trigger = cp->add_component<Collider>();
    trigger.size = {kRoadWidth, 5, 1};
    trigger.is_trigger = true;
    const Color green{0.1f, 0.8f, 0.2f, 1};
    add_shape(*cp, "PostL", {-(kRoadWidth / 2 + 0.4f), 0, 0}, RenderShapeKind::Cylinder, {0.4f, 5, 0.4f}, green);
    add_shape(*cp, "PostR", {kRoadWidth / 2 + 0.4f, 0, 0}, RenderShapeKind::Cylinder, {0.4f, 5, 0.4f}, green);
    add_shape(*cp, "Banner", {0, 2.3f, 0}, RenderShapeKind::Box, {kRoadWidth + 1, 0.5f, 0.2f}, green);
}

// The checkpoints and reward of a level file, read once per folder and file: every load of the
// play scene needs all 45, and the files do not change while the game runs.
std::map<std::string, engine::LevelInfo>& level_info_cache() {
    static std::map<std::string, engine::LevelInfo> cache;
    return cache;
}

const engine::LevelInfo& level_info(const std::string& root, const std::string& path) {
    auto& cache = level_info_cache();
    const std::string key = root + "\n" + path;
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, engine::load_level_info(path, root)).first;
    return it->second;
}

}  // namespace

void forget_level_infos() { level_info_cache().clear(); }

void build_play_area(const std::vector<SceneObject*>& roots) {
    SceneObject* manager_object = root_named(roots, "Game_Manager");
    Game_Manager* gm = manager_object ? manager_object->get_component<Game_Manager>() : nullptr;
    SceneObject* holder = root_named(roots, "Checkpoints");
    if (!gm || !holder) {
        Log::error("PlayArea: the scene lacks the Game_Manager or the \"Checkpoints\" root.");
        return;
    }
    auto* loader = dynamic_cast<engine::AssetLoader*>(Assets::provider());
    const std::string root = loader ? loader->root() : std::string(BUS_ASSET_DIR);

    gm->map_SavePoints.clear();
    gm->rewardPoints.clear();
    for (int level = 1; level <= Game_Manager::kLevels; ++level) {
        const std::string path = "Maps/Level_" + std::to_string(level);
        SceneObject* set = SceneObject::create(std::to_string(level), &holder->transform()).get();
        set->set_active(false);
        gm->map_SavePoints.push_back(set);
        int reward = 0;
        if (!loader || loader->exists(path)) {
            const engine::LevelInfo& info = level_info(root, path);
            if (info.ok()) {
                reward = info.reward;
                for (size_t k = 0; k < info.checkpoints.size(); ++k)
                    add_checkpoint(*set, static_cast<int>(k + 1), info.checkpoints[k]);
            } else {
                Log::warning("PlayArea: " + info.error + "; level " + std::to_string(level) +
                             " gets no checkpoints and reward 0.");
            }
        }
        gm->rewardPoints.push_back(reward);
    }
}
