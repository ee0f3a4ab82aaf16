// Every bus driven or steered into a road rail, at speeds up to its top speed and at angles up to
// 45°, stays on the road: the rail turns it back and never lifts or tips it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/assets/AssetLoader.h"
#include "engine/vehicle/VehicleSetup.h"
#include "play/PlayClasses.h"
#include "vehicle/BusScene.h"

namespace {

// A straight road along +z as the tracks build one: 12 m wide, 1.5 m thick, top at y = 0, with
// rails 0.5 m wide and 1.6 m high on the rail layer along both edges.
constexpr float kWidth = 12, kThick = 1.5f, kRailW = 0.5f, kRailH = 1.6f;

void make_railed_road() {
    make_box("Road", {0, -kThick / 2, 200}, {kWidth, kThick, 500});
    for (float side : {-1.0f, 1.0f}) {
        SceneObject* rail =
            make_box(side < 0 ? "RailL" : "RailR",
                     {side * (kWidth / 2 - kRailW / 2), kRailH / 2, 200}, {kRailW, kRailH, 500});
        rail->set_layer(engine::kRailLayer);
    }
}

struct RailCase {
    float speed_share;  // of the bus's top speed
    float angle;        // degrees off the road's direction, toward the right rail
    bool steered;       // full right lock held; otherwise the wheels stay straight
};

std::string describe(int bus, const RailCase& c) {
    std::ostringstream s;
    s << "Bus_" << bus << " at " << c.speed_share * 100 << "% of top speed, " << c.angle << "°, "
      << (c.steered ? "steered" : "pushed") << " into the rail";
    return s.str();
}

TEST(Rails, EveryBusIsTurnedBackOntoTheRoadNeverLiftedOrTipped) {
    engine::register_vehicle_behaviours();
    register_play_classes();  // buses carry the play scene's CarDrive
    engine::AssetLoader loader;
    const RailCase cases[] = {
        {0.2f, 10, false}, {0.2f, 45, true}, {0.5f, 20, false}, {0.5f, 30, true},  {0.8f, 10, true},
        {0.8f, 45, false}, {1.0f, 5, false}, {1.0f, 15, true},  {1.0f, 30, false}, {1.0f, 45, true},
    };
    int buses = 0;
    for (int b = 0; loader.exists("Bus/Bus_" + std::to_string(b)); ++b, ++buses) {
        for (const RailCase& c : cases) {
            PhysicsScene scene;
            make_railed_road();
            std::string error;
            SceneObject* bus = loader.instantiate("Bus/Bus_" + std::to_string(b), error);
            ASSERT_NE(bus, nullptr) << error;
            bus->transform().set_position({0, 1.6f, 0});
            bus->transform().set_euler_angles({0, c.angle, 0});
            auto* vc = bus->get_component<VehicleController>();
            auto* rb = bus->get_component<RigidBody>();
            ASSERT_TRUE(vc && rb);
            scene.world.run_seconds(0.5f);  // settle on the wheels
            const float top = vc->tuning.max_speed_kmh / 3.6f;
            rb->set_velocity(bus->transform().forward() * (top * c.speed_share));
            vc->external_input = true;
            vc->gas_input = 1;
            vc->steer_input = c.steered ? 1.0f : 0.0f;
            float worst_tilt = 0, highest = -1e9f, widest = 0;
            for (int f = 0; f < 60 * 4; ++f) {
                scene.world.frame(1.0f / 60);
                Vec3 p = bus->transform().position();
                worst_tilt = std::max(
                    worst_tilt,
                    std::acos(std::clamp(bus->transform().up().y, -1.0f, 1.0f)) * kRadToDeg);
                highest = std::max(highest, p.y);
                widest = std::max(widest, std::fabs(p.x));
            }
            const std::string what = describe(b, c);
            EXPECT_LT(worst_tilt, 30) << what;
            EXPECT_LT(highest, 2.6f) << what << ": lifted";
            EXPECT_LT(widest, kWidth / 2 - kRailW) << what << ": beyond the rail";
            // Let go: it comes to rest on all four wheels on the road.
            vc->gas_input = 0;
            vc->steer_input = 0;
            vc->brake_input = 1;
            scene.world.run_seconds(2);
            EXPECT_EQ(vc->grounded_wheels(), 4) << what;
            EXPECT_GT(bus->transform().position().y, 0.5f) << what;
        }
    }
    EXPECT_GE(buses, 5);
}

// A bus lying on its side or roof has no wheel on the ground, so the play scene's rule for
// time without ground contact can take over; it never reads as grounded.
TEST(Rails, ABusOnItsSideOrRoofHasNoWheelOnTheGround) {
    engine::register_vehicle_behaviours();
    register_play_classes();  // buses carry the play scene's CarDrive
    engine::AssetLoader loader;
    for (float roll : {90.0f, -90.0f, 180.0f}) {
        PhysicsScene scene;
        make_railed_road();
        std::string error;
        SceneObject* bus = loader.instantiate("Bus/Bus_0", error);
        ASSERT_NE(bus, nullptr) << error;
        bus->transform().set_position({0, 2.5f, 20});
        bus->transform().set_euler_angles({0, 0, roll});
        auto* vc = bus->get_component<VehicleController>();
        vc->external_input = true;
        vc->gas_input = 1;
        int grounded_frames = 0;
        for (int f = 0; f < 60 * 3; ++f) {
            scene.world.frame(1.0f / 60);
            if (f > 60) grounded_frames += vc->grounded_wheels() > 0;
        }
        EXPECT_EQ(grounded_frames, 0) << "rolled " << roll << "°";
        EXPECT_LT(bus->transform().up().y, 0.5f) << "rolled " << roll << "°: it stays down";
    }
}

}  // namespace
