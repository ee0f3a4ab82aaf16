#pragma once
// Small scenes built in code on a real physics world, shared by the physics and vehicle tests.
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/ScriptedInput.h"
#include "engine/runtime/World.h"
#include "platform/Behaviour.h"
#include "platform/Physics.h"

// A world with physics and scripted input. Members are destroyed in reverse order: the physics
// world leaves before the objects go.
struct PhysicsScene {
    engine::World world;
    engine::PhysicsWorld physics{world};
    engine::ScriptedInput input;
    PhysicsScene() {
        world.add_system(&physics);
        world.set_input_source(&input);
    }
};

// Records every contact it is told about.
class ContactLog : public Behaviour {
  public:
    std::vector<Contact> triggers, collisions;
    void on_trigger_enter(const Contact& c) override { triggers.push_back(c); }
    void on_collision_enter(const Contact& c) override { collisions.push_back(c); }
};

inline SceneObject* make_box(const char* name, Vec3 pos, Vec3 size, bool trigger = false,
                             const char* tag = "Untagged") {
    SceneObject* o = SceneObject::create(name).get();
    o->transform().set_position(pos);
    o->set_tag(tag);
    auto& c = o->add_component<Collider>();
    c.size = size;
    c.is_trigger = trigger;
    return o;
}

inline SceneObject* make_body(const char* name, Vec3 pos, Vec3 size, float mass = 10) {
    SceneObject* o = make_box(name, pos, size);
    o->add_component<RigidBody>().mass = mass;
    return o;
}
