#pragma once
// A bus built in code the way the asset files describe one: hull box around the origin, wheels
// as children FL, FR, RL, RR at their mounting points.
#include "engine/vehicle/VehicleSetup.h"
#include "physics/PhysicsScene.h"
#include "platform/Vehicle.h"

// A run state the tests set by hand: is there a play-scene manager, is the run over.
class FakeRunState : public VehicleRunState {
  public:
    bool present = true, over = false;
    bool manager_present() const override { return present; }
    bool run_over() const override { return over; }
};

struct BusParts {
    SceneObject* bus = nullptr;
    VehicleController* vc = nullptr;
    RigidBody* rb = nullptr;
};

inline BusParts make_bus(Vec3 pos, float yaw = 0) {
    BusParts p;
    p.bus = SceneObject::create("Bus").get();
    p.bus->transform().set_position(pos);
    p.bus->transform().set_euler_angles({0, yaw, 0});
    p.bus->set_tag("Player");
    p.rb = &p.bus->add_component<RigidBody>();
    p.rb->center_of_mass = {0, -0.4f, 0};
    auto& hull = p.bus->add_component<Collider>();
    hull.size = {2.5f, 2.4f, 10};
    const char* names[4] = {"FL", "FR", "RL", "RR"};
    const Vec3 mounts[4] = {
        {-1.05f, -0.6f, 3.3f}, {1.05f, -0.6f, 3.3f}, {-1.05f, -0.6f, -3.3f}, {1.05f, -0.6f, -3.3f}};
    for (int i = 0; i < 4; ++i) {
        SceneObject* w = SceneObject::create(names[i], &p.bus->transform()).get();
        w->transform().set_local_position(mounts[i]);
        w->add_component<WheelCollider>().radius = 0.55f;
    }
    p.vc = &p.bus->add_component<VehicleController>();
    p.vc->external_input = true;
    return p;
}

// A straight road 10 wide and 1 thick, top at y = 0, from z = -50 to z = 350.
inline SceneObject* make_road(float length = 400, float start_z = -50) {
    return make_box("Road", {0, -0.5f, start_z + length / 2}, {10, 1, length});
}
