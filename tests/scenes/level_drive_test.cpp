// Every sample level can be driven from the spawn point to its finish trigger: a simple pilot
// follows the road's centre line, steers round the obstacles and keeps jump speed.
#include <gtest/gtest.h>

#include <cmath>

#include "RoadLine.h"
#include "engine/runtime/World.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "progress/ProgressKeys.h"
#include "scenes/DriveSandbox.h"

namespace {

// Drives levels with a steering rule worked out in the test instead of the sandbox's autopilot.
// The test parameter is the level number; load_drive_sandbox builds the world, and the bus, track,
// centre line, obstacles and finish are then looked up in it. Each frame sets the inputs, steps
// the world and measures, until the bus is within 8 of the finish or 150 simulated seconds have
// passed.
class LevelDrive : public ::testing::TestWithParam<int> {};

TEST_P(LevelDrive, ReachesTheFinishOnTheRoad) {
    engine::World world;
    DriveOptions o;
    o.track = ProgressKeys::LevelTrackPath(GetParam());
    o.scripted = true;
    std::string error;
    ASSERT_TRUE(load_drive_sandbox(world, o, error)) << error;
    auto* vc = find_object_of_type<VehicleController>();
    ASSERT_NE(vc, nullptr);
    SceneObject* track = nullptr;
    for (SceneObject* r : world.roots())
        if (r->name().rfind("Level_", 0) == 0) track = r;
    ASSERT_NE(track, nullptr);
    auto line = road::road_centre_line(*track);
    ASSERT_GT(line.size(), 4u);
    std::vector<Transform*> obstacles;
    Vec3 finish{};
    bool have_finish = false;
    std::vector<Collider*> cols;
    track->get_components_in_children<Collider>(cols, true);
    for (Collider* c : cols) {
        // Keeps the transform, not the position, so the loop below steers round the place where an
        // obstacle is in that frame.
        if (c->object().tag() == "Obstacle") obstacles.push_back(&c->transform());
        if (c->object().tag() == "FinishPoint")
            finish = c->transform().position(), have_finish = true;
    }
    ASSERT_TRUE(have_finish);

    Transform& bus = vc->transform();
    float lowest = 1e9f;
    bool reached = false;
    for (int f = 0; f < 60 * 150 && !reached; ++f) {
        Vec3 p = bus.position();
        Vec3 target = road::along(line, p, 16);
        // Pass an obstacle near the line on its far side.
        for (Transform* ob : obstacles) {
            Vec3 rel = bus.inverse_transform_point(ob->position());
            if (rel.z > 0 && rel.z < 30 && std::fabs(rel.x) < 3.5f) {
                // An obstacle at rel.x = 1, to the right, shifts the target 3 to the left; one
                // exactly ahead shifts it to the right. Shifts from several obstacles in range add
                // up.
                Vec3 side = bus.right() * (rel.x > 0 ? -3.0f : 3.0f);
                target = target + side;
            }
        }
        Vec3 local = bus.inverse_transform_point(target);
        vc->steer_input = std::clamp(std::atan2(local.x, local.z) * kRadToDeg / 20.0f, -1.0f, 1.0f);
        vc->gas_input = vc->speed_kmh() < 80 ? 1.0f : 0.0f;
        vc->brake_input = 0;
        world.frame(1.0f / 60);
        // Measured after the step, so the last frame counts too.
        lowest = std::min(lowest, bus.position().y - road::along(line, bus.position(), 0).y);
        reached = Vec3::distance(bus.position(), finish) < 8;
    }
    EXPECT_TRUE(reached) << "stopped at " << bus.position().x << "," << bus.position().y << ","
                         << bus.position().z << "; finish at " << finish.x << "," << finish.z;
    EXPECT_GT(lowest, -3.0f) << "fell below the road";
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, LevelDrive, ::testing::Values(1, 2, 3));

}  // namespace
