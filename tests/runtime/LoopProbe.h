#pragma once
// A log of frame-loop hooks with the place in the frame where each ran, for tests that check
// the order of scene begin, per-frame hooks and contacts on the real world and physics world.
#include <compare>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "platform/Behaviour.h"
#include "platform/Physics.h"

namespace loop_probe {

enum class Hook {
    Create,
    Enable,
    Begin,
    Physics,
    Update,
    Late,
    Gui,
    Trigger,
    Collision,
    Disable,
    Destroy
};

inline const char* name_of(Hook h) {
    switch (h) {
        case Hook::Create:
            return "create";
        case Hook::Enable:
            return "enable";
        case Hook::Begin:
            return "begin";
        case Hook::Physics:
            return "physics";
        case Hook::Update:
            return "update";
        case Hook::Late:
            return "late";
        case Hook::Gui:
            return "gui";
        case Hook::Trigger:
            return "trigger";
        case Hook::Collision:
            return "collision";
        case Hook::Disable:
            return "disable";
        case Hook::Destroy:
            return "destroy";
    }
    return "?";
}

// The hooks of the frame loop that must wait for scene begin.
inline bool is_loop_hook(Hook h) {
    return h == Hook::Physics || h == Hook::Update || h == Hook::Late || h == Hook::Gui ||
           h == Hook::Trigger || h == Hook::Collision;
}

// A place in the run: the frame, the step of the frame loop and, among the physics steps, which
// step and whether before Bullet's step (hooks: 2k) or after it (contacts: 2k + 1). Work done
// between frames counts as the very start of the next frame.
struct When {
    uint64_t frame = 0;
    int phase = 0;
    uint64_t sub = 0;
    auto operator<=>(const When&) const = default;
};

struct Event {
    std::string who;
    Hook hook;
    When when;
};

struct Probe {
    engine::World* world = nullptr;
    engine::PhysicsWorld* physics = nullptr;
    std::vector<Event> events;
    static Probe*& current() {
        static Probe* p = nullptr;
        return p;
    }
};

inline When now(bool in_contacts = false) {
    Probe* p = Probe::current();
    When w;
    w.frame = p->world->frame_count();
    w.phase = static_cast<int>(p->world->phase());
    if (p->world->phase() == engine::World::Phase::Idle) ++w.frame;
    if (p->world->phase() == engine::World::Phase::Physics && p->physics) {
        uint64_t done = p->physics->steps_done();
        w.sub = in_contacts ? 2 * done + 1 : 2 * (done + 1);
    }
    return w;
}

inline void note(const std::string& who, Hook h, bool in_contacts = false) {
    if (Probe* p = Probe::current()) p->events.push_back({who, h, now(in_contacts)});
}

inline std::string describe(const Event& e) {
    return e.who + ":" + name_of(e.hook) + "@" + std::to_string(e.when.frame) + "/" +
           std::to_string(e.when.phase) + "/" + std::to_string(e.when.sub);
}

inline std::vector<Event> events_of(const std::string& who) {
    std::vector<Event> out;
    for (const Event& e : Probe::current()->events)
        if (e.who == who) out.push_back(e);
    return out;
}

inline std::string history(const std::string& who) {
    std::string s;
    for (const Event& e : events_of(who)) s += describe(e) + " ";
    return s;
}

// Notes every hook under its id.
class Recorder : public Behaviour {
  public:
    explicit Recorder(std::string id) : id(std::move(id)) {}
    std::string id;
    void on_create() override { note(id, Hook::Create); }
    void on_enable() override { note(id, Hook::Enable); }
    void on_begin() override { note(id, Hook::Begin); }
    void on_physics_step() override { note(id, Hook::Physics); }
    void on_update() override { note(id, Hook::Update); }
    void on_late_update() override { note(id, Hook::Late); }
    void on_gui() override { note(id, Hook::Gui); }
    void on_trigger_enter(const Contact&) override { note(id, Hook::Trigger, true); }
    void on_collision_enter(const Contact&) override { note(id, Hook::Collision, true); }
    void on_disable() override { note(id, Hook::Disable); }
    void on_destroy() override { note(id, Hook::Destroy); }
};

// A world with physics whose hooks are logged. Frames of 0.05 s hold two or three physics steps.
struct LoopWorld {
    Probe probe;
    engine::World world;
    engine::PhysicsWorld physics{world};
    LoopWorld() {
        world.add_system(&physics);
        probe.world = &world;
        probe.physics = &physics;
        Probe::current() = &probe;
    }
    ~LoopWorld() { Probe::current() = nullptr; }  // the world's last destroy hooks go unlogged
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(0.05f);
    }
};

inline SceneObject* make_zone(const char* name, Vec3 pos) {
    SceneObject* o = SceneObject::create(name).get();
    o->transform().set_position(pos);
    auto& c = o->add_component<Collider>();
    c.size = {4, 4, 4};
    c.is_trigger = true;
    return o;
}

// A dynamic box without gravity: it stays where it is put.
inline SceneObject* make_floating_body(const char* name, Vec3 pos) {
    SceneObject* o = SceneObject::create(name).get();
    o->transform().set_position(pos);
    o->add_component<Collider>();
    o->add_component<RigidBody>().use_gravity = false;
    return o;
}

}  // namespace loop_probe
