// Every sample level can be driven from the spawn point to its finish trigger: a simple pilot
// follows the road's centre line, steers round the obstacles and keeps jump speed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime/World.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "scenes/DriveSandbox.h"

namespace {

// Drives a vehicle along sample levels and fails if it misses the finish or drops below the road.
// The track's road pieces are turned into a polyline, two points per piece in child order. In each
// frame, along() finds a target ahead of the bus on that line, obstacles shift it sideways, and
// the result becomes steering and gas before the world advances.
std::vector<Vec3> road_centre_line(SceneObject& track) {
    std::vector<Vec3> pts;
    for (SceneObject* c : track.children()) {
        if (c->name().rfind("Road_", 0) != 0) continue;
        auto* col = c->get_component<Collider>();
        if (!col) continue;
        Transform& t = c->transform();
        float half = col->size.z / 2;
        pts.push_back(t.transform_point({0, col->size.y / 2, -half}));
        pts.push_back(t.transform_point({0, col->size.y / 2, half}));
    }
    return pts;
}

// The point `ahead` metres along the line from the point of it nearest to `p`.
Vec3 along(const std::vector<Vec3>& line, Vec3 p, float ahead) {
    // The line needs at least two points, since line[best + 1] is read below; the test asserts
    // more than four.
    size_t best = 0;
    float best_d = 1e30f, best_t = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        Vec3 a = line[i], ab = line[i + 1] - a;
        float l2 = Vec3::dot(ab, ab);
        // Pieces that meet exactly give a segment of zero length, so the division is skipped
        // there.
        float t = l2 > 0 ? std::clamp(Vec3::dot(p - a, ab) / l2, 0.0f, 1.0f) : 0;
        float d = Vec3::distance(a + ab * t, p);
        if (d < best_d) best_d = d, best = i, best_t = t;
    }
    Vec3 cur = Vec3::lerp(line[best], line[best + 1], best_t);
    for (size_t i = best; i + 1 < line.size(); ++i) {
        float seg = Vec3::distance(cur, line[i + 1]);
        // With 16 to go and 6 left in this segment, the point lies 10 into the next one. An ahead
        // of 0 gives the nearest point itself.
        if (seg >= ahead) return cur + (line[i + 1] - cur).normalized() * ahead;
        ahead -= seg;
        cur = line[i + 1];
    }
    return line.back();
}

class LevelDrive : public ::testing::TestWithParam<int> {};

TEST_P(LevelDrive, ReachesTheFinishOnTheRoad) {
    engine::World world;
    DriveOptions o;
    o.track = "Maps/Level_" + std::to_string(GetParam());
    o.scripted = true;
    std::string error;
    ASSERT_TRUE(load_drive_sandbox(world, o, error)) << error;
    auto* vc = find_object_of_type<VehicleController>();
    ASSERT_NE(vc, nullptr);
    SceneObject* track = nullptr;
    for (SceneObject* r : world.roots())
        if (r->name().rfind("Level_", 0) == 0) track = r;
    ASSERT_NE(track, nullptr);
    auto line = road_centre_line(*track);
    ASSERT_GT(line.size(), 4u);
    std::vector<Transform*> obstacles;
    Vec3 finish{};
    bool have_finish = false;
    std::vector<Collider*> cols;
    track->get_components_in_children<Collider>(cols, true);
    for (Collider* c : cols) {
        if (c->object().tag() == "Obstacle") obstacles.push_back(&c->transform());
        if (c->object().tag() == "FinishPoint") finish = c->transform().position(), have_finish = true;
    }
    ASSERT_TRUE(have_finish);

    Transform& bus = vc->transform();
    float lowest = 1e9f;
    bool reached = false;
    // Allows 9000 frames, which is 150 s of game time.
    for (int f = 0; f < 60 * 150 && !reached; ++f) {
        Vec3 p = bus.position();
        Vec3 target = along(line, p, 16);
        // Pass an obstacle near the line on its far side.
        for (Transform* ob : obstacles) {
            Vec3 rel = bus.inverse_transform_point(ob->position());
            // In the bus's own frame, z is the distance ahead and x the offset to the right, so
            // obstacles behind or well to the side are ignored.
            if (rel.z > 0 && rel.z < 30 && std::fabs(rel.x) < 3.5f) {
                // An obstacle on the right moves the target 3 to the left, and the other way
                // round. Shifts from several obstacles add up.
                Vec3 side = bus.right() * (rel.x > 0 ? -3.0f : 3.0f);
                target = target + side;
            }
        }
        Vec3 local = bus.inverse_transform_point(target);
        // The angle to the target is scaled so that 10 degrees gives half lock and 20 or more
        // gives full lock.
        vc->steer_input = std::clamp(std::atan2(local.x, local.z) * kRadToDeg / 20.0f, -1.0f, 1.0f);
        vc->gas_input = vc->speed_kmh() < 80 ? 1.0f : 0.0f;
        vc->brake_input = 0;
        world.frame(1.0f / 60);
        // Keeps the worst height relative to the nearest road point, so a fall counts even if the
        // bus later reaches the finish.
        lowest = std::min(lowest, bus.position().y - along(line, bus.position(), 0).y);
        reached = Vec3::distance(bus.position(), finish) < 8;
    }
    EXPECT_TRUE(reached) << "stopped at " << bus.position().x << "," << bus.position().y << ","
                         << bus.position().z << "; finish at " << finish.x << "," << finish.z;
    EXPECT_GT(lowest, -3.0f) << "fell below the road";
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, LevelDrive, ::testing::Values(1, 2, 3));

}  // namespace
