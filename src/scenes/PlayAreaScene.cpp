#include "scenes/PlayAreaScene.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/assets/AssetLoader.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/PrefStore.h"
#include "platform/Render.h"
#include "play/Game_Manager.h"
#include "progress/ProgressKeys.h"

namespace {

constexpr float kRoadWidth = 12;  // the checkpoint's trigger spans the road
constexpr const char* kPlaySceneAsset = "Scenes/PlayArea";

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
    SceneObject* cp =
        SceneObject::create("Checkpoint_" + std::to_string(index), &set.transform()).get();
    cp->set_tag("Waypoint");
    cp->transform().set_local_position(info.position);
    cp->transform().set_local_euler_angles({0, info.yaw, 0});
    auto& trigger = cp->add_component<Collider>();
    trigger.size = {kRoadWidth, 5, 1};
    trigger.is_trigger = true;
    const Color green{0.1f, 0.8f, 0.2f, 1};
    add_shape(*cp, "PostL", {-(kRoadWidth / 2 + 0.4f), 0, 0}, RenderShapeKind::Cylinder,
              {0.4f, 5, 0.4f}, green);
    add_shape(*cp, "PostR", {kRoadWidth / 2 + 0.4f, 0, 0}, RenderShapeKind::Cylinder,
              {0.4f, 5, 0.4f}, green);
    add_shape(*cp, "Banner", {0, 2.3f, 0}, RenderShapeKind::Box, {kRoadWidth + 1, 0.5f, 0.2f},
              green);
}

// The checkpoints and reward of every level file, read once per assets folder: every load of
// the play scene needs all 45, and the files do not change while the game runs. The files are
// read on a few worker threads, from when the "Loading" screen comes up (it shows for 3 s
// before the play scene) or at the latest when the play scene is built, which waits for them.
// Each file is read as the play scene would read it itself, so the sets, the rewards and the
// errors are the same; the warnings are logged by the build, in level order.
class LevelInfoReader {
  public:
    explicit LevelInfoReader(std::string root)
        : root_(std::move(root)), infos_(ProgressKeys::kLevelCount) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::min({cores, kMaxWorkers, static_cast<unsigned>(infos_.size())});
        for (unsigned i = 0; i < count; ++i)
            workers_.push_back(std::async(std::launch::async, [this] { work(); }));
    }
    // Stops after the files being read.
    ~LevelInfoReader() {
        stop_ = true;
        for (auto& w : workers_)
            if (w.valid()) w.wait();
    }
    LevelInfoReader(const LevelInfoReader&) = delete;
    LevelInfoReader& operator=(const LevelInfoReader&) = delete;

    // The info of level `level` (1-based), once every file is read; the caller reads its share
    // of the files left. A file that was not there when the workers looked is read now.
    const engine::LevelInfo& get(int level) {
        work();
        for (auto& w : workers_)
            if (w.valid()) w.get();  // rethrows what a worker could not handle
        Slot& slot = infos_[level - 1];
        if (!slot.read) {
            slot.info = engine::load_level_info(ProgressKeys::LevelTrackPath(level), root_);
            slot.read = true;
        }
        return slot.info;
    }

  private:
    static constexpr unsigned kMaxWorkers = 4;
    struct Slot {
        engine::LevelInfo info;
        bool read = false;
    };
    // Takes the files one by one, the last levels (the longest tracks) first.
    void work() {
        for (size_t k = next_++; k < infos_.size() && !stop_; k = next_++) {
            const size_t i = infos_.size() - 1 - k;
            const std::string path = ProgressKeys::LevelTrackPath(static_cast<int>(i) + 1);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(root_ + "/" + path + ".json", ec)) continue;
            infos_[i].info = engine::load_level_info(path, root_);
            infos_[i].read = true;
        }
    }

    const std::string root_;
    std::vector<Slot> infos_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::future<void>> workers_;  // last: joined before the slots go
};

std::map<std::string, std::unique_ptr<LevelInfoReader>>& level_info_readers() {
    static std::map<std::string, std::unique_ptr<LevelInfoReader>> readers;
    return readers;
}

LevelInfoReader& level_infos(const std::string& root) {
    auto& reader = level_info_readers()[root];
    if (!reader) reader = std::make_unique<LevelInfoReader>(root);
    return *reader;
}

std::string assets_root() {
    auto* loader = dynamic_cast<engine::AssetLoader*>(Assets::provider());
    return loader ? loader->root() : std::string(BUS_ASSET_DIR);
}

// The templates the play scene will copy as the stored choices name them: its own file, the
// track (the level, or the endless sections) and the bus, read on workers. Should the play
// scene choose otherwise (a stored value out of range), it reads what it needs itself.
void read_play_templates_ahead() {
    auto* loader = dynamic_cast<engine::AssetLoader*>(Assets::provider());
    if (!loader) return;
    std::vector<std::string> paths = {kPlaySceneAsset};
    if (Progress::StoredRunMode() == Progress::RunMode::Endless) {
        for (int k = 0; k < Game_Manager::kEndlessSections; ++k)
            paths.push_back("Endless/" + std::to_string(k));
    } else if (const int level = PrefStore::get_int(ProgressKeys::Level);
               level >= 1 && level <= ProgressKeys::kLevelCount) {
        paths.push_back(ProgressKeys::LevelTrackPath(level));
    }
    const std::string bus =
        "Bus/Bus_" + std::to_string(PrefStore::get_int(ProgressKeys::SelectedBus));
    if (loader->exists(bus)) paths.push_back(bus);
    loader->read_ahead(paths);
}

}  // namespace

void forget_level_infos() { level_info_readers().clear(); }

void read_level_infos_ahead(const std::vector<SceneObject*>&) {
    // "Loading" leads to the play scene and nowhere else: without the play scene's file the
    // run cannot start, which is a load error now rather than a screen that goes nowhere.
    if (auto* loader = dynamic_cast<engine::AssetLoader*>(Assets::provider());
        loader && !loader->exists(kPlaySceneAsset))
        throw std::runtime_error(
            "the play scene it leads to cannot load: " + loader->file_of(kPlaySceneAsset) + ": " +
            loader->why_missing(kPlaySceneAsset));
    level_infos(assets_root());
    read_play_templates_ahead();
}

void build_play_area(const std::vector<SceneObject*>& roots) {
    SceneObject* manager_object = root_named(roots, "Game_Manager");
    Game_Manager* gm = manager_object ? manager_object->get_component<Game_Manager>() : nullptr;
    SceneObject* holder = root_named(roots, "Checkpoints");
    // Without these the run would go on with no checkpoints, no rewards or no run at all: the
    // scene does not load.
    if (!gm) throw std::runtime_error("no \"Game_Manager\" root with the Game_Manager behaviour");
    if (!holder)
        throw std::runtime_error(
            "no \"Checkpoints\" root, under which the levels' checkpoints are built");
    auto* loader = dynamic_cast<engine::AssetLoader*>(Assets::provider());
    LevelInfoReader& infos = level_infos(assets_root());
    // Unless the loading screen did, the track and the bus are read beside the level files.
    read_play_templates_ahead();

    gm->map_SavePoints.clear();
    gm->rewardPoints.clear();
    for (int level = 1; level <= ProgressKeys::kLevelCount; ++level) {
        const std::string path = ProgressKeys::LevelTrackPath(level);
        SceneObject* set = SceneObject::create(std::to_string(level), &holder->transform()).get();
        set->set_active(false);
        gm->map_SavePoints.push_back(set);
        int reward = 0;
        if (!loader || loader->exists(path)) {
            const engine::LevelInfo& info = infos.get(level);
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
