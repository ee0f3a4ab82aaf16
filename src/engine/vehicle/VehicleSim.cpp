#include "engine/vehicle/VehicleSim.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/vehicle/VehicleSetup.h"

namespace engine {

namespace {

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

constexpr float kGravity = 9.81f;
constexpr float kCushionRange = 0.8f;  // extra ray length that sees the ground coming
constexpr float kCushionSpeed = 4.0f;  // approach speed (m/s) above which landings are eased
constexpr float kLateralGrip = 0.85f;  // share of the side slip cancelled per step
constexpr float kAirDrag = 0.9f;       // N per (m/s)^2
constexpr float kHoldSpeed = 1.2f;     // below this the bus is held still with no input
constexpr float kRestSpeed = 0.12f;    // below this (and no input) velocities are cleared
constexpr float kMaxLoadG = 8.0f;      // a wheel carries at most this many bus weights / 4

}  // namespace

VehicleSim::~VehicleSim() { detach(); }

void VehicleSim::attach() {
    PhysicsWorld* p = PhysicsWorld::current();
    if (p == physics_) return;
    detach();
    physics_ = p;
    if (physics_) physics_->add_listener(this);
}

void VehicleSim::detach() {
    if (physics_) physics_->remove_listener(this);
    physics_ = nullptr;
}

void VehicleSim::detached(PhysicsWorld& physics) {
    if (physics_ == &physics) physics_ = nullptr;
}

float VehicleSim::gear_top_speed(int gear) const {
    const VehicleTuning& t = owner_.tuning;
    float vmax = t.max_speed_kmh / 3.6f;
    int gears = std::max(1, t.gears);
    if (gear < 0) return t.reverse_speed_kmh / 3.6f;
    return vmax * static_cast<float>(std::min(gear, gears - 1) + 1) / static_cast<float>(gears);
}

void VehicleSim::capture_mounts() {
    SceneObject& bus = owner_.object();
    for (size_t i = 0; i < 4; ++i) {
        WheelState& w = wheels_[i];
        WheelCollider* wc = owner_.wheels[i];
        if (!wc || w.mounted) continue;
        SceneObject& wo = wc->object();
        w.direct_child = wo.parent() == &bus;
        if (w.direct_child) {
            w.mount = wo.transform().local_position();
            w.base_rotation = wo.transform().local_rotation();
        } else {
            Quat inv = bus.transform().rotation().inverse();
            w.mount = inv * (wo.transform().position() - bus.transform().position());
            w.base_rotation = inv * wo.transform().rotation();
        }
        // Start the ray well inside the hull (the bus origin sits inside it), so that a wheel
        // still finds the road when the chassis has sunk into it on a hard landing.
        w.start = std::clamp(-w.mount.y, 0.3f, 1.5f);
        w.mounted = true;
    }
    mounts_ready_ = true;
}

void VehicleSim::clear_contacts() {
    for (size_t i = 0; i < 4; ++i) {
        wheels_[i].grounded = false;
        if (owner_.wheels[i]) owner_.wheels[i]->set_contact(false, WheelHit{});
    }
}

// What every pass of one step reads: the chassis pose at the start of the step, the inputs as
// the physics sees them, and the wheels' impulses gathered so far.
struct VehicleSim::StepFrame {
    StepFrame(RigidBody* r, btRigidBody* b, const VehicleTuning& t)
        : rb(r),
          body(b),
          tune(t),
          frozen(r->is_frozen()),
          rot(b->getWorldTransform().getRotation()),
          com(b->getWorldTransform().getOrigin()),
          obj_pose(b->getWorldTransform() *
                   btTransform(btQuaternion::getIdentity(), -bt(r->center_of_mass))),
          up(quatRotate(rot, btVector3(0, 1, 0))),
          fwd(quatRotate(rot, btVector3(0, 0, 1))),
          mass(b->getInvMass() > 0 ? 1.0f / b->getInvMass() : std::max(r->mass, 1.0f)),
          vmax(std::max(t.max_speed_kmh, 1.0f) / 3.6f),
          v(b->getLinearVelocity()),
          speed(v.length()) {}

    RigidBody* rb;
    btRigidBody* body;
    const VehicleTuning& tune;
    const bool frozen;
    const btQuaternion rot;
    const btVector3 com;
    const btTransform obj_pose;
    const btVector3 up;
    const btVector3 fwd;
    const float mass;
    const float vmax;
    btVector3 v;
    const float speed;

