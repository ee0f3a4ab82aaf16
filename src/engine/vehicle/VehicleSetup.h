#pragma once
// Wiring buses up: wheels found by name, the package's classes in the behaviour registry.
//
// A bus is a scene object with a RigidBody, a box Collider hull (the bus origin inside it), four
// child objects named "FL", "FR", "RL", "RR" (front-left, front-right, rear-left, rear-right)
// whose local positions are the wheel mounting points, and a VehicleController.
#include "platform/Vehicle.h"

namespace engine {

// The layer of road rails: solid to the bus's hull, which they turn back onto the road, but
// never ground for the suspension rays, so a wheel that reaches over a rail does not climb it.
constexpr int kRailLayer = 8;

// Fills the controller's unset wheels from the bus's children named FL, FR, RL, RR (a
// WheelCollider on each). Returns the number of wheels set afterwards.
int fill_wheels_from_children(VehicleController& controller);

// Makes `bus` drivable: WheelColliders on its FL/FR/RL/RR children where missing, the
// controller's wheels filled, the rigid body's mass from the tuning. Null when the bus has no
// VehicleController.
VehicleController* setup_vehicle_for(SceneObject& bus);

// Registers "VehicleController", "VehicleCamera" and "DrivingControls" with BehaviourRegistry.
// VehicleController fields (all optional, defaults of VehicleTuning): mass, engine_force,
// brake_force, max_speed_kmh, reverse_speed_kmh, max_steer_degrees, steer_speed,
// suspension_stiffness, suspension_damping, suspension_compression, suspension_rest,
// wheel_friction, roll_influence, downforce, air_leveling, gears, semi_automatic_gear,
// automatic_gear, can_control. VehicleCamera: distance, height, rotation_damping,
// height_damping, mode ("Chase" or "ThirdPerson"). DrivingControls: gas, brake, left, right,
// wheel (object paths; a DrivingControlButton is added where missing).
void register_vehicle_behaviours();

}  // namespace engine
