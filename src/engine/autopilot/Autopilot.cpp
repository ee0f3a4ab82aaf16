#include "engine/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/Vehicle.h"

namespace engine {

namespace {

constexpr float kPlanAhead = 220.0f;  // m of line looked at for bends to slow down for
constexpr float kWrongWay = 60.0f;    // m added to the distance of a segment facing backwards
// A bus that moved further than this in one step was put there (no bus drives 5 m in 0.02 s):
// its place on the line is searched afresh.
constexpr float kPutElsewhere = 5.0f;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Distance from p to segment ab and the share t of the way along it.
float segment_distance(Vec3 p, Vec3 a, Vec3 b, float& t) {
    Vec3 ab = b - a;
    float l2 = Vec3::dot(ab, ab);
    t = l2 > 0 ? std::clamp(Vec3::dot(p - a, ab) / l2, 0.0f, 1.0f) : 0;
    return Vec3::distance(a + ab * t, p);
}

}  // namespace

void Autopilot::set_line(std::vector<Vec3> line) {
    line_ = std::move(line);
    placed_ = false;
    cumulative_.assign(line_.size(), 0);
    speed_limit_.assign(line_.size(), 1e9f);
    for (size_t i = 1; i < line_.size(); ++i)
        cumulative_[i] = cumulative_[i - 1] + Vec3::distance(line_[i - 1], line_[i]);
    // A bend's radius from the turn of the line at each point over the length around it.
    for (size_t i = 1; i + 1 < line_.size(); ++i) {
        Vec3 a = flat(line_[i] - line_[i - 1]), b = flat(line_[i + 1] - line_[i]);
        float la = a.length(), lb = b.length();
        if (la < 0.05f || lb < 0.05f) continue;
        float turn = Vec3::angle(a, b) * kDegToRad;
        if (turn < 1e-3f) continue;
        float curvature = turn / std::min(0.5f * (la + lb), 30.0f);
        speed_limit_[i] = std::sqrt(lateral_grip / curvature);
    }
}

void Autopilot::locate(Vec3 p, Vec3 heading) {
    if (line_.size() < 2) return;
    size_t first = 0, last = line_.size() - 1;
    if (placed_) {
        first = segment_ > 3 ? segment_ - 3 : 0;
        while (last > segment_ + 1 && cumulative_[last - 1] > along_ + 45) --last;
    }
    float best = 1e30f, best_t = 0;
    size_t best_i = segment_;
    for (size_t i = first; i < last; ++i) {
        float t = 0;
        float d = segment_distance(p, line_[i], line_[i + 1], t);
        if (!placed_ && Vec3::dot(flat(line_[i + 1] - line_[i]), heading) < 0) d += kWrongWay;
        if (d < best) best = d, best_i = i, best_t = t;
    }
    segment_ = best_i;
    placed_ = true;
    along_ = cumulative_[segment_] + (cumulative_[segment_ + 1] - cumulative_[segment_]) * best_t;
}

Vec3 Autopilot::point_at(float s) const {
    if (s <= 0) return line_.front();
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), s);
    if (it == cumulative_.end()) {
        // Beyond the end: straight on along the last segment.
        Vec3 dir = (line_.back() - line_[line_.size() - 2]).normalized();
        return line_.back() + dir * (s - cumulative_.back());
    }
    size_t i = static_cast<size_t>(it - cumulative_.begin());
    float len = cumulative_[i] - cumulative_[i - 1];
    float t = len > 0 ? (s - cumulative_[i - 1]) / len : 0;
    return Vec3::lerp(line_[i - 1], line_[i], t);
}

float Autopilot::target_speed(float top) const {
    float v = top;
    for (size_t j = segment_ + 1; j < line_.size(); ++j) {
        float d = cumulative_[j] - along_;
        if (d > kPlanAhead) break;
        v = std::min(
            v, std::sqrt(speed_limit_[j] * speed_limit_[j] + 2 * braking * std::max(0.0f, d)));
    }
    return v;
}

void Autopilot::drive() {
    auto* vc = dynamic_cast<VehicleController*>(controller.get());
    if (!vc || line_.size() < 2) return;
    Transform& bus = vc->transform();
    const Vec3 position = bus.position();
    if (has_last_position_ && Vec3::distance(position, last_position_) > kPutElsewhere)
        placed_ = false;
    last_position_ = position;
    has_last_position_ = true;
    locate(position, flat(bus.forward()));

    const float throttle_share = std::clamp(throttle, 0.0f, 1.0f);
    const float vmax = std::max(vc->tuning.max_speed_kmh, 1.0f) / 3.6f;
    const float speed = vc->speed_kmh() / 3.6f;

    // Steering: aim at a point ahead on the line, the turn a wheelbase needs to reach it.
    float wheelbase = 6;
    if (vc->wheels[0] && vc->wheels[2])
        wheelbase = std::max(
            2.0f, std::fabs(bus.inverse_transform_point(vc->wheels[0]->transform().position()).z -
                            bus.inverse_transform_point(vc->wheels[2]->transform().position()).z));
    const float ahead = std::clamp(5.0f + 0.45f * speed, 8.0f, 24.0f);
    Vec3 local = bus.inverse_transform_point(point_at(along_ + ahead));
    float alpha = std::atan2(local.x, std::max(local.z, 0.5f));
    float wheel_angle = std::atan(2 * wheelbase * std::sin(alpha) / ahead) * kRadToDeg;
    float lock =
        vc->tuning.max_steer_degrees * (1.0f - 0.75f * std::clamp(speed / vmax, 0.0f, 1.0f));
    float steer = lock > 0.1f ? std::clamp(wheel_angle / lock, -1.0f, 1.0f) : 0;

    // Speed: as fast as the throttle allows, slower before bends.
    float target = target_speed(vmax * throttle_share);
    float error = target - speed;
    float gas = std::clamp(error / 2.0f, 0.0f, 1.0f) * throttle_share;
    float brake = std::clamp((-error - 1.0f) / 4.0f, 0.0f, 1.0f);

    vc->external_input = true;
    vc->gas_input = gas;
    vc->brake_input = brake;
    vc->steer_input = steer;
}

}  // namespace engine
