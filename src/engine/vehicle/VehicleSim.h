#pragma once
// The bus's raycast-suspension simulation, run inside every physics step. One suspension ray per
// wheel starts inside the chassis and skips triggers and the bus's own hull; the ground contact
// of each wheel is kept from that ray cast alone (drawing never resets it). Friction works on
// the velocity relative to the ground, so a turning platform carries the bus.
#include <array>

#include "engine/physics/PhysicsWorld.h"
#include "platform/Vehicle.h"

namespace engine {

class VehicleSim : public PhysicsStepListener {
  public:
    explicit VehicleSim(VehicleController& owner) : owner_(owner) {}
    ~VehicleSim() override;

    void attach();  // registers with the current physics world
    void detach();
    void before_step(PhysicsWorld& physics, float step) override;
    void after_step(PhysicsWorld& physics, float step) override;
    void detached(PhysicsWorld& physics) override;

    // Signed speed along the bus's forward axis, m/s (positive forward).
    float forward_speed() const { return forward_speed_; }
    float steer_angle() const { return steer_angle_; }  // degrees, current front-wheel angle
    // Top speed of a forward gear, m/s.
    float gear_top_speed(int gear) const;
    bool changing_gear = false;  // the clutch is open: no drive

    // Mounting points (bus-local) are taken from the wheels' positions the first time.
    void capture_mounts();

  private:
    struct WheelState {
        bool mounted = false;
        Vec3 mount{};          // local to the bus object
        Quat base_rotation{};  // the wheel object's own local rotation
        bool direct_child = false;
        float start = 0.5f;  // how far inside the chassis the ray starts
        bool grounded = false;
        float hit_distance = 0;
        RaycastHit hit;
        float load = 0;  // suspension force, N
        float spin = 0;  // degrees
        float rpm = 0;
        Vec3 ground_velocity{};
    };
    VehicleController& owner_;
    PhysicsWorld* physics_ = nullptr;
    std::array<WheelState, 4> wheels_{};
    bool mounts_ready_ = false;
    float steer_angle_ = 0;
    float forward_speed_ = 0;

    void clear_contacts();

    // The passes of before_step, in order; StepFrame (VehicleSim.cpp) carries what they share.
    struct StepFrame;
    void read_inputs(StepFrame& f) const;
    void update_steering(const StepFrame& f, float dt);
    void cast_suspension(PhysicsWorld& physics, StepFrame& f, float dt);
    void cast_wheel(PhysicsWorld& physics, StepFrame& f, size_t i, float dt);
    float drive_force(const StepFrame& f) const;
    void apply_wheel_friction(StepFrame& f, float drive, float dt);
    void apply_chassis_assists(StepFrame& f, float dt);
};

}  // namespace engine
