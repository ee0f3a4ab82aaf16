/*
 * Turns scene objects and their data fields into working vehicle parts. The maker functions,
 * registered under class names, each add a component to an object and fill it from a FieldReader;
 * a number that is missing or rejected leaves the component's default in place. Wheels are matched
 * to children by name, and the controller itself repeats that lookup when it is created and when
 * it begins, so wheels may be added in between. setup_vehicle_for does the same wiring for a bus
 * that already has its controller, adding wheel colliders where needed.
 */
#include "engine/vehicle/VehicleSetup.h"

#include <cmath>

#include "platform/Assets.h"

namespace engine {

namespace {
// The order is the index into the controller's wheels. The simulation steers the first two, so the
// front pair must stay in front.
constexpr const char* kWheelNames[4] = {"FL", "FR", "RL", "RR"};

// Looks at direct children only and returns the first match.
SceneObject* child_named(SceneObject& o, const char* name) {
    for (SceneObject* c : o.children())
        if (c->name() == name) return c;
    return nullptr;
}
}  // namespace

// Wheels already set are kept, so repeated calls are harmless to a manual assignment. A destroyed
// wheel is dropped and looked up again, and a child without a WheelCollider leaves its slot null,
// which the simulation skips.
int fill_wheels_from_children(VehicleController& vc) {
    int n = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (!vc.wheels[i] || vc.wheels[i]->is_destroyed()) {
            vc.wheels[i] = nullptr;
            if (SceneObject* c = child_named(vc.object(), kWheelNames[i]))
                vc.wheels[i] = c->get_component<WheelCollider>();
        }
        n += vc.wheels[i] != nullptr;
    }
    return n;
}

VehicleController* setup_vehicle_for(SceneObject& bus) {
    auto* vc = bus.get_component<VehicleController>();
    if (!vc) return nullptr;
    // Colliders come first, because the fill below only finds existing ones and does not create
    // them.
    for (const char* name : kWheelNames)
        if (SceneObject* c = child_named(bus, name); c && !c->get_component<WheelCollider>())
            c->add_component<WheelCollider>();
    fill_wheels_from_children(*vc);
    if (auto* rb = bus.get_component<RigidBody>()) rb->mass = vc->tuning.mass;
    return vc;
}

