// What the physics step keeps between steps (a collider's rigid body, its shape and scale, the
// pose of colliders that stay put) follows every change made once the world has settled: a
// parent moved, re-parented, rescaled, deactivated and reactivated, a collider switched off or
// edited, a rigid body added or removed.
#include <gtest/gtest.h>

#include <functional>

#include "physics/PhysicsScene.h"

namespace {

// holder -> parent -> deck (a 4 x 1 x 4 box whose top is at y = 1.5), and empty roots to
// move things under: `shelf` at y = 5 and `lift` at y = 3.
struct Deck {
    PhysicsScene s;
    SceneObject *holder, *parent, *deck, *shelf, *lift;
    Collider* col;
    Deck() {
        engine::CreationBatch b;
        holder = SceneObject::create("Holder").get();
        parent = SceneObject::create("Parent", &holder->transform()).get();
        parent->transform().set_local_position({0, 1, 0});
        deck = SceneObject::create("Deck", &parent->transform()).get();
        col = &deck->add_component<Collider>();
        col->size = {4, 1, 4};
        shelf = SceneObject::create("Shelf").get();
        shelf->transform().set_position({0, 5, 0});
        lift = SceneObject::create("Lift").get();
        lift->transform().set_position({0, 3, 0});
    }
    void settle() { s.world.run_frames(10); }  // well past the steps that built everything
    bool probe(engine::RaycastHit& hit) const {
        return s.physics.raycast({1.5f, 20, 1.5f}, {0, -1, 0}, 40, hit);
    }
};

TEST(PhysicsCache, ChangesAfterTheFirstStepsReachTheStep) {
    struct Case {
        const char* name;
        std::function<void(Deck&)> change;
        bool hit;
        float top = 0;           // where the ray meets the deck
        bool in_a_body = false;  // the deck is part of a rigid body
    };
    const Case cases[] = {
        {"nothing changes", [](Deck&) {}, true, 1.5f},
        {"parent moved up",
         [](Deck& d) {
             d.parent->transform().set_local_position({0, 3, 0});
         },
         true, 3.5f},
        {"holder moved down",
         [](Deck& d) {
             d.holder->transform().set_position({0, -2, 0});
         },
         true, -0.5f},
        {"deck re-parented under the shelf, local pose kept",
         [](Deck& d) { d.deck->transform().set_parent(&d.shelf->transform(), false); }, true, 5.5f},
        {"deck re-parented under the shelf, world pose kept",
         [](Deck& d) { d.deck->transform().set_parent(&d.shelf->transform(), true); }, true, 1.5f},
        {"parent rescaled three times as high",
         [](Deck& d) {
             d.parent->transform().set_local_scale({1, 3, 1});
         },
         true, 2.5f},
        {"holder deactivated", [](Deck& d) { d.holder->set_active(false); }, false},
        {"holder deactivated for a frame",
         [](Deck& d) {
             d.holder->set_active(false);
             d.s.world.run_frames(2);
             d.holder->set_active(true);
         },
         true, 1.5f},
        {"collider switched off", [](Deck& d) { d.col->set_enabled(false); }, false},
        {"collider made three high",
         [](Deck& d) {
             d.col->size = {4, 3, 4};
         },
         true, 2.5f},
        {"collider centre raised",
         [](Deck& d) {
             d.col->center = {0, 1, 0};
         },
         true, 2.5f},
        {"collider made a trigger", [](Deck& d) { d.col->is_trigger = true; }, false},
        {"rigid body added to the parent",
         [](Deck& d) { d.parent->add_component<RigidBody>().use_gravity = false; }, true, 1.5f,
         true},
        {"rigid body added to the holder, then removed",
         [](Deck& d) {
             d.holder->add_component<RigidBody>().use_gravity = false;
             d.s.world.run_frames(3);
             SceneObject::destroy(d.holder->get_component<RigidBody>());
         },
         true, 1.5f},
        {"deck moved under a rigid body",
         [](Deck& d) {
             d.shelf->add_component<RigidBody>().use_gravity = false;
             d.s.world.run_frames(3);
             d.deck->transform().set_parent(&d.shelf->transform(), false);
         },
         true, 5.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deck d;
        d.settle();
        engine::RaycastHit hit;
        ASSERT_TRUE(d.probe(hit));
        EXPECT_NEAR(hit.point.y, 1.5f, 1e-4f);
        c.change(d);
        d.s.world.run_frames(3);
        ASSERT_EQ(d.probe(hit), c.hit);
        if (!c.hit) continue;
        EXPECT_NEAR(hit.point.y, c.top, 1e-4f);
        EXPECT_EQ(hit.collider, d.col);
        EXPECT_EQ(hit.body != nullptr, c.in_a_body);
        if (c.in_a_body) {
            EXPECT_EQ(hit.body, d.col->attached_body());
        }
    }
}

// A box resting on the deck feels the change in the next steps; a trigger put over a resting
// box by moving what holds it reports the entry.
TEST(PhysicsCache, ContactsFollowChangesToSettledColliders) {
    struct Case {
        const char* name;
        std::function<void(Deck&)> change;
        bool box_falls;
        bool gate_entered;
    };
    const Case cases[] = {
        {"nothing changes", [](Deck&) {}, false, false},
        {"holder deactivated", [](Deck& d) { d.holder->set_active(false); }, true, false},
        {"deck slid away",
         [](Deck& d) {
             d.parent->transform().set_local_position({30, 1, 0});
         },
         true, false},
        {"deck shrunk to a post",
         [](Deck& d) {
             d.col->size = {0.2f, 1, 0.2f};
         },
         true, false},
        {"gate's parent moved down onto the box",
         [](Deck& d) {
             d.shelf->transform().set_position({0, 3, 0});
         },
         false, true},
        {"gate's parent rescaled to reach the box",
         [](Deck& d) {
             d.shelf->transform().set_local_scale({1, 3, 1});
         },
         false, true},
        {"gate re-parented over the box",
         [](Deck& d) { d.shelf->transform().child(0)->set_parent(&d.lift->transform(), false); },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deck d;
        SceneObject* box;
        ContactLog* log;
        {
            engine::CreationBatch b;
            box = make_body("Box", {-1, 2.0f, 0}, {1, 1, 1});
            log = &box->add_component<ContactLog>();
            // A 2 x 1 x 2 gate hanging 1 below the shelf (y 3.5 to 4.5): clear of the box's top
            // at 2.5 until the shelf comes down or stretches, or the gate goes to the lift.
            SceneObject* gate = make_box("Gate", {0, 0, 0}, {2, 1, 2}, true, "Waypoint");
            gate->transform().set_parent(&d.shelf->transform(), false);
            gate->transform().set_local_position({-1, -1, 0});
        }
        d.s.world.run_seconds(1);  // the box rests on the deck
        const float rest = box->transform().position().y;
        ASSERT_NEAR(rest, 2.0f, 0.1f);
        ASSERT_TRUE(log->triggers.empty());
        c.change(d);
        d.s.world.run_seconds(1);
        EXPECT_EQ(box->transform().position().y < rest - 1, c.box_falls);
        EXPECT_EQ(log->triggers.size(), c.gate_entered ? 1u : 0u);
    }
}

}  // namespace