    float gas = 0, brake = 0, steer_in = 0;
    int grounded = 0;

    // Suspension rays. Every wheel works from the same velocity state and the impulses are
    // applied together, so no wheel order biases the bus (it would drift and roll).
    struct Push {
        btVector3 impulse, rel;
    };
    std::array<Push, 12> pushes{};
    size_t npush = 0;
    void push(const btVector3& j, const btVector3& rel) { pushes[npush++] = {j, rel}; }
};

void VehicleSim::before_step(PhysicsWorld& physics, float dt) {
    VehicleController& vc = owner_;
    RigidBody* rb = vc.object().get_component<RigidBody>();
    btRigidBody* body = rb ? physics.bullet_body(*rb) : nullptr;
    if (!body || !vc.object().active_in_hierarchy()) {
        clear_contacts();
        return;
    }
    capture_mounts();
    StepFrame f(rb, body, vc.tuning);
    forward_speed_ = f.v.dot(f.fwd);
    read_inputs(f);
    update_steering(f, dt);
    cast_suspension(physics, f, dt);
    if (f.frozen) return;
    float drive = drive_force(f);
    apply_wheel_friction(f, drive, dt);
    for (size_t i = 0; i < f.npush; ++i) body->applyImpulse(f.pushes[i].impulse, f.pushes[i].rel);
    apply_chassis_assists(f, dt);
}

void VehicleSim::read_inputs(StepFrame& f) const {
    const VehicleController& vc = owner_;
    // Inputs as the physics sees them: the engine gates the gas, the control flag all of them.
    const bool control = vc.can_control;
    f.gas =
        control && vc.engine_running_ && !changing_gear ? std::clamp(vc.gas_input, 0.0f, 1.0f) : 0;
    f.brake = control ? std::clamp(vc.brake_input, 0.0f, 1.0f) : 0;
    f.steer_in = control ? std::clamp(vc.steer_input, -1.0f, 1.0f) : 0;
    if (!std::isfinite(f.gas)) f.gas = 0;
    if (!std::isfinite(f.brake)) f.brake = 0;
    if (!std::isfinite(f.steer_in)) f.steer_in = 0;
}

void VehicleSim::update_steering(const StepFrame& f, float dt) {
    const VehicleTuning& tune = f.tune;
    // Steering follows the input at a limited rate; less lock at speed keeps it stable.
    float lock = tune.max_steer_degrees * (1.0f - 0.75f * std::clamp(f.speed / f.vmax, 0.0f, 1.0f));
    float target = f.steer_in * lock;
    float rate = std::max(0.1f, tune.steer_speed) * tune.max_steer_degrees * dt;
    steer_angle_ += std::clamp(target - steer_angle_, -rate, rate);
}

void VehicleSim::cast_suspension(PhysicsWorld& physics, StepFrame& f, float dt) {
    f.grounded = 0;
    for (size_t i = 0; i < 4; ++i) cast_wheel(physics, f, i, dt);
}

void VehicleSim::cast_wheel(PhysicsWorld& physics, StepFrame& f, size_t i, float dt) {
    const VehicleTuning& tune = f.tune;
    btRigidBody* body = f.body;
    const btVector3& up = f.up;
    const float mass = f.mass;
    WheelState& w = wheels_[i];
    WheelCollider* wc = owner_.wheels[i];
    w.grounded = false;
    w.load = 0;
    if (!wc || !w.mounted) return;
    float reach = w.start + tune.suspension_rest + wc->radius;
    btVector3 from = f.obj_pose * bt(w.mount) + up * w.start;
    RaycastHit hit;
    bool any = physics.raycast(from_bt(from), from_bt(-up), reach + kCushionRange, hit, f.rb,
                               1 << kRailLayer);
    w.hit = hit;
    w.hit_distance = any ? hit.distance : reach + kCushionRange;
    w.ground_velocity = any ? physics.point_velocity(hit) : Vec3{};
    w.grounded = any && hit.distance <= reach;
    f.grounded += w.grounded;
    if (any && !f.frozen) {
        btVector3 p = bt(hit.point);
        btVector3 rel = p - f.com;
        btVector3 n = bt(hit.normal);
        float v_rel = (body->getVelocityInLocalPoint(rel) - bt(w.ground_velocity)).dot(up);
        if (w.grounded) {
            float x = reach - hit.distance;  // compression
            float travel = tune.suspension_rest;
            float c = v_rel < 0 ? tune.suspension_compression : tune.suspension_damping;
            float force = mass * (tune.suspension_stiffness * std::min(x, travel) - c * v_rel);
            force = std::clamp(force, 0.0f, mass * kGravity * kMaxLoadG / 4.0f);
            w.load = force;
            f.push(n * (force * dt), rel);
            if (x > travel && v_rel < 0) {
                // Bottomed out (a hard landing sank the hull): stop the closing speed.
                float denom = body->computeImpulseDenominator(p, up);
                f.push(up * (-v_rel / denom * 0.25f), rel);
            }
        } else if (v_rel < -kCushionSpeed) {
            // The ground is coming fast: ease the landing before the wheel touches.
            float denom = body->computeImpulseDenominator(p, up);
            f.push(up * ((-v_rel - kCushionSpeed) * 0.06f / denom), rel);
        }
    }
    WheelHit wh;
    wh.point = hit.point;
    wh.normal = hit.normal;
    wh.collider = hit.collider;
    wh.force = w.load;
    wc->set_contact(w.grounded, wh);
}

// Drive force from the engine and gearbox.
float VehicleSim::drive_force(const StepFrame& f) const {
    const VehicleController& vc = owner_;
    const VehicleTuning& tune = f.tune;
    const float vmax = f.vmax;
    int gear = vc.gear_;
    float drive = 0;
    if (f.gas > 0) {
        if (gear >= 0) {
            int gears = std::max(1, tune.gears);
            float factor = gears > 1
                               ? 1.0f - 0.45f * static_cast<float>(std::min(gear, gears - 1)) /
                                            static_cast<float>(gears - 1)
                               : 1.0f;
            float top = gear >= gears - 1   ? vmax
                        : vc.automatic_gear ? std::min(vmax, gear_top_speed(gear) * 1.15f)
                                            : gear_top_speed(gear);
            float limit = std::clamp((top - forward_speed_) / (0.04f * vmax), 0.0f, 1.0f);
            drive = tune.engine_force * factor * f.gas * limit;
        } else {
            float top = gear_top_speed(-1);
            float limit = std::clamp((top + forward_speed_) / (0.1f * top + 0.1f), 0.0f, 1.0f);
            drive = -tune.engine_force * 0.6f * f.gas * limit;
        }
    }
    return drive;
}

void VehicleSim::apply_wheel_friction(StepFrame& frame, float drive, float dt) {
    const VehicleTuning& tune = frame.tune;
    btRigidBody* body = frame.body;
    const btVector3& up = frame.up;
    const btVector3& fwd = frame.fwd;
    const btVector3& com = frame.com;
    const float mass = frame.mass;
    const float gas = frame.gas;
    const float brake = frame.brake;
    const float brake_decel = std::max(0.0f, tune.brake_force) / 20.0f;
    const float share = frame.grounded > 0 ? 1.0f / static_cast<float>(frame.grounded) : 0.0f;

    for (size_t i = 0; i < 4; ++i) {
        WheelState& w = wheels_[i];
        if (!w.grounded) continue;
        btVector3 n = bt(w.hit.normal);
        btVector3 dir = fwd;
        if (i < 2) dir = quatRotate(btQuaternion(up, steer_angle_ * kDegToRad), fwd);
        btVector3 f = dir - n * dir.dot(n);
        if (f.length2() < 1e-6f) continue;
        f.normalize();
        btVector3 s = n.cross(f);
        btVector3 rel = bt(w.hit.point) - com;
        // Friction acts nearer the centre of mass height: less roll and pitch from it.
        rel -= up * (rel.dot(up) * (1.0f - std::clamp(tune.roll_influence, 0.0f, 1.0f)));
        btVector3 p = com + rel;
        btVector3 vp = body->getVelocityInLocalPoint(rel) - bt(w.ground_velocity);
        float v_long = vp.dot(f);
        float v_lat = vp.dot(s);
        float denom_s = body->computeImpulseDenominator(p, s);
        float denom_f = body->computeImpulseDenominator(p, f);
        // Each wheel takes its share of cancelling the slip of the whole bus.
        float j_lat = -v_lat / denom_s * kLateralGrip * share;
        float j_long = drive * share * dt;
        if (brake > 0) {
            float cap = brake_decel * brake * mass * share * dt;
            float stop = std::fabs(v_long) / denom_f * share;  // never past standing still
            j_long += -std::copysign(std::min(cap, stop), v_long);
        } else if (gas == 0) {
            float k = std::fabs(v_long) < kHoldSpeed ? 1.0f : 0.004f;  // hold, or roll freely
            j_long += -v_long / denom_f * k * share;
        }
        float limit = std::max(0.0f, tune.wheel_friction) * w.load * dt;
        float mag = std::sqrt(j_lat * j_lat + j_long * j_long);
        if (mag > limit && mag > 0) {
            j_lat *= limit / mag;
            j_long *= limit / mag;
        }
        frame.push(s * j_lat + f * j_long, rel);
    }
}

void VehicleSim::apply_chassis_assists(StepFrame& f, float dt) {
    const VehicleTuning& tune = f.tune;
    btRigidBody* body = f.body;
    const btVector3& up = f.up;
    const float mass = f.mass;
    const float vmax = f.vmax;
    const float speed = f.speed;
    const int grounded = f.grounded;
    const bool no_input = f.gas == 0 && f.brake == 0;
    btVector3& v = f.v;

    v = body->getLinearVelocity();
    if (grounded >= 2) {
        float rel_speed = std::clamp(speed / vmax, 0.0f, 1.5f);
        body->applyCentralImpulse(
            -up * (tune.downforce * mass * kGravity * 0.3f * rel_speed * rel_speed * dt));
    }
    if (speed > 0.1f) body->applyCentralImpulse(-v * (kAirDrag * speed * dt));

    btVector3 w = body->getAngularVelocity();
    if (grounded == 0) {
        // In the air: damp pitch and roll spin and level the bus gently.
        btVector3 yaw_part = up * w.dot(up);
        btVector3 tumble = w - yaw_part;
        w -= tumble * std::min(1.0f, 1.5f * dt);
        btVector3 axis = up.cross(btVector3(0, 1, 0));
        w += axis * (std::max(0.0f, tune.air_leveling) * 2.5f * dt);
        body->setAngularVelocity(w);
    } else if (grounded >= 3 && no_input && v.length() < kRestSpeed && w.length() < kRestSpeed) {
        // Standing still with no input: no creeping from rolling friction. The suspension
        // keeps the vertical motion (clearing it would drop the bus a little every step).
        body->setLinearVelocity(up * v.dot(up));
        body->setAngularVelocity(w - up * w.dot(up));
    }
}

void VehicleSim::after_step(PhysicsWorld& physics, float dt) {
    VehicleController& vc = owner_;
    RigidBody* rb = vc.object().get_component<RigidBody>();
    btRigidBody* body = rb ? physics.bullet_body(*rb) : nullptr;
    if (!body) return;
    vc.speed_kmh_ = rb->velocity().length() * 3.6f;
    const btTransform& com_pose = body->getWorldTransform();
    const btQuaternion rot = com_pose.getRotation();
    forward_speed_ = body->getLinearVelocity().dot(quatRotate(rot, btVector3(0, 0, 1)));
    Quat q{rot.w(), rot.x(), rot.y(), rot.z()};
    SceneObject& bus = vc.object();
    for (size_t i = 0; i < 4; ++i) {
        WheelState& w = wheels_[i];
        WheelCollider* wc = vc.wheels[i];
        if (!wc || !w.mounted) continue;
        float travel = vc.tuning.suspension_rest;
        float len =
            w.grounded ? std::clamp(w.hit_distance - w.start - wc->radius, 0.0f, travel) : travel;
        float r = std::max(wc->radius, 0.05f);
        float surface = forward_speed_;
        if (w.grounded) surface -= Vec3::dot(w.ground_velocity, q * Vec3::forward());
        w.spin = std::fmod(w.spin + surface / r * dt * kRadToDeg, 360.0f);
        w.rpm = surface / (2 * kPi * r) * 60.0f;
        float yaw = i < 2 ? steer_angle_ : 0.0f;
        Vec3 local = w.mount - Vec3{0, len, 0};
        Quat local_rot = Quat::angle_axis(yaw, Vec3::up()) *
                         Quat::angle_axis(w.spin, Vec3::right()) * w.base_rotation;
        // Drawing pose only: contact stays as the ray cast found it.
        Vec3 obj_pos = from_bt(com_pose.getOrigin()) - q * rb->center_of_mass;
        wc->set_pose(obj_pos + q * local, q * local_rot, w.rpm);
        if (w.direct_child) {
            Transform& t = wc->object().transform();
            t.set_local_position(local);
            t.set_local_rotation(local_rot);
        }
    }
    (void)bus;
}

}  // namespace engine