namespace {

// Reads a float field; rejects values that are not finite or below `min` (or not above it when
// `strict`).
float read(const FieldReader& f, const std::string& name, float fallback, float min, bool strict) {
    if (!f.has(name)) return fallback;
    float v = f.get_float(name, fallback);
    // Tested before the range, since infinity would pass the minimum check.
    if (!std::isfinite(v)) {
        f.reject(name, "must be a finite number");
        return fallback;
    }
    // With a minimum of 0, a mass of 0 is rejected because `strict` is set, while a brake_force of
    // 0 is accepted.
    if (strict ? !(v > min) : !(v >= min)) {
        f.reject(name, strict ? "must be greater than " + std::to_string(min)
                              : "must not be below " + std::to_string(min));
        return fallback;
    }
    return v;
}

// The fallback for each field is the value the new component already holds, so VehicleTuning stays
// the one place for defaults.
Behaviour& make_controller(SceneObject& o, const FieldReader& f) {
    auto& vc = o.add_component<VehicleController>();
    VehicleTuning& t = vc.tuning;
    t.mass = read(f, "mass", t.mass, 0, true);
    t.engine_force = read(f, "engine_force", t.engine_force, 0, false);
    t.brake_force = read(f, "brake_force", t.brake_force, 0, false);
    t.max_speed_kmh = read(f, "max_speed_kmh", t.max_speed_kmh, 0, true);
    t.reverse_speed_kmh = read(f, "reverse_speed_kmh", t.reverse_speed_kmh, 0, true);
    t.max_steer_degrees = read(f, "max_steer_degrees", t.max_steer_degrees, 0, false);
    // read() checks only the lower bound. A value of 90 goes back to the default and is not cut to
    // 80.
    if (t.max_steer_degrees > 80) {
        f.reject("max_steer_degrees", "must be at most 80");
        t.max_steer_degrees = VehicleTuning{}.max_steer_degrees;
    }
    t.steer_speed = read(f, "steer_speed", t.steer_speed, 0, true);
    t.suspension_stiffness = read(f, "suspension_stiffness", t.suspension_stiffness, 0, true);
    t.suspension_damping = read(f, "suspension_damping", t.suspension_damping, 0, false);
    t.suspension_compression =
        read(f, "suspension_compression", t.suspension_compression, 0, false);
    t.suspension_rest = read(f, "suspension_rest", t.suspension_rest, 0, true);
    t.wheel_friction = read(f, "wheel_friction", t.wheel_friction, 0, false);
    t.roll_influence = read(f, "roll_influence", t.roll_influence, 0, false);
    t.downforce = read(f, "downforce", t.downforce, 0, false);
    t.air_leveling = read(f, "air_leveling", t.air_leveling, 0, false);
    if (f.has("gears")) {
        int g = f.get_int("gears", t.gears);
        // An out-of-range count is reported and the previous number of gears stays.
        if (g < 1 || g > 10)
            f.reject("gears", "must be 1 to 10");
        else
            t.gears = g;
    }
    vc.semi_automatic_gear = f.get_bool("semi_automatic_gear", vc.semi_automatic_gear);
    vc.automatic_gear = f.get_bool("automatic_gear", vc.automatic_gear);
    vc.can_control = f.get_bool("can_control", vc.can_control);
    return vc;
}

Behaviour& make_camera(SceneObject& o, const FieldReader& f) {
    auto& cam = o.add_component<VehicleCamera>();
    cam.distance = read(f, "distance", cam.distance, 0, true);
    // The low minimum allows negative heights, which put the camera below the target's origin.
    cam.height = read(f, "height", cam.height, -1000, false);
    // Zero is accepted and stops the camera from turning after its first placement, as the share
    // closed per frame becomes 1 - exp(0) = 0. The same holds for height_damping and the camera's
    // height.
    cam.rotation_damping = read(f, "rotation_damping", cam.rotation_damping, 0, false);
    cam.height_damping = read(f, "height_damping", cam.height_damping, 0, false);
    if (f.has("mode")) {
        std::string m = f.get_string("mode", "Chase");
        if (m == "Chase")
            cam.mode = VehicleCamera::Mode::Chase;
        else if (m == "ThirdPerson")
            cam.mode = VehicleCamera::Mode::ThirdPerson;
        else
            f.reject("mode", "must be \"Chase\" or \"ThirdPerson\"");
    }
    return cam;
}

Behaviour& make_controls(SceneObject& o, const FieldReader& f) {
    auto& dc = o.add_component<DrivingControls>();
    // Gives null when the field is absent or names no object; DrivingControls and the input code
    // check for that. A button component already on the object keeps its own kind, and `kind`
    // applies only to one added here.
    auto button = [&](const char* field, DrivingControlButton::Kind kind) -> DrivingControlButton* {
        if (!f.has(field)) return nullptr;
        SceneObject* b = f.get_object(field);
        if (!b) return nullptr;
        auto* btn = b->get_component<DrivingControlButton>();
        if (!btn) {
            btn = &b->add_component<DrivingControlButton>();
            btn->kind = kind;
        }
        return btn;
    };
    dc.gas = button("gas", DrivingControlButton::Kind::Gas);
    dc.brake = button("brake", DrivingControlButton::Kind::Brake);
    dc.left = button("left", DrivingControlButton::Kind::Left);
    dc.right = button("right", DrivingControlButton::Kind::Right);
    dc.wheel = button("wheel", DrivingControlButton::Kind::SteeringWheel);
    return dc;
}

}  // namespace

// The names are the keys by which scene data asks for these classes, so register them before
// building objects that use them.
void register_vehicle_behaviours() {
    BehaviourRegistry::add("VehicleController", make_controller);
    BehaviourRegistry::add("VehicleCamera", make_camera);
    BehaviourRegistry::add("DrivingControls", make_controls);
}

}  // namespace engine
