#include "platform/WaypointMover.h"

#include <algorithm>
#include <cmath>

#include "platform/Time.h"

void WaypointMover::set_current_waypoint(int i) {
    if (waypoints.empty()) {
        current_ = 0;
        return;
    }
    int n = static_cast<int>(waypoints.size());
    current_ = loop ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
}

void WaypointMover::on_begin() {
    set_current_waypoint(current_);
    if (!waypoints.empty()) transform().set_position(waypoints[static_cast<size_t>(current_)]);
}

void WaypointMover::on_update() {
    float dt = Time::delta_time();
    if (waypoints.empty() || dt <= 0) return;
    if (pause_left_ > 0) {
        pause_left_ -= dt;
        return;
    }
    // Out-of-range indexes written by game code are brought back into the path first.
    set_current_waypoint(current_);
    Transform& t = transform();
    float step = speed * dt;
    int n = static_cast<int>(waypoints.size());
    // Several waypoints can be passed in one frame when they lie close together; the count is
    // bounded so that a path of identical points cannot spin forever.
    for (int guard = 0; guard <= n && step > 0; ++guard) {
        int next = current_ + 1;
        if (next >= n) {
            if (!loop) return;  // stays at the last waypoint
            next = 0;
        }
        Vec3 pos = t.position();
        Vec3 target = waypoints[static_cast<size_t>(next)];
        Vec3 d = target - pos;
        float dist = d.length();
        if (face_direction) {
            Vec3 flat{d.x, 0, d.z};
            if (flat.length() > 1e-4f) t.set_rotation(Quat::look_rotation(flat.normalized()));
        }
        if (dist > step) {
            t.set_position(pos + d * (step / dist));
            return;
        }
        t.set_position(target);
        step -= dist;
        current_ = next;  // reached: the index names the waypoint the object is at
        // Behaviours react to the reached index in their next frame; stop here so that they can.
        return;
    }
}
