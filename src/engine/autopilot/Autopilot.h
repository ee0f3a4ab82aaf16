#pragma once
// A driver for a bus: follows a track's centre line with gas, brake and steering only, set on
// the bus's VehicleController the way scripted and player input reach it. It steers toward a
// point ahead on the line (further ahead at speed), slows before bends to a speed the grip can
// hold, and otherwise drives as fast as its throttle allows.
#include <vector>

#include "platform/Behaviour.h"

class VehicleController;

namespace engine {

class Autopilot : public Behaviour {
  public:
    Handle<Component> controller;  // the VehicleController driven
    // How hard it drives, 0..1: the gas pedal goes at most this far down and the speed it aims
    // for is at most this share of the bus's top speed.
    float throttle = 1.0f;
    float lateral_grip = 5.5f;  // m/s^2 of sideways acceleration it allows itself in bends
    float braking = 5.0f;       // m/s^2 it plans to brake with before a bend

    // The line to follow, world points in driving order. Progress is kept: the new line is
    // joined at the point nearest the bus. A bus put elsewhere between two steps (a respawn at
    // a save point) is found again on the whole line, not only near where it was.
    void set_line(std::vector<Vec3> line);
    const std::vector<Vec3>& line() const { return line_; }
    // Distance along the line of the point nearest the bus, and the line's length (m).
    float distance_along() const { return along_; }
    float line_length() const { return cumulative_.empty() ? 0 : cumulative_.back(); }

    void on_begin() override { drive(); }
    void on_physics_step() override { drive(); }

  private:
    std::vector<Vec3> line_;
    std::vector<float> cumulative_;   // distance along the line at each point
    std::vector<float> speed_limit_;  // m/s at each point from the bend there
    size_t segment_ = 0;              // segment nearest the bus
    bool placed_ = false;             // segment_ found for the current line
    Vec3 last_position_{};            // where the bus was at the previous step
    bool has_last_position_ = false;
    float along_ = 0;

    void drive();
    void locate(Vec3 p, Vec3 heading);
    Vec3 point_at(float s) const;
    float target_speed(float top) const;
};

}  // namespace engine
