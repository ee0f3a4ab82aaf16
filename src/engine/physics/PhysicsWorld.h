#pragma once
// The physics engine: keeps a Bullet world in step with the Collider and RigidBody components of
// the scene, steps it with the fixed physics step and reports trigger and collision entries.
//
// Use: construct it for a World and add it as a system:
//     engine::PhysicsWorld physics(world);
//     world.add_system(&physics);
// It must not outlive the World it was made for. Every physics step of the frame loop then
// syncs components to Bullet, runs the step listeners (vehicles), steps Bullet once with
// exactly 0.02 s, writes dynamic poses and velocities back and delivers the contacts.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/runtime/World.h"
#include "platform/Physics.h"

class btCollisionObject;
class btRigidBody;
class btDiscreteDynamicsWorld;

namespace engine {

class PhysicsWorld;

// Closest hit of a ray (triggers are never hit).
struct RaycastHit {
    Vec3 point{};
    Vec3 normal{0, 1, 0};
    float distance = 0;
    Collider* collider = nullptr;  // the collider hit (a compound's child resolved)
    RigidBody* body = nullptr;     // its rigid body, if it has one
    const btCollisionObject* object = nullptr;
};

// Code that acts inside each physics step: before Bullet steps (forces, impulses) and after it
// (reading the new poses). The vehicle is one.
class PhysicsStepListener {
  public:
    virtual ~PhysicsStepListener() = default;
    virtual void before_step(PhysicsWorld& physics, float step) = 0;
    virtual void after_step(PhysicsWorld& /*physics*/, float /*step*/) {}
    // The physics world is going away: forget it.
    virtual void detached(PhysicsWorld& /*physics*/) {}
};

class PhysicsWorld : public WorldSystem {
  public:
    static constexpr float kGravity = -9.81f;

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics world of the current World (the most recent one when several exist).
    static PhysicsWorld* current();

    // --- WorldSystem ---
    void physics_step(float step) override;
    void after_update(float dt) override;
    void component_attached(Component& c) override;
    void component_destroyed(Component& c) override;

    // Closest hit along `direction` (normalised here) within `max_distance`, skipping triggers
    // and the colliders of `ignore`, and colliders whose object's layer has its bit set in
    // `skip_layers` (bit 1 << layer).
    bool raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit,
                 const RigidBody* ignore = nullptr, int skip_layers = 0) const;

    // Bullet's body of a RigidBody once it is simulated (null before its first step, while its
    // object is inactive or when it has no collider). Vehicles act on it directly.
    btRigidBody* bullet_body(const RigidBody& rb) const;
    btDiscreteDynamicsWorld& bullet_world() { return *dynamics_; }
    // The collider a Bullet object of this world stands for (for a compound, its child
    // `child`; -1 or out of range: the first). Null for objects this world did not make.
    Collider* collider_of(const btCollisionObject* object, int child = -1) const;
    // Velocity of the ground at a world point of what a ray hit (zero for static ground).
    Vec3 point_velocity(const RaycastHit& hit) const;

    void add_listener(PhysicsStepListener* l);
    void remove_listener(PhysicsStepListener* l);

    // Draw poses between physics steps: after every frame the dynamic bodies' transforms are
    // set to the pose interpolated between the last two steps, so that objects and the chase
    // camera move smoothly although steps (50 per second) and frames do not line up. Game code
    // reading the transform then sees a pose at most one step old. On by default.
    void set_render_interpolation(bool on) { interpolate_ = on; }

    // Runs one step outside the frame loop (benchmarks).
    void step_once() { physics_step(Time_step); }
    static constexpr float Time_step = 0.02f;

    uint64_t steps_done() const { return steps_; }

    struct Impl;

  private:
    World& world_;
    std::unique_ptr<Impl> impl_;
    btDiscreteDynamicsWorld* dynamics_ = nullptr;
    std::vector<PhysicsStepListener*> listeners_;
    bool interpolate_ = true;
    double interp_acc_ = 0;
    int steps_this_frame_ = 0;
    uint64_t steps_ = 0;

    void sync_to_bullet(float step);
    void write_back();
    void deliver_contacts();
    void interpolate_poses(float alpha);
};

}  // namespace engine
