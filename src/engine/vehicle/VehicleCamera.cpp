// The chase camera: orbits behind its target at `distance` and `height`, following the target's
// yaw with damping (frame-rate independent, so it never jitters), and swings round 180° about
// the vertical axis for the look-back view.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Time.h"
#include "platform/Vehicle.h"

namespace {
std::vector<VehicleCamera*>& cameras() {
    static std::vector<VehicleCamera*> list;
    return list;
}
// Brings an angle into [-180, 180): 190 becomes fmod(370, 360) - 180 = -170. fmod keeps the sign
// of its argument, hence the extra turn added for negative results.
float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}
constexpr float kLookAtHeight = 1.2f;  // aim a little above the target's origin
}  // namespace

VehicleCamera* VehicleCamera::instance() {
    auto& list = cameras();
    return list.empty() ? nullptr : list.back();
}

void VehicleCamera::on_enable() {
    std::erase(cameras(), this);
    cameras().push_back(this);
}

void VehicleCamera::on_disable() { std::erase(cameras(), this); }

// Null clears the target and leaves the camera where it is; a real target is snapped to at once,
// without damping.
void VehicleCamera::SetTarget(SceneObject* target) {
    target_ = target ? target->handle() : Handle<SceneObject>();
    if (target) ReplaceCamera();
}

// The end of a run turns only the ThirdPerson view round; the key works in both modes.
bool VehicleCamera::looking_back() const {
    VehicleRunState* rs = VehiclePackage::run_state();
    bool over = rs && rs->manager_present() && rs->run_over();
    return look_back_key || (mode == Mode::ThirdPerson && over);
}

float VehicleCamera::target_yaw(bool& valid) const {
    SceneObject* t = target_.get();
    valid = false;
    if (!t) return yaw_;
    Vec3 f = t->transform().forward();
    f.y = 0;
    if (f.length() < 0.05f) return yaw_;  // pointing straight up or down: keep the heading
    valid = true;
    // Yaw 0 faces +Z and 90 faces +X, which matches Quat::euler(0, yaw, 0) applied to the forward
    // vector.
    float yaw = std::atan2(f.x, f.z) * kRadToDeg;
    if (looking_back()) yaw += 180.0f;
    return yaw;
}

void VehicleCamera::ReplaceCamera() {
    SceneObject* t = target_.get();
    if (!t) return;
    bool valid = false;
    yaw_ = target_yaw(valid);
    cam_y_ = t->transform().position().y + height;
    // Tells on_late_update that yaw_ and cam_y_ now hold real values to ease from.
    placed_ = true;
    Vec3 tp = t->transform().position();
    Vec3 pos = tp - Quat::euler(0, yaw_, 0) * Vec3::forward() * distance;
    pos.y = cam_y_;
    transform().set_position(pos);
    transform().look_at(tp + Vec3{0, kLookAtHeight, 0});
}

void VehicleCamera::on_late_update() {
    SceneObject* t = target_.get();
    if (!t) return;
    if (!placed_) ReplaceCamera();
    float dt = Time::delta_time();
    bool valid = false;
    float want = target_yaw(valid);
    Vec3 tp = t->transform().position();
    // The share of the remaining gap closed this frame. With damping 3, one 0.1 s frame closes
    // 26%, and two 0.05 s frames leave the same 74% between them. The max() stops a negative
    // damping from widening the gap.
    float k_rot = 1.0f - std::exp(-std::max(0.0f, rotation_damping) * dt);
    float k_h = 1.0f - std::exp(-std::max(0.0f, height_damping) * dt);
    // The inner wrap turns the short way round: from 170 to -170 the raw difference of -340
    // becomes +20.
    yaw_ = wrap180(yaw_ + wrap180(want - yaw_) * k_rot);
    cam_y_ += (tp.y + height - cam_y_) * k_h;
    Vec3 pos = tp - Quat::euler(0, yaw_, 0) * Vec3::forward() * distance;
    pos.y = cam_y_;
    transform().set_position(pos);
    transform().look_at(tp + Vec3{0, kLookAtHeight, 0});
}
