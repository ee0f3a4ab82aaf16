/*
 * Runs small scenes through the physics simulation and checks what game code can observe: where
 * bodies end up, which contacts are reported to which side, and what a ray hits. A test builds its
 * own PhysicsScene, places boxes and bodies, advances the world by frames or seconds, then reads
 * transforms, velocities or the ContactLog behaviours it attached. Boxes are given by centre and
 * full size, so a ground 1 m thick centred at y = -0.5 has its top at y = 0. Objects without a
 * RigidBody act as fixed scenery until game code moves them.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "physics/PhysicsScene.h"
#include "platform/Time.h"

namespace {

// Turns its object about the vertical axis every frame (a rotating track prop).
class Spin : public Behaviour {
  public:
    float degrees_per_second = 45;
    // Scaling by the frame's delta time makes the turn depend on elapsed game time and not on the
    // number of frames: 30 degrees a second gives 90 degrees in 3 s.
    void on_update() override {
        transform().rotate(Vec3::up(), degrees_per_second * Time::delta_time());
    }
};

TEST(PhysicsWorld, BodyFallsOntoGroundAndRestsThere) {
    PhysicsScene s;
    SceneObject* box;
    {
        engine::CreationBatch b;
        make_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
        box = make_body("Box", {0, 3, 0}, {1, 1, 1});
    }
    s.world.run_seconds(3);
    // The ground's top is at 0 and the box is 1 m tall, so its centre rests at 0.5. The velocity
    // check rules out a box that is merely passing that height.
    EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(box->get_component<RigidBody>()->velocity().length(), 0.0f, 0.05f);
}

TEST(PhysicsWorld, FreezeHoldsBodyInTheAirAndReleaseDropsIt) {
    PhysicsScene s;
    SceneObject* box;
    {
        engine::CreationBatch b;
        make_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
        box = make_body("Box", {0, 5, 0}, {1, 1, 1});
    }
    s.world.run_seconds(0.3f);
    auto* rb = box->get_component<RigidBody>();
    rb->freeze_all();
    // The reference pose is read one frame after the freeze, so any last change in that frame is
    // not mistaken for drift. From there on the pose is compared without a tolerance.
    s.world.run_frames(1);
    Vec3 held = box->transform().position();
    s.world.run_seconds(1);
    EXPECT_EQ(box->transform().position(), held);
    EXPECT_EQ(rb->velocity(), Vec3{});
    rb->release_all();
    s.world.run_seconds(0.5f);
    // At about 9.8 m/s² a body falls some 1.2 m from rest in half a second, so a drop of 0.5 m
    // leaves ample margin.
    EXPECT_LT(box->transform().position().y, held.y - 0.5f);
}

TEST(PhysicsWorld, TeleportAndVelocityWrittenByGameCodeApply) {
    PhysicsScene s;
    SceneObject* box;
    {
        engine::CreationBatch b;
        box = make_body("Box", {0, 0, 0}, {1, 1, 1});
        box->get_component<RigidBody>()->use_gravity = false;
    }
    // The body has already been simulated for a few frames when its pose and velocity are written,
    // so the test covers changing a running body and not just its starting values.
    s.world.run_frames(3);
    box->transform().set_position({5, 0, 0});
    box->get_component<RigidBody>()->set_velocity({0, 0, 2});
    s.world.run_seconds(1);
    Vec3 p = box->transform().position();
    EXPECT_NEAR(p.x, 5, 1e-4);
    // One second at 2 m/s gives z = 2. The tolerance of 0.1 m equals 0.05 s of travel, while x
    // must stay at the teleported 5 almost exactly.
    EXPECT_NEAR(p.z, 2, 0.1);
}

TEST(PhysicsWorld, TriggerReportsOncePerEntryAndNotWhileSwitchedOff) {
    PhysicsScene s;
    SceneObject *gate, *box;
    ContactLog *gate_log, *box_log;
    {
        engine::CreationBatch b;
        make_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
        // The gate spans y 0 to 2 and the box y 0 to 1, so they overlap from the start. Starting
        // inside must count as an entry too.
        gate = make_box("Gate", {0, 1, 0}, {4, 2, 4}, true, "Waypoint");
        gate_log = &gate->add_component<ContactLog>();
        box = make_body("Box", {0, 0.5f, 0}, {1, 1, 1});
        box->set_tag("Player");
        box_log = &box->add_component<ContactLog>();
    }
    s.world.run_seconds(2);  // resting inside the trigger the whole time
    ASSERT_EQ(gate_log->triggers.size(), 1u);
    ASSERT_EQ(box_log->triggers.size(), 1u);
    EXPECT_EQ(box_log->triggers[0].other_tag, "Waypoint");
    EXPECT_EQ(box_log->triggers[0].other_object, gate);
    // The gate has no rigid body, so the box is told of none, whereas the gate is told of the
    // box's body below.
    EXPECT_EQ(box_log->triggers[0].other_body, nullptr);
    EXPECT_EQ(gate_log->triggers[0].other_object, box);
    EXPECT_EQ(gate_log->triggers[0].other_body, box->get_component<RigidBody>());
    EXPECT_EQ(gate_log->triggers[0].other_tag, "Player");
    for (auto& c : box_log->collisions) EXPECT_NE(c.other_object, gate);  // never a collision

    auto* gc = gate->get_component<Collider>();
    gc->set_enabled(false);
    s.world.run_seconds(1);
    EXPECT_EQ(box_log->triggers.size(), 1u);
    gc->set_enabled(true);  // the body is still inside: a new entry
    s.world.run_seconds(1);
    EXPECT_EQ(box_log->triggers.size(), 2u);
    EXPECT_EQ(gate_log->triggers.size(), 2u);

    // Leaving and coming back reports again; deactivating the gate behaves like switching off.
    box->transform().set_position({8, 0.5f, 0});
    // At x = 8 the box is outside the gate, which ends at x = 2, but still above the ground, which
    // ends at x = 10.
    s.world.run_seconds(0.5f);
    box->transform().set_position({0, 0.5f, 0});
    s.world.run_seconds(0.5f);
    // The three entries are the initial overlap, the collider being switched back on, and this
    // return.
    EXPECT_EQ(box_log->triggers.size(), 3u);
    gate->set_active(false);
    s.world.run_seconds(0.5f);
    gate->set_active(true);
    s.world.run_seconds(0.5f);
    EXPECT_EQ(box_log->triggers.size(), 4u);
    // Only enabled behaviours hear about it.
    box_log->set_enabled(false);
    gc->set_enabled(false);
    s.world.run_seconds(0.2f);
    gc->set_enabled(true);
    s.world.run_seconds(0.2f);
    EXPECT_EQ(box_log->triggers.size(), 4u);
    // The gate's log stayed enabled, so it counts this fifth entry, while the box's disabled log
    // stays at four.
    EXPECT_EQ(gate_log->triggers.size(), 5u);
}

TEST(PhysicsWorld, CollisionEnterReportedOnceToBothSidesWhileResting) {
    PhysicsScene s;
    SceneObject *wall, *box;
    ContactLog *wall_log, *box_log;
    {
        engine::CreationBatch b;
        make_box("Ground", {0, -0.5f, 0}, {40, 1, 40});
        wall = make_box("Wall", {0, 1, 3}, {6, 2, 1}, false, "Obstacle");
        wall_log = &wall->add_component<ContactLog>();
        box = make_body("Box", {0, 0.5f, 0}, {1, 1, 1});
        box_log = &box->add_component<ContactLog>();
    }
    // Lets the box settle on the ground before the pushing starts.
    s.world.run_seconds(0.5f);
    auto* rb = box->get_component<RigidBody>();
    for (int i = 0; i < 150; ++i) {  // push into the wall for 2.5 s
        // The force is added again before every frame to keep the box pressed against the wall.
        // Contact that merely lasts must not produce further reports.
        rb->add_force({0, 0, 60});
        s.world.run_frames(1);
    }
    // The ground touch is one collision, the wall another.
    int wall_hits = 0;
    for (auto& c : box_log->collisions) wall_hits += c.other_object == wall;
    EXPECT_EQ(wall_hits, 1);
    // The wall also touches the ground's top at y = 0, but two fixed colliders report nothing to
    // each other, so the box is the only entry.
    ASSERT_EQ(wall_log->collisions.size(), 1u);
    EXPECT_EQ(wall_log->collisions[0].other_object, box);
    for (auto& c : box_log->collisions)
        if (c.other_object == wall) {
            EXPECT_EQ(c.other_tag, "Obstacle");
        }
    // The wall's near face is at z = 2.5, so the box's centre can get to about 2.0. Passing 1.4
    // shows that it really travelled there, with room for a small rebound.
    EXPECT_GT(box->transform().position().z, 1.4f);
}

TEST(PhysicsWorld, ChildColliderBelongsToTheParentBody) {
    PhysicsScene s;
    SceneObject *body, *bumper, *wall;
    ContactLog *body_log, *bumper_log, *wall_log;
    {
        engine::CreationBatch b;
        body = make_body("Car", {0, 5, 0}, {1, 1, 1});
        body->get_component<RigidBody>()->use_gravity = false;
        body->get_component<RigidBody>()->set_velocity({0, 0, 3});
        bumper = make_box("Bumper", {0, 0, 0}, {1, 1, 0.5f});
        bumper->transform().set_parent(&body->transform(), false);
        // Sets the offset explicitly after parenting, so it does not depend on what the parenting
        // did to the bumper's pose. The bumper gets no rigid body of its own, which is why its
        // contacts count for the car.
        bumper->transform().set_local_position({0, 0, 1});
        bumper_log = &bumper->add_component<ContactLog>();
        body_log = &body->add_component<ContactLog>();
        wall = make_box("Wall", {0, 5, 4}, {4, 4, 1});
        wall_log = &wall->add_component<ContactLog>();
    }
    s.world.run_seconds(2);
    ASSERT_EQ(wall_log->collisions.size(), 1u);
    EXPECT_EQ(wall_log->collisions[0].other, bumper->get_component<Collider>());
    EXPECT_EQ(wall_log->collisions[0].other_object, bumper);
    EXPECT_EQ(wall_log->collisions[0].other_body, body->get_component<RigidBody>());
    EXPECT_EQ(bumper_log->collisions.size(), 1u);
    EXPECT_EQ(body_log->collisions.size(), 1u);  // the rigid body's object hears it too
    // The bumper stopped the car short of the wall (face at 3.5 = car z + 1 + 0.25).
    EXPECT_LT(body->transform().position().z, 2.3f);
    // The bumper's front is 1.25 m ahead of the car's centre, so contact comes at z = 3.5 - 1.25 =
    // 2.25. The car's own box alone would have let it reach 3.0. The lower bound allows for some
    // rebound.
    EXPECT_GT(body->transform().position().z, 1.5f);
    EXPECT_EQ(bumper->transform().local_position(), (Vec3{0, 0, 1}));
}

TEST(PhysicsWorld, KinematicRotatingPlatformCarriesWhatRestsOnIt) {
    PhysicsScene s;
    SceneObject *platform, *box;
    {
        engine::CreationBatch b;
        platform = make_box("Platform", {0, -0.5f, 0}, {20, 1, 20});
        platform->add_component<Spin>().degrees_per_second = 30;
        box = make_body("Box", {6, 0.5f, 0}, {1, 1, 1});
        // Staying on a 6 m circle at 30 degrees a second takes about 1.6 m/s² of inward
        // acceleration, which only friction can supply here.
        box->get_component<Collider>()->friction = 1.0f;
    }
    s.world.run_seconds(3);  // 90 degrees of platform turn
    Vec3 p = box->transform().position();
    // With x as the first argument the angle is measured from +Z toward +X, the same sense as
    // positive yaw.
    float angle = std::atan2(p.x, p.z) * kRadToDeg;  // started at +90 (on +x)
    float radius = std::sqrt(p.x * p.x + p.z * p.z);
    EXPECT_NEAR(radius, 6, 0.5f);
    // Positive yaw turns +Z toward +X, so +X turns toward -Z: the angle grows past 90.
    EXPECT_NEAR(angle, 90 + 90, 12);
}

TEST(PhysicsWorld, RaycastSkipsTriggersAndTheIgnoredBody) {
    PhysicsScene s;
    SceneObject *ground, *body;
    {
        engine::CreationBatch b;
        ground = make_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
        make_box("Trigger", {0, 3, 0}, {4, 1, 4}, true);
        body = make_body("Body", {0, 6, 0}, {1, 1, 1});
        // Frozen so that it does not fall during the two frames before the rays are cast. Its top
        // stays at y = 6.5, which is 3.5 m below the ray's start.
        body->get_component<RigidBody>()->freeze_all();
    }
    s.world.run_frames(2);
    engine::RaycastHit hit;
    ASSERT_TRUE(s.physics.raycast({0, 10, 0}, {0, -1, 0}, 20, hit));
    EXPECT_EQ(hit.collider, body->get_component<Collider>());
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3);
    // With the body ignored, the ray must also pass the trigger at y 2.5 to 3.5 before it reaches
    // the ground at 0.
    ASSERT_TRUE(
        s.physics.raycast({0, 10, 0}, {0, -1, 0}, 20, hit, body->get_component<RigidBody>()));
    EXPECT_EQ(hit.collider, ground->get_component<Collider>());
    EXPECT_NEAR(hit.point.y, 0, 1e-3);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4);
    EXPECT_FALSE(s.physics.raycast({0, 10, 0}, {0, 1, 0}, 20, hit));
}

TEST(PhysicsWorld, AShortRayFarFromTheOriginHitsNothingAndDividesByNothing) {
    // At y = 1e9 a float steps by 64 m: a wheel's 0.8 m ray has no length left.
    PhysicsScene s;
    make_box("FarGround", {0, 1e9f - 1000, 0}, {2000, 1000, 2000});
    s.world.run_frames(1);
    engine::RaycastHit hit;
    // Floating-point exception flags stay set until cleared, so they are cleared right before the
    // cast to leave only what it raises itself. Dividing a nonzero value by zero sets
    // FE_DIVBYZERO, and 0/0 sets FE_INVALID.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_FALSE(s.physics.raycast({0, 1e9f, 0}, {0, -1, 0}, 0.8f, hit));
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID));
}

TEST(PhysicsWorld, DestroyedAndInactiveObjectsLeaveTheSimulation) {
    PhysicsScene s;
    SceneObject *ground, *box;
    {
        engine::CreationBatch b;
        ground = make_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
        box = make_body("Box", {0, 0.5f, 0}, {1, 1, 1});
    }
    s.world.run_seconds(0.5f);
    ground->set_active(false);
    s.world.run_seconds(0.5f);
    // From 0.5 the centre must drop more than 1 m, which half a second of free fall just covers.
    EXPECT_LT(box->transform().position().y, -0.5f);  // fell through where the ground was
    ground->set_active(true);
    SceneObject::destroy(box);
    s.world.run_seconds(0.5f);  // the body is gone; stepping goes on
    EXPECT_EQ(s.world.find("Box"), nullptr);
}

TEST(PhysicsWorld, SameInputsGiveBitIdenticalPoses) {
    // Builds a new scene on each call and flattens the final poses into seven floats per box, 42
    // in all.
    auto run = [] {
        PhysicsScene s;
        std::vector<SceneObject*> boxes;
        {
            engine::CreationBatch b;
            make_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
            for (int i = 0; i < 6; ++i) {
                // The sideways offsets and growing tilts make the pile collide unevenly, so a
                // difference in contact order or rounding has a chance to show up in the poses.
                boxes.push_back(make_body("Box", {0.3f * i, 1.0f + 1.1f * i, 0.1f * i}, {1, 1, 1}));
                boxes.back()->transform().set_euler_angles({10.0f * i, 20, 5});
            }
        }
        s.world.run_seconds(3);
        std::vector<float> out;
        for (auto* b : boxes) {
            Vec3 p = b->transform().position();
            Quat q = b->transform().rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
        return out;
    };
    // The vectors are compared element by element with ==, so there is no tolerance, and a NaN in
    // any pose fails the test.
    EXPECT_EQ(run(), run());
}

}  // namespace
