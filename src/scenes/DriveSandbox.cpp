#include "scenes/DriveSandbox.h"

#include <cstdio>
#include <memory>

#include "engine/assets/AssetLoader.h"
#include "engine/autopilot/Autopilot.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/vehicle/VehicleSetup.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "play/PlayClasses.h"
#include "play/TrackProps.h"
#include "scenes/SceneRegistry.h"
#include "scenes/ScriptedDriving.h"

namespace {

constexpr Vec3 kSpawn{0, 1.6f, -12};
constexpr int kEndlessSections = 7;

// Owns a physics world the sandbox had to add; a kept object carries it, and it goes before
// the world does (its destroy hook runs while the world still exists).
class SandboxPhysics : public Behaviour {
  public:
    std::unique_ptr<engine::PhysicsWorld> physics;
    void on_destroy() override { physics.reset(); }
};

// What the scene builder reports back to load_drive_sandbox.
struct BuildState {
    DriveOptions options;
    std::vector<DriveCommand> commands;
    bool drive_by_script = false;
    std::string error;
};

engine::AssetLoader& default_loader() {
    static engine::AssetLoader loader;
    return loader;
}

SceneObject* load_asset(const std::string& path, std::string& error) {
    if (auto* loader = dynamic_cast<engine::AssetLoader*>(Assets::provider())) {
        SceneObject* o = loader->instantiate(path, error);
        return o;
    }
    SceneObject* o = Assets::instantiate(path);
    if (!o) error = "cannot load \"" + path + "\"";
    return o;
}

bool is_endless(const std::string& track) { return track.rfind("Endless/", 0) == 0; }

// The centre line a track file lists, in the frame of the file's root.
std::vector<Vec3> listed_centre_line(const std::string& path) {
    auto* loader = dynamic_cast<engine::AssetLoader*>(Assets::provider());
    return (loader ? loader->level_info(path) : engine::load_level_info(path)).centerline;
}

// Stands in for the play scene's bus events in the sandbox: notes when the bus first reaches
// the finish trigger, and moves the endless sections in turn as the bus drives forward through
// their pooling triggers (the same rule as the play scene's), handing the autopilot the road
// ahead after each move.
class SandboxTrackEvents : public Behaviour {
  public:
    std::vector<SceneObject*> sections;            // endless: the ring, in load order
    std::vector<std::vector<Vec3>> section_lines;  // each section's centre line, section frame
    Handle<Component> autopilot;
    double finished_at = -1;  // game time the finish trigger was reached
    int sections_moved = 0;

    void on_trigger_enter(const Contact& c) override {
        if (c.other_tag == "FinishPoint" && finished_at < 0) finished_at = Time::time();
        Transform* trigger = c.other_transform();
        if (c.other_tag != "PoolForward" || sections.empty() || !trigger) return;
        Transform* parent = trigger->parent();
        float off = Vec3::angle(transform().forward(), trigger->forward());
        if (!parent || static_cast<int>(off) > 15 || parent->object().name() == pool_name_) return;
        if (auto* mp = sections[static_cast<size_t>(pool_no_)]->get_component<MapPooling>())
            mp->MapPool();
        ++sections_moved;
        pool_no_ = (pool_no_ + 1) % static_cast<int>(sections.size());
        pool_name_ = std::to_string(pool_no_);
        hand_line();
    }

    // The ring's road from the section that moves next (the one furthest back) onwards.
    void hand_line() {
        auto* ap = dynamic_cast<engine::Autopilot*>(autopilot.get());
        if (!ap || sections.empty()) return;
        std::vector<Vec3> line;
        for (size_t i = 0; i < sections.size(); ++i) {
            size_t k = (static_cast<size_t>(pool_no_) + i) % sections.size();
            for (Vec3 p : section_lines[k]) {
                Vec3 w = sections[k]->transform().transform_point(p);
                if (line.empty() || Vec3::distance(line.back(), w) > 0.5f) line.push_back(w);
            }
        }
        ap->set_line(std::move(line));
    }

  private:
    int pool_no_ = 0;
    std::string pool_name_ = "Start";
};

// The post-load step of "DriveSandbox": the file holds the light, the chase camera and the
// driving controls; the track and the bus come from the options.
void add_track_and_bus(BuildState& st, const std::vector<SceneObject*>& roots) {
    // A new play scene starts the round pieces' shared state afresh.
    Rotate_Round::ResetShared();

    std::vector<SceneObject*> sections;
    std::vector<Vec3> line;
    if (is_endless(st.options.track)) {
        // The whole ring, named 0..6 as the play scene names it, anchors found afterwards.
        for (int k = 0; k < kEndlessSections; ++k) {
            SceneObject* s = load_asset("Endless/" + std::to_string(k), st.error);
            if (!s) return;
            s->set_name(std::to_string(k));
            sections.push_back(s);
        }
        for (SceneObject* s : sections)
            if (auto* mp = s->get_component<MapPooling>()) mp->FindFinishPoint();
    } else {
        SceneObject* track = load_asset(st.options.track, st.error);
        if (!track) return;
        for (Vec3 p : listed_centre_line(st.options.track))
            line.push_back(track->transform().transform_point(p));
    }

    const std::string bus_path = "Bus/Bus_" + std::to_string(st.options.bus);
    SceneObject* bus = load_asset(bus_path, st.error);
    if (!bus) return;
    bus->transform().set_position(kSpawn);
    auto* vc = bus->get_component<VehicleController>();
    if (!vc) {
        st.error = bus_path + ": the bus has no VehicleController";
        return;
    }

    for (SceneObject* r : roots)
        if (auto* follow = r->get_component<VehicleCamera>()) follow->SetTarget(bus);

    auto& events = bus->add_component<SandboxTrackEvents>();
    events.sections = sections;
    if (st.options.autopilot) {
        auto& pilot = bus->add_component<engine::Autopilot>();
        pilot.controller = vc->handle<Component>();
        pilot.throttle = st.options.throttle;
        events.autopilot = pilot.handle<Component>();
        if (sections.empty()) {
            pilot.set_line(std::move(line));
        } else {
            for (int k = 0; k < kEndlessSections; ++k)
                events.section_lines.push_back(listed_centre_line("Endless/" + std::to_string(k)));
            events.hand_line();
        }
        if (pilot.line().size() < 2) {
            st.error = st.options.track + ": the track lists no \"centerline\" for the autopilot";
            return;
        }
    } else if (st.drive_by_script) {
        auto& driver = bus->add_component<ScriptedDriver>();
        driver.controller = vc->handle<Component>();
        driver.commands = st.commands;
        vc->external_input = true;
        if (st.commands.empty()) {
            vc->gas_input = 1;  // no file: full gas straight ahead
            vc->steer_input = 0;
            vc->brake_input = 0;
        }
    }
}

}  // namespace

