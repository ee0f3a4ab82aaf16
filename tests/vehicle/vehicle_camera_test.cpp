/*
 * Checks how a chase camera follows its target, and how a vehicle controller built from field data
 * treats good and bad numbers. The camera test steps a world by hand, turns the target and reads
 * the angle between camera and target after the frames. It steers the look-back decision through a
 * run state it installs in the vehicle package and takes out at the end. The setup test looks up a
 * registered factory by name, hands it a map-backed field reader holding one value, and compares
 * what was rejected with the tuning that came out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/vehicle/VehicleSetup.h"
#include "platform/Assets.h"
#include "platform/Render.h"
#include "vehicle/BusScene.h"

namespace {

// Yaw (degrees) of the camera around its target, 0 = straight behind a target facing +Z.
float orbit_yaw(const VehicleCamera& cam, const SceneObject& target) {
    // Points from camera to target, so a camera at -Z gives atan2(0, +) = 0 and one at -X gives
    // 90. Height drops out, and the result wraps at 180.
    Vec3 d = target.transform().position() - cam.transform().position();
    return std::atan2(d.x, d.z) * kRadToDeg;
}

TEST(VehicleCamera, FollowsTheTargetsYawSmoothlyAndLooksBack) {
    auto rs = std::make_shared<FakeRunState>();
    VehiclePackage::set_run_state(rs);
    engine::World w;
    SceneObject* target;
    VehicleCamera* cam;
    {
        engine::CreationBatch b;
        target = SceneObject::create("Bus").get();
        SceneObject* c = SceneObject::create("Chase").get();
        c->add_component<Camera>();
        cam = &c->add_component<VehicleCamera>();
    }
    EXPECT_EQ(VehicleCamera::instance(), cam);
    cam->SetTarget(target);
    // One frame has to put the camera fully in place: the checks below allow an error of 0.001, so
    // easing in from the creation pose would fail.
    w.run_frames(1);
    EXPECT_NEAR(orbit_yaw(*cam, *target), 0, 1e-3);
    Vec3 to_target = target->transform().position() - cam->transform().position();
    // The tuned distance is the horizontal one; the camera's height is not part of it.
    EXPECT_NEAR(std::sqrt(to_target.x * to_target.x + to_target.z * to_target.z), cam->distance,
                1e-3);

    // The target turns 90 degrees at once: the camera swings round over several frames.
    target->transform().set_euler_angles({0, 90, 0});
    float last = orbit_yaw(*cam, *target);
    for (int i = 0; i < 180; ++i) {
        w.run_frames(1);
        float now = orbit_yaw(*cam, *target);
        // The yaw may only grow, with a little slack for rounding, and by less than 10 degrees a
        // frame, so getting within 1 degree of 90 takes at least nine frames.
        ASSERT_GE(now, last - 1e-3f);
        ASSERT_LT(now - last, 10);  // no jumps
        last = now;
    }
    EXPECT_NEAR(last, 90, 1);

    // Look-back: the key in any mode; a stopped run only in third-person mode.
    rs->over = true;
    // The run is over, but the camera is still in its starting mode, where that alone does not
    // turn it round.
    EXPECT_FALSE(cam->looking_back());
    cam->ChangeCamera(VehicleCamera::Mode::ThirdPerson);
    EXPECT_TRUE(cam->looking_back());
    w.run_seconds(4);
    // atan2 reports 270 as -90.
    EXPECT_NEAR(orbit_yaw(*cam, *target), -90, 1);  // 90 + 180, the view from the front
    Vec3 cam_pos = cam->transform().position();
    EXPECT_GT(cam_pos.x, target->transform().position().x + cam->distance * 0.95f);  // in front
    rs->present = false;  // without a manager only the key decides
    EXPECT_FALSE(cam->looking_back());
    cam->look_back_key = true;
    EXPECT_TRUE(cam->looking_back());
    VehiclePackage::clear_run_state();
}

// Holds numbers only: a name missing from the map yields the caller's fallback, so fields a case
// does not set keep their defaults.
class Fields : public FieldReader {
  public:
    std::map<std::string, float> floats;
    // Mutable because the reader interface makes reject() const, yet the test needs the names
    // afterwards.
    mutable std::vector<std::string> rejected;
    bool has(const std::string& n) const override { return floats.count(n) != 0; }
    float get_float(const std::string& n, float f) const override {
        auto it = floats.find(n);
        return it == floats.end() ? f : it->second;
    }
    int get_int(const std::string& n, int f) const override {
        return has(n) ? static_cast<int>(floats.at(n)) : f;
    }
    bool get_bool(const std::string&, bool f) const override { return f; }
    std::string get_string(const std::string&, const std::string& f) const override { return f; }
    Vec3 get_vec3(const std::string&, Vec3 f) const override { return f; }
    Color get_color(const std::string&, Color f) const override { return f; }
    std::vector<Vec3> get_vec3_list(const std::string&) const override { return {}; }
    SceneObject* get_object(const std::string&) const override { return nullptr; }
    std::shared_ptr<Material> get_material(const std::string&) const override { return nullptr; }
    void reject(const std::string& n, const std::string&) const override { rejected.push_back(n); }
};

TEST(VehicleSetup, RegisteredControllerTakesTuningAndRejectsNonsense) {
    engine::register_vehicle_behaviours();
    for (const char* name : {"VehicleController", "VehicleCamera", "DrivingControls"})
        EXPECT_NE(BehaviourRegistry::find(name), nullptr) << name;
    struct Case {
        const char* field;
        float value;
        bool ok;
    };
    // NaN and infinity need their own cases: NaN compares false with everything, so a plain "value
    // <= 0" check lets it through, and infinity passes as positive.
    const Case cases[] = {{"mass", 3000, true},
                          {"mass", 0, false},
                          {"mass", -5, false},
                          {"mass", NAN, false},
                          {"engine_force", 12000, true},
                          {"engine_force", -1, false},
                          {"suspension_rest", -0.2f, false},
                          {"max_speed_kmh", INFINITY, false},
                          {"wheel_friction", 1.5f, true},
                          {"gears", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + std::to_string(c.value));
        engine::World w;
        Fields f;
        f.floats[c.field] = c.value;
        SceneObject* o = SceneObject::create("Bus").get();
        auto& vc = static_cast<VehicleController&>(
            BehaviourRegistry::find("VehicleController")->factory(*o, f));
        // Only one field is present per case, so an empty list means that very value was accepted.
        EXPECT_EQ(f.rejected.empty(), c.ok);
        VehicleTuning defaults;
        if (std::string(c.field) == "mass") {
            EXPECT_EQ(vc.tuning.mass, c.ok ? c.value : defaults.mass);
        }
        if (std::string(c.field) == "engine_force") {
            EXPECT_EQ(vc.tuning.engine_force, c.ok ? c.value : defaults.engine_force);
        }
    }
}

}  // namespace
