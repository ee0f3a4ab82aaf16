#pragma once
// The bus's track behaviour: turns what the bus touches into game events (checkpoint, hazard,
// finish gate, endless pooling trigger, obstacle, a fall of more than 4 s) and keeps the save
// point where the bus is put back after a fall or crash. Every bus asset carries one.
#include <array>

#include "platform/Behaviour.h"
#include "platform/Physics.h"
#include "platform/Ref.h"
#include "platform/Vehicle.h"

class CarDrive : public Behaviour {
    DECLARE_OPERATIONS(CarDrive)

  public:
    static constexpr float kFallSeconds = 4.0f;     // longer in the air counts as a fall
    static constexpr float kObstacleRetag = 2.0f;   // an obstacle hit counts again after this
    static constexpr float kCheckpointBack = 1.0f;  // endless: the previous checkpoint returns

    Vec3 SavePoint{};                // where the bus is put back (world)
    float RotateValue = 0;           // the heading it gets there, degrees about y
    Ref<SceneObject> oldCheckpoint;  // endless mode: the checkpoint touched last
    bool Hited = true;               // a wheel touched the ground in the latest ground test

    void on_begin() override;   // save point = spawn pose; wheels taken from the controller
    void on_update() override;  // the ground test and the fall timer
    void on_trigger_enter(const Contact& c) override;
    void on_collision_enter(const Contact& c) override;

    // Puts the bus back at the save point, upright, facing RotateValue.
    void ResumeGame();
    // Freezes every axis of the bus's rigid body (can be bound in the scene).
    void TimeZero();
    // The re-tagging of an obstacle 2 s after a hit (sequence "tagObject").
    Sequence tagObject(Ref<SceneObject> temp);
    // Endless mode: the previous checkpoint shown again 1 s later (sequence "activeCheckpoint").
    Sequence activeCheckpoint(Ref<SceneObject> temp);

    float fall_timer() const { return timer; }

  private:
    WheelCollider* FrontLeftWheel = nullptr;
    WheelCollider* FrontRightWheel = nullptr;
    WheelCollider* RearLeftWheel = nullptr;
    WheelCollider* RearRightWheel = nullptr;
    std::array<WheelHit, 4> wheelHits{};  // filled by the ground test; not read
    Ref<VehicleController> busController;
    float timer = 0;  // seconds with no wheel on the ground
    // Endless mode: the section the save point lies on (absent for the spawn pose). When the
    // ring moves that section ahead, the save point moves to the road the bus is on.
    Ref<SceneObject> savePointSection;

    void checkpoint_reached(const Contact& c);
    void pool_forward(const Contact& c);
    void keep_save_point_on_road(SceneObject& moved, SceneObject& trigger);
};
