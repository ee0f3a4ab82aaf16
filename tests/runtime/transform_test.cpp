// Transform math, Euler degrees, re-parenting and weak handles.
#include <gtest/gtest.h>

#include "engine/runtime/World.h"

namespace {

// Checks rotation conventions, world and local poses through parents, lookup by name, path and
// type, and handles that outlive their objects. The helper compares vectors component by component
// within a tolerance, which Euler comparisons widen because they are in degrees and pass through a
// quaternion.
void expect_near(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Angles come back in the range from 0 up to 360, so -90 returns as 270 and 400 as 40. The x
// values stay away from 90, where y and z can no longer be told apart.
TEST(EulerDegrees, RoundTripAndConventions) {
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{0, 90, 0}, {0, 90, 0}},     {{30, 0, 0}, {30, 0, 0}},   {{0, 0, 45}, {0, 0, 45}},
        {{10, 20, 30}, {10, 20, 30}}, {{0, -90, 0}, {0, 270, 0}}, {{-30, 0, 0}, {330, 0, 0}},
        {{0, 400, 0}, {0, 40, 0}},
    };
    for (auto& c : cases) {
        // A failure inside expect_near would otherwise not tell which case it came from.
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        expect_near(Quat::euler(c.in).euler_angles(), c.out, 1e-3f);
    }
    // Positive yaw turns forward (+z) toward +x; z is applied before x before y.
    expect_near(Quat::euler(0, 90, 0) * Vec3::forward(), {1, 0, 0});
    // Positive pitch turns forward downwards.
    expect_near(Quat::euler(90, 0, 0) * Vec3::forward(), {0, -1, 0});
    // The rightmost factor acts first. Right goes to up by z, to forward by x and back to right by
    // y; the reverse order would end at left.
    Quat zxy = Quat::euler(0, 90, 0) * Quat::euler(90, 0, 0) * Quat::euler(0, 0, 90);
    expect_near(Quat::euler(90, 90, 90) * Vec3::right(), zxy * Vec3::right());
}

TEST(TransformMath, WorldPoseThroughParents) {
    engine::World w;
    auto* parent = SceneObject::create("p").get();
    auto* child = SceneObject::create("c", &parent->transform()).get();
    parent->transform().set_position({10, 0, 0});
    parent->transform().set_euler_angles({0, 90, 0});
    parent->transform().set_local_scale({2, 2, 2});
    child->transform().set_local_position({0, 0, 1});
    // Scale, then rotation, then translation: (0,0,1) doubles to (0,0,2), yaw turns it to (2,0,0),
    // and the parent's position makes it (12,0,0).
    expect_near(child->transform().position(), {12, 0, 0});
    expect_near(child->transform().forward(), {1, 0, 0});
    child->transform().set_position({10, 4, 0});
    // The way back: the offset (0,4,0) is unchanged by undoing the yaw and is halved by the
    // parent's scale.
    expect_near(child->transform().local_position(), {0, 2, 0});
    expect_near(parent->transform().inverse_transform_point({12, 0, 0}), {0, 0, 1});
    // Rotating about the local axis of a turned object.
    parent->transform().rotate({0, 0, 90});
    expect_near(parent->transform().euler_angles(), {0, 90, 90}, 1e-3f);
}

// With true, the local pose is recomputed so the world pose stays put. With false, the local
// numbers stay and the object moves in the world.
TEST(TransformMath, ReparentingKeepsOrResetsWorldPose) {
    engine::World w;
    auto* anchor = SceneObject::create("anchor").get();
    anchor->transform().set_position({5, 1, 100});
    anchor->transform().set_euler_angles({0, 30, 0});
    auto* obj = SceneObject::create("obj").get();
    obj->transform().set_position({1, 2, 3});
    obj->transform().set_euler_angles({0, 10, 0});

    obj->transform().set_parent(&anchor->transform(), true);
    expect_near(obj->transform().position(), {1, 2, 3});
    expect_near(obj->transform().euler_angles(), {0, 10, 0}, 1e-3f);

    // Snap onto the anchor, then detach keeping the pose it now has.
    obj->transform().set_local_position({});
    obj->transform().set_local_rotation(Quat::identity());
    obj->transform().set_parent(nullptr, true);
    // With a zero local pose the object sat exactly on the anchor, so detaching leaves it with the
    // anchor's pose.
    expect_near(obj->transform().position(), {5, 1, 100});
    expect_near(obj->transform().euler_angles(), {0, 30, 0}, 1e-3f);

    obj->transform().set_parent(&anchor->transform(), false);  // local pose kept as is
    expect_near(obj->transform().local_position(), {5, 1, 100});
}

// A bare name matches at any depth, while a path must begin at a root, with or without a leading
// slash. Transform::find starts from its own children instead.
TEST(SceneFind, ByNamePathAndType) {
    engine::World w;
    auto* canvas = SceneObject::create("Canvas").get();
    auto* hud = SceneObject::create("HUD", &canvas->transform()).get();
    auto* timer = SceneObject::create("Timer", &hud->transform()).get();
    timer->add_component<Behaviour>();
    EXPECT_EQ(SceneObject::find("Canvas/HUD/Timer"), timer);
    EXPECT_EQ(SceneObject::find("/Canvas/HUD/Timer"), timer);
    EXPECT_EQ(SceneObject::find("Timer"), timer);
    EXPECT_EQ(SceneObject::find("HUD/Timer"), nullptr);  // paths start at a root
    EXPECT_EQ(canvas->transform().find("HUD/Timer"), &timer->transform());
    EXPECT_EQ(find_objects_of_type<Behaviour>().size(), 1u);
    // Timer itself is untouched; an inactive ancestor is enough to hide it from the lookups.
    hud->set_active(false);
    EXPECT_EQ(SceneObject::find("Canvas/HUD/Timer"), nullptr);  // only active objects
    EXPECT_TRUE(find_objects_of_type<Behaviour>().empty());
    EXPECT_EQ(find_objects_of_type<Behaviour>(true).size(), 1u);
}

// Only the parent is destroyed, yet handles to the child and to its component both turn absent.
TEST(WeakHandles, ReadAbsentAfterDestructionWithTheParent) {
    engine::World w;
    auto* parent = SceneObject::create("p").get();
    auto* child = SceneObject::create("c", &parent->transform()).get();
    Handle<SceneObject> hc = child->handle();
    Handle<Behaviour> hb = child->add_component<Behaviour>().handle<Behaviour>();
    SceneObject::destroy(parent);
    w.frame(1.0f / 60);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hb);
    EXPECT_TRUE(w.roots().empty());
}

}  // namespace
