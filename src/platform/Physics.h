#pragma once
// Physics as the game sees it: rigid bodies, colliders with trigger and enabled flags, wheel
// colliders. The physics engine keeps its own bodies in step with these components: game code
// writes velocity or the transform, the engine reads them before the next step and writes the
// simulated pose and velocity back after it.
#include <cstdint>

#include "platform/SceneObject.h"

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
  public:
    static constexpr uint32_t kComponentKind = kKindCollider;
    using KindOwner = Collider;
    Collider() { add_kind(kComponentKind); }

    ColliderShape shape = ColliderShape::Box;
    Vec3 center{};        // offset from the object's origin, local
    Vec3 size{1, 1, 1};   // box: full extents, local (scaled by the transform)
    float radius = 0.5f;  // sphere and capsule
    float height = 2.0f;  // capsule: full height including the caps
    int direction = 1;    // capsule axis: 0 x, 1 y, 2 z
    bool is_trigger = false;
    float friction = 0.8f;

    bool enabled() const { return enabled_; }
    // A collider switched off ends its contacts; switched on again it reports the bodies
    // already inside it as new entries.
    void set_enabled(bool e) { enabled_ = e; }
    // The rigid body this collider belongs to: on its own object or the nearest ancestor.
    class RigidBody* attached_body() const;

  private:
    bool enabled_ = true;
};

class RigidBody : public Component {
  public:
    static constexpr uint32_t kComponentKind = kKindRigidBody;
    using KindOwner = RigidBody;
    RigidBody() { add_kind(kComponentKind); }

    float mass = 1.0f;
    float drag = 0.0f;
    float angular_drag = 0.05f;
    bool use_gravity = true;
    Vec3 center_of_mass{};  // local offset

    Vec3 velocity() const { return velocity_; }
    void set_velocity(Vec3 v) {
        velocity_ = v;
        velocity_dirty_ = true;
    }
    Vec3 angular_velocity() const { return angular_velocity_; }  // radians per second, world
    void set_angular_velocity(Vec3 w) {
        angular_velocity_ = w;
        velocity_dirty_ = true;
    }
    bool is_kinematic() const { return kinematic_; }
    void set_kinematic(bool k) {
        kinematic_ = k;
        ++config_version_;
    }
    // Freeze every position and rotation axis: the body holds still where it is.
    void freeze_all() {
        frozen_ = true;
        velocity_ = {};
        angular_velocity_ = {};
        velocity_dirty_ = true;
        ++config_version_;
    }
    // Release all constraints: the body moves freely again.
    void release_all() {
        frozen_ = false;
        ++config_version_;
    }
    bool is_frozen() const { return frozen_; }
    void add_force(Vec3 f) { pending_force_ += f; }
    void add_impulse(Vec3 j) { pending_impulse_ += j; }

    // --- used by the physics engine ---
    bool take_velocity_dirty() {
        bool d = velocity_dirty_;
        velocity_dirty_ = false;
        return d;
    }
    void write_back_velocity(Vec3 v, Vec3 w) {
        velocity_ = v;
        angular_velocity_ = w;
    }
    Vec3 take_force() {
        Vec3 f = pending_force_;
        pending_force_ = {};
        return f;
    }
    Vec3 take_impulse() {
        Vec3 j = pending_impulse_;
        pending_impulse_ = {};
        return j;
    }
    uint64_t config_version() const { return config_version_; }

  private:
    Vec3 velocity_{}, angular_velocity_{};
    Vec3 pending_force_{}, pending_impulse_{};
    bool velocity_dirty_ = false;
    bool kinematic_ = false;
    bool frozen_ = false;
    uint64_t config_version_ = 0;
};

// What a wheel's suspension ray touched in the latest physics step.
struct WheelHit {
    Vec3 point{};
    Vec3 normal{0, 1, 0};
    Collider* collider = nullptr;
    float force = 0;
};

// A wheel of a vehicle. Its state is written by the vehicle every physics step from the result
// of the suspension ray cast (never from a wheel update done for drawing).
class WheelCollider : public Component {
  public:
    static constexpr uint32_t kComponentKind = kKindWheelCollider;
    using KindOwner = WheelCollider;
    WheelCollider() { add_kind(kComponentKind); }

    float radius = 0.5f;
    float suspension_distance = 0.3f;

    bool is_grounded() const { return grounded_; }
    // Fills `hit` and returns true when the wheel touches a collider.
    bool get_ground_hit(WheelHit& hit) const {
        if (grounded_) hit = hit_;
        return grounded_;
    }
    float rpm() const { return rpm_; }
    // Pose of the wheel for drawing (world).
    Vec3 wheel_position() const { return wheel_position_; }
    Quat wheel_rotation() const { return wheel_rotation_; }

    // --- used by the vehicle ---
    void set_contact(bool grounded, const WheelHit& hit) {
        grounded_ = grounded;
        hit_ = hit;
    }
    void set_pose(Vec3 p, Quat q, float rpm) {
        wheel_position_ = p;
        wheel_rotation_ = q;
        rpm_ = rpm;
    }

  private:
    bool grounded_ = false;
    WheelHit hit_;
    Vec3 wheel_position_{};
    Quat wheel_rotation_{};
    float rpm_ = 0;
};
