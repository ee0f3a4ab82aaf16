#pragma once
// Moves its object along waypoints at a speed, optionally looping; can pause for seconds.
// The current index names the waypoint last reached; writing it makes the object carry on toward
// the waypoint after the one written.
#include <vector>

#include "platform/Behaviour.h"

class WaypointMover : public Behaviour {
  public:
    std::vector<Vec3> waypoints;  // world positions
    float speed = 5;              // units per second
    bool loop = true;
    bool face_direction = true;  // turn toward the next waypoint

    int current_waypoint() const { return current_; }
    void set_current_waypoint(int i);
    // Holds still for `seconds` of game time.
    void pause(float seconds) { pause_left_ = seconds; }
    bool paused() const { return pause_left_ > 0; }
    void on_begin() override;
    void on_update() override;

  private:
    int current_ = 0;  // the waypoint last reached; the object moves on toward the next one
    float pause_left_ = 0;
};
