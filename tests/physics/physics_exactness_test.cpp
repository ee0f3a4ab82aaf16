// Physics as the game's countdowns and triggers rely on it (issue 7, points 5 and 6): a frame's
// game time is stepped in full, and triggers meet dynamic, kinematic and static colliders; the
// round pieces of the sample levels stop at their static markers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/assets/AssetLoader.h"
#include "physics/PhysicsScene.h"
#include "platform/Time.h"
#include "play/TrackProps.h"

namespace {

// ------------------------------------------------------------------ point 5

class StepCounter : public Behaviour {
  public:
    int steps = 0;
    void on_physics_step() override { ++steps; }
};

TEST(PhysicsTime, SlowFramesStepTheirGameTimeInFull) {
    struct Case {
        const char* name;
        float frame_seconds;  // real time of each frame (capped at 1/3 s)
        int frames;
        float time_scale;
        int steps;  // of 0.02 s: the frames' game time in full
    };
    const Case cases[] = {
        {"60 frames a second", 1.0f / 60, 60, 1, 50},
        {"frames of 0.2 s", 0.2f, 5, 1, 50},
        {"frames of 1/3 s", 1.0f / 3, 3, 1, 50},
        {"frames of 0.5 s, capped at 1/3 s", 0.5f, 3, 1, 50},
        {"frames of 0.25 s at half speed", 0.25f, 4, 0.5f, 25},
        {"frames of 0.2 s at double speed", 0.2f, 5, 2, 100},
        {"frames of 1/3 s at three times speed", 1.0f / 3, 3, 3, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        s.physics.set_render_interpolation(false);  // read the pose of the last step
        SceneObject* bus;
        StepCounter* counter;
        {
            engine::CreationBatch b;
            bus = make_body("Bus", {0, 0, 0}, {2, 2, 4});
            bus->get_component<RigidBody>()->use_gravity = false;
            bus->get_component<RigidBody>()->set_velocity({0, 0, 10});
            counter = &bus->add_component<StepCounter>();
        }
        s.world.set_time_scale(c.time_scale);
        const uint64_t steps_before = s.physics.steps_done();
        for (int i = 0; i < c.frames; ++i) s.world.frame(c.frame_seconds);
        EXPECT_EQ(static_cast<int>(s.physics.steps_done() - steps_before), c.steps);
        EXPECT_EQ(counter->steps, c.steps);
        // The bus covers the distance of the game time that passed, as a countdown measures it.
        const double game_time = s.world.time();
        EXPECT_NEAR(bus->transform().position().z, 10 * game_time, 10 * Time::kPhysicsStep);
        EXPECT_NEAR(bus->transform().position().z, 10 * c.steps * Time::kPhysicsStep, 1e-3);
    }
}

// ------------------------------------------------------------------ point 6

// Moves its object in a straight line at `speed` to `to` (game code moving a prop), then holds.
class MoveTo : public Behaviour {
  public:
    Vec3 to{};
    float speed = 4;
    void on_update() override {
        Vec3 p = transform().position();
        Vec3 d = to - p;
        float step = speed * Time::delta_time();
        transform().set_position(d.length() <= step ? to : p + d.normalized() * step);
    }
};

enum class TriggerKind {
    Still,   // a trigger that never moves
    OnBody,  // a trigger of a kinematic body moved by game code
    Moved,   // a trigger without a body, moved by game code
};
enum class OtherKind {
    Dynamic,     // a dynamic body resting inside (no gravity)
    Kinematic,   // a kinematic body (moved in by game code when the trigger stands still)
    Static,      // a collider without a body that never moves
    MovedFixed,  // a collider without a body moved in by game code (kinematic from then on)
};

TEST(TriggerContacts, ATriggerReportsEnterOnceToBothSidesWhateverTheOtherCollider) {
    struct Case {
        const char* name;
        TriggerKind trigger;
        OtherKind other;
    };
    const Case cases[] = {
        {"still trigger, dynamic body", TriggerKind::Still, OtherKind::Dynamic},
        {"still trigger, kinematic body moving in", TriggerKind::Still, OtherKind::Kinematic},
        {"still trigger, collider moved in by code", TriggerKind::Still, OtherKind::MovedFixed},
        {"trigger of a kinematic body, dynamic body", TriggerKind::OnBody, OtherKind::Dynamic},
        {"trigger of a kinematic body, kinematic body", TriggerKind::OnBody, OtherKind::Kinematic},
        {"trigger of a kinematic body, static collider", TriggerKind::OnBody, OtherKind::Static},
        {"moved trigger, static collider", TriggerKind::Moved, OtherKind::Static},
        {"moved trigger, kinematic body", TriggerKind::Moved, OtherKind::Kinematic},
    };
    auto check = [](const Case& c) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        const bool trigger_moves = c.trigger != TriggerKind::Still;
        const Vec3 meeting{0, 5, 0};  // where the two end up, in the air
        const Vec3 away{10, 5, 0};    // where the moving one starts
        SceneObject *trig, *other;
        ContactLog *trig_log, *other_log;
        {
            engine::CreationBatch b;
            trig = make_box("Trigger", trigger_moves ? away : meeting, {3, 3, 3}, true, "Zone");
            if (c.trigger == TriggerKind::OnBody)
                trig->add_component<RigidBody>().set_kinematic(true);
            if (trigger_moves) trig->add_component<MoveTo>().to = meeting;
            trig_log = &trig->add_component<ContactLog>();

            const bool other_moves = !trigger_moves && c.other != OtherKind::Dynamic;
            other = make_box("Other", other_moves ? away : meeting, {1, 1, 1}, false, "Thing");
            if (c.other == OtherKind::Dynamic) {
                auto& rb = other->add_component<RigidBody>();
                rb.use_gravity = false;
            } else if (c.other == OtherKind::Kinematic) {
                other->add_component<RigidBody>().set_kinematic(true);
            }
            if (other_moves) other->add_component<MoveTo>().to = meeting;
            other_log = &other->add_component<ContactLog>();
        }
        s.world.run_seconds(5);  // meet after 2.5 s, then stay together
        ASSERT_EQ(trig_log->triggers.size(), 1u);
        ASSERT_EQ(other_log->triggers.size(), 1u);
        EXPECT_EQ(trig_log->triggers[0].other, other->get_component<Collider>());
        EXPECT_EQ(trig_log->triggers[0].other_object, other);
        EXPECT_EQ(trig_log->triggers[0].other_tag, "Thing");
        EXPECT_EQ(other_log->triggers[0].other, trig->get_component<Collider>());
        EXPECT_EQ(other_log->triggers[0].other_object, trig);
        EXPECT_EQ(other_log->triggers[0].other_tag, "Zone");
        EXPECT_TRUE(trig_log->collisions.empty());
        EXPECT_TRUE(other_log->collisions.empty());
        // Where they are is where they were moved: the trigger pushed nothing.
        EXPECT_NEAR(Vec3::distance(other->transform().position(), meeting), 0, 1e-3);

        // Switched off and on while they overlap: one new entry.
        auto* tc = trig->get_component<Collider>();
        tc->set_enabled(false);
        s.world.run_seconds(0.2f);
        tc->set_enabled(true);
        s.world.run_seconds(0.2f);
        EXPECT_EQ(trig_log->triggers.size(), 2u);
        EXPECT_EQ(other_log->triggers.size(), 2u);
    };
    for (const Case& c : cases) check(c);
}

// A sensor on a moving piece (a trigger collider of its rigid body, overlapping the body's own
// deck) reports what it passes, never its own piece.
TEST(TriggerContacts, ATriggerNeverEntersTheBodyItBelongsTo) {
    auto check = [](bool kinematic) {
        SCOPED_TRACE(kinematic ? "kinematic piece" : "dynamic piece");
        PhysicsScene s;
        SceneObject *piece, *marker;
        ContactLog* log;
        {
            engine::CreationBatch b;
            piece = SceneObject::create("Piece").get();
            piece->transform().set_position({10, 5, 0});
            auto& rb = piece->add_component<RigidBody>();
            rb.use_gravity = false;
            rb.set_kinematic(kinematic);
            if (kinematic)
                piece->add_component<MoveTo>().to = {0, 5, 0};
            else
                rb.set_velocity({-4, 0, 0});
            auto& sensor = piece->add_component<Collider>();
            sensor.is_trigger = true;
            sensor.size = {3, 3, 3};
            SceneObject* deck = make_box("Deck", {10, 3.8f, 0}, {3, 0.6f, 3});
            deck->transform().set_parent(&piece->transform());
            log = &piece->add_component<ContactLog>();
            marker = make_box("Marker", {0, 5, 0}, {1, 1, 1}, false, "Round");
        }
        s.world.run_seconds(3.5f);
        ASSERT_EQ(log->triggers.size(), 1u);
        EXPECT_EQ(log->triggers[0].other_object, marker);
        EXPECT_EQ(log->triggers[0].other_tag, "Round");
    };
    check(true);
    check(false);
}

// A trigger over static ground does not report the ground: neither can enter the other.
TEST(TriggerContacts, AStillTriggerAndAStaticColliderNeedNotMeet) {
    PhysicsScene s;
    ContactLog* log;
    {
        engine::CreationBatch b;
        make_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
        log = &make_box("Checkpoint", {0, 0, 0}, {4, 4, 4}, true)->add_component<ContactLog>();
    }
    s.world.run_seconds(1);
    EXPECT_TRUE(log->triggers.empty());
}

// The round pieces of the sample levels stop when their corner sensor (a trigger of their
// kinematic body) turns past their static stop marker tagged "Round".
TEST(TriggerContacts, SampleRoundPiecesStopAtTheirStaticMarkers) {
    PhysicsScene s;
    engine::AssetLoader loader;
    loader.install();
    register_track_props();
    Rotate_Round::ResetShared();
    SceneObject* level = loader.instantiate("Maps/Level_39");
    ASSERT_NE(level, nullptr);
    std::vector<SceneObject*> markers;
    for (SceneObject* c : level->children())
        if (c->tag() == "Round") {
            markers.push_back(c);
            EXPECT_EQ(c->get_component<RigidBody>(), nullptr) << c->name() << " is static";
        }
    ASSERT_EQ(markers.size(), 4u);
    std::vector<Vec3> marker_places;
    for (SceneObject* m : markers) marker_places.push_back(m->transform().position());

    // Which piece is expected next, each time a stop begins.
    std::vector<int> stops;
    bool was_turning = Rotate_Round::Rotate;
    const int expected_first = Rotate_Round::colliderName;
    for (int f = 0; f < 60 * 40; ++f) {
        s.world.frame(1.0f / 60);
        if (was_turning && !Rotate_Round::Rotate) stops.push_back(Rotate_Round::colliderName);
        was_turning = Rotate_Round::Rotate;
    }
    ASSERT_GE(stops.size(), 4u);  // every piece in turn
    for (size_t i = 0; i < stops.size(); ++i)
        EXPECT_EQ(stops[i], (expected_first + static_cast<int>(i)) % 4 + 1) << "stop " << i;
    for (size_t i = 0; i < markers.size(); ++i)
        EXPECT_EQ(markers[i]->transform().position(), marker_places[i]) << markers[i]->name();
}

}  // namespace