bool load_drive_sandbox(engine::World& world, const DriveOptions& options, std::string& error) {
    world.make_current();
    engine::register_vehicle_behaviours();
    register_play_classes();
    if (!Assets::provider()) default_loader().install();

    auto st = std::make_shared<BuildState>();
    st->options = options;
    st->drive_by_script = options.scripted || !options.inputs_file.empty();
    if (!options.inputs_file.empty() &&
        !load_drive_commands(options.inputs_file, st->commands, error))
        return false;

    // Physics, unless the world has it already.
    if (!engine::PhysicsWorld::current()) {
        SceneObject* holder = SceneObject::create("Sandbox Physics").get();
        SceneObject::keep_across_loads(holder);
        auto& owner = holder->add_component<SandboxPhysics>();
        owner.physics = std::make_unique<engine::PhysicsWorld>(world);
        world.add_system(owner.physics.get());
    }

    auto* loader = dynamic_cast<engine::AssetLoader*>(Assets::provider());
    if (!loader) {
        error = "the driving sandbox needs the asset loader";
        return false;
    }
    register_scenes(world, *loader, {{"DriveSandbox", [st](const std::vector<SceneObject*>& roots) {
                                          add_track_and_bus(*st, roots);
                                      }}});
    if (!world.scene_exists("DriveSandbox")) {
        error = loader->file_of("Scenes/DriveSandbox") + ": file not found";
        return false;
    }
    world.load_now("DriveSandbox");
    if (st->error.empty() && !loader->last_error().empty()) st->error = loader->last_error();
    if (!st->error.empty()) {
        error = st->error;
        return false;
    }
    return true;
}

int run_drive_headless(const DriveOptions& options) {
    engine::World world;
    engine::PhysicsWorld physics(world);
    world.add_system(&physics);
    engine::AssetLoader loader;
    loader.install();
    return run_drive_report(world, options);
}

int run_drive_report(engine::World& world, const DriveOptions& in_options) {
    DriveOptions options = in_options;
    options.scripted = true;
    const float seconds = options.seconds >= 0 ? options.seconds
                          : options.autopilot  ? 600.0f
                                               : 10.0f;

    std::string error;
    if (!load_drive_sandbox(world, options, error)) {
        std::fprintf(stderr, "bus_stunt: %s\n", error.c_str());
        return 1;
    }
    auto* vc = find_object_of_type<VehicleController>();
    if (!vc) {
        std::fprintf(stderr, "bus_stunt: no bus in the sandbox\n");
        return 1;
    }
    Handle<Component> bus = vc->handle<Component>();
    Handle<Component> events =
        vc->object().get_component<SandboxTrackEvents>()->handle<Component>();
    auto* pilot = vc->object().get_component<engine::Autopilot>();
    Handle<Component> autopilot = pilot ? pilot->handle<Component>() : Handle<Component>();

    auto finished = [&] {
        auto* e = dynamic_cast<SandboxTrackEvents*>(events.get());
        return options.autopilot && e && e->finished_at >= 0;
    };
    int next_second = 1;
    while (world.time() + 1e-6 < seconds && !finished()) {
        world.frame(1.0f / 60.0f);
        auto* v = dynamic_cast<VehicleController*>(bus.get());
        if (!v) break;
        while (world.time() + 1e-6 >= next_second && next_second <= seconds + 1e-6) {
            Vec3 p = v->transform().position();
            std::printf("t=%.2f pos=(%.2f,%.2f,%.2f) speed=%.1f gear=%d grounded=%d\n",
                        static_cast<double>(next_second), p.x, p.y, p.z, v->speed_kmh(),
                        v->current_gear(), v->grounded_wheels());
            ++next_second;
        }
    }
    if (options.autopilot) {
        auto* e = dynamic_cast<SandboxTrackEvents*>(events.get());
        auto* ap = dynamic_cast<engine::Autopilot*>(autopilot.get());
        bool won = e && e->finished_at >= 0;
        std::printf("autopilot result=%s time=%.2f distance=%.1f\n", won ? "finish" : "stopped",
                    won ? e->finished_at : world.time(),
                    ap ? static_cast<double>(ap->distance_along()) : 0.0);
    }
    std::fflush(stdout);
    return 0;
}
