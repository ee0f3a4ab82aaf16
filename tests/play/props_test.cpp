// The track props: rotators, the fan, the round pieces, the helicopter, the particle hazard,
// the pulsing colour, the anchor snap and the finish-gate marker.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime/World.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "play/TrackProps.h"

namespace {

// The angle between two rotations is twice the arc cosine of their quaternion dot product. q and
// -q are the same rotation, hence fabs; without it such a pair would read as 360 degrees apart.
// Rounding can lift the dot product of equal rotations just above 1, where acos gives NaN, hence
// min. Example: a dot product of 0.9659 gives acos 15 degrees, so the result is 30.
float quat_angle(Quat a, Quat b) {  // degrees between two rotations
    float d = std::min(1.0f, std::fabs(Quat::dot(a.normalized(), b.normalized())));
    return 2 * std::acos(d) * kRadToDeg;
}

struct Props : ::testing::Test {
    engine::World world;
    // Rotate and colliderName are static in Rotate_Round and outlive a test's world, so each test
    // has to start by resetting them.
    void SetUp() override { Rotate_Round::ResetShared(); }
    // The provider is static as well, and the gate test stores a lambda in it that holds a raw
    // object pointer. It is cleared here, while the fixture's world still exists, so no later test
    // can call it.
    void TearDown() override { FinishGatePosition::finish_gate_provider = nullptr; }
};

TEST_F(Props, RotateTurnsAboutLocalAxesInGameTime) {
    SceneObject* o = SceneObject::create("spin").get();
    const Quat start = Quat::euler(30, 0, 20);  // tilted, so local y is not world y
    o->transform().set_local_rotation(start);
    auto& r = o->add_component<Rotate>();
    r.Y = 90;
    world.run_frames(60);  // 1 s
    // Multiplying the turn on the right applies it about the object's own axes. With the tilted
    // start, a turn about world y would end in a different rotation and miss the tolerance.
    EXPECT_LT(quat_angle(o->transform().local_rotation(), start * Quat::angle_axis(90, Vec3::up())),
              0.05f);

    Quat before = o->transform().local_rotation();
    world.set_time_scale(0);
    world.run_frames(120);
    // Compared exactly, not within a tolerance: at time scale 0 even a tiny turn per frame would
    // be wrong.
    EXPECT_EQ(o->transform().local_rotation(), before);
}

TEST_F(Props, FanTurns25DegreesPerSecondAboutLocalZ) {
    SceneObject* o = SceneObject::create("fan").get();
    const Quat start = Quat::euler(0, 45, 0);
    o->transform().set_local_rotation(start);
    o->add_component<Rotate_Fan>();
    // 120 frames are 2 s, and 2 s at 25 degrees per second give the 50 degrees expected below.
    world.run_frames(120);
    EXPECT_LT(
        quat_angle(o->transform().local_rotation(), start * Quat::angle_axis(50, Vec3::forward())),
        0.05f);
}

// Records the times at which the hazard's collider changes state.
std::vector<double> collider_switches(engine::World& world, Collider& c, float seconds) {
    std::vector<double> out;
    // The state on entry is the baseline, so a collider that is already on does not count as a
    // switch.
    bool last = c.enabled();
    // Rounded, not truncated: the float product can land just under a whole number. 9.9333 s is
    // 596 frames, and truncation could make it 595.
    int frames = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) {
        world.frame(1.0f / 60);
        if (c.enabled() != last) {
            last = c.enabled();
            out.push_back(Time::time());
        }
    }
    return out;
}

// Builds a hazard with two colliders and hands back the second through col. That one starts
// disabled, so finding it enabled later shows that the component did it.
SceneObject* make_hazard(Collider*& col) {
    SceneObject* o = SceneObject::create("Hazard").get();
    o->set_tag("Particle");
    o->add_component<Collider>().shape = ColliderShape::Box;  // not the one switched
    col = &o->add_component<Collider>();
    col->shape = ColliderShape::Capsule;
    col->is_trigger = true;
    col->set_enabled(false);
    o->add_component<Particle>();
    return o;
}

TEST_F(Props, ParticleHazardIsOn1_2SecondsOutOf5) {
    Collider* col = nullptr;
    SceneObject* o = make_hazard(col);
    world.frame(1.0f / 60);  // scene begin switches it on
    EXPECT_TRUE(col->enabled());
    // The box collider, added first and so at index 0, must stay on throughout.
    EXPECT_TRUE(o->get_components<Collider>()[0]->enabled());
    // With the frame already run this covers 597 frames, or 9.95 s. It stops just short of the
    // switch due at 10 s, which would otherwise add a fourth entry.
    std::vector<double> sw = collider_switches(world, *col, 10 - 1.0f / 60 - 0.05f);
    // Off at 1.2 s, on again when the 5 s cycle restarts, off again at 5 + 1.2 s. The tolerance
    // below is one and a half frames.
    std::vector<double> expected{1.2, 5.0, 6.2};
    ASSERT_EQ(sw.size(), expected.size());
    for (size_t i = 0; i < sw.size(); ++i) EXPECT_NEAR(sw[i], expected[i], 1.5 / 60) << i;
}

TEST_F(Props, ParticleHazardIsNotRestartedAfterReactivation) {
    Collider* col = nullptr;
    SceneObject* o = make_hazard(col);
    world.run_frames(30);  // 0.5 s: on
    ASSERT_TRUE(col->enabled());
    o->set_active(false);
    world.run_frames(30);
    o->set_active(true);
    // Left alone, the hazard would have switched off at 1.2 s. Ten seconds span two whole cycles,
    // so a cycle that had resumed or restarted would show up here.
    EXPECT_TRUE(collider_switches(world, *col, 10).empty());
    EXPECT_TRUE(col->enabled());  // keeps the state it had
}

struct RoundSet {
    std::vector<SceneObject*> pieces;
    explicit RoundSet() {
        engine::CreationBatch batch;
        for (int k = 1; k <= 4; ++k) {
            SceneObject* o = SceneObject::create(std::to_string(k)).get();
            o->add_component<Rotate_Round>();
            pieces.push_back(o);
        }
    }
    // k is the piece's number, 1 to 4, which is also its object's name; it sits in slot k - 1. The
    // index is not checked.
    Rotate_Round& piece(int k) { return *pieces[k - 1]->get_component<Rotate_Round>(); }
};

Contact round_marker(const char* tag = "Round") {
    Contact c;
    c.other_tag = tag;
    return c;
}

TEST_F(Props, RoundPiecesStopFor3SecondsOfGameTime) {
    RoundSet set;
    world.run_frames(2);
    // Piece 2 is the first one expected after a reset; a marker on another piece would be ignored.
    set.piece(2).on_trigger_enter(round_marker());
    EXPECT_FALSE(Rotate_Round::Rotate);
    // Taken from piece 1, although piece 2 was hit, to show that the stop holds the whole set.
    Quat held = set.pieces[0]->transform().local_rotation();

    world.run_frames(60);  // 1 s
    world.set_time_scale(0);
    // 600 frames would be 10 s at normal speed, far beyond the stop, so a timer running on real
    // time would be caught here.
    world.run_frames(600);  // a pause lets no time pass
    EXPECT_FALSE(Rotate_Round::Rotate);
    world.set_time_scale(1);
    world.run_frames(118);  // 2.97 s in all
    EXPECT_FALSE(Rotate_Round::Rotate);
    EXPECT_EQ(set.pieces[0]->transform().local_rotation(), held);  // all stand still
    // 60 + 118 + 3 = 181 unpaused frames, or 3.017 s, just past the end of the stop.
    world.run_frames(3);
    EXPECT_TRUE(Rotate_Round::Rotate);
    world.run_frames(60);
    // The pieces turn 30 degrees per second, half a degree a frame. The 1 degree tolerance leaves
    // room for the frame or two that may have turned before this last second began.
    EXPECT_NEAR(quat_angle(set.pieces[0]->transform().local_rotation(), held), 30, 1.0);
}

TEST_F(Props, RoundPiecesExpectTheNumbers2_3_4_1_2) {
    RoundSet set;
    world.run_frames(1);
    // The number wraps from 4 back to 1; the fifth entry shows that the round carries on after the
    // wrap.
    const int expected[] = {2, 3, 4, 1, 2};
    for (int k : expected) {
        // Also checks the previous pass: its accepted hit must have moved the number on by one.
        ASSERT_EQ(Rotate_Round::colliderName, k);
        // Neither another piece, nor the expected piece meeting anything but a marker, counts.
        set.piece(k % 4 + 1).on_trigger_enter(round_marker());
        set.piece(k).on_trigger_enter(round_marker("Untagged"));
        EXPECT_EQ(Rotate_Round::colliderName, k);
        EXPECT_TRUE(Rotate_Round::Rotate);

        // The expected piece meeting a marker is the one case that counts: it stops the set and
        // moves the expected number on.
        set.piece(k).on_trigger_enter(round_marker());
        EXPECT_FALSE(Rotate_Round::Rotate);
        // Slightly longer than the 3 s stop, so the next number starts with the pieces turning.
        world.run_seconds(3.05f);
        EXPECT_TRUE(Rotate_Round::Rotate);
    }
}

TEST_F(Props, RoundPiecesStartAfreshInANewScene) {
    // A scene left during a stop takes its pending StartRound with it.
    world.register_scene("Track", [] { RoundSet set; });
    // The local RoundSet ends with the scene's builder, but it holds plain pointers, so the
    // objects stay in the scene and are looked up by type or name below.
    world.load_now("Track");
    world.run_frames(1);
    // Index 1 is meant to be piece 2; the check that the number has become 3 confirms that the hit
    // was accepted.
    find_objects_of_type<Rotate_Round>()[1]->on_trigger_enter(round_marker());
    ASSERT_FALSE(Rotate_Round::Rotate);
    ASSERT_EQ(Rotate_Round::colliderName, 3);
    // Half a second into the stop, so about 2.5 s are still pending when the scene is loaded
    // again.
    world.run_frames(30);
    world.load_now("Track");
    // The test does not call ResetShared itself here; loading the scene has to restore both shared
    // values.
    EXPECT_TRUE(Rotate_Round::Rotate);
    EXPECT_EQ(Rotate_Round::colliderName, 2);
    SceneObject* p = SceneObject::find("1");
    ASSERT_NE(p, nullptr);
    Quat start = p->transform().local_rotation();
    world.run_frames(60);
    EXPECT_NEAR(quat_angle(p->transform().local_rotation(), start), 30, 1.0);
}

TEST_F(Props, WaypointMoverMovesLoopsAndPauses) {
    SceneObject* o = SceneObject::create("m").get();
    auto& m = o->add_component<WaypointMover>();
    m.waypoints = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    m.speed = 10;
    world.run_frames(30);  // begins at the first waypoint, then half way to the second
    // 0.5 s at 10 m/s is 5 m. The tolerance is a little more than one frame's step of 0.17 m.
    EXPECT_NEAR(o->transform().position().x, 5, 0.2);
    EXPECT_EQ(m.current_waypoint(), 0);
    world.run_frames(30);
    EXPECT_EQ(m.current_waypoint(), 1);  // the index names the waypoint reached
    m.pause(1);
    world.run_frames(60);
    EXPECT_NEAR(o->transform().position().z, 0, 0.01);
    // The 10 m leg takes 60 frames; the extra one absorbs rounding at the end of the pause.
    world.run_frames(61);
    EXPECT_EQ(m.current_waypoint(), 2);
    world.run_frames(90);  // back to the first waypoint (14.1 m): the path loops
    EXPECT_EQ(m.current_waypoint(), 0);
    m.set_current_waypoint(7);  // brought back into the path
    // 7 wraps round the three waypoints to 7 mod 3 = 1; clamping to the last index would give 2.
    EXPECT_EQ(m.current_waypoint(), 1);
}

TEST_F(Props, HelicopterHovers5SecondsAtTwoPointsOncePerPass) {
    SceneObject* o = SceneObject::create("Helicopter").get();
    std::vector<Vec3> path;
    for (int i = 0; i < 8; ++i) path.push_back({10.0f * i, 20, 0});
    {
        engine::CreationBatch batch;
        auto& m = o->add_component<WaypointMover>();
        m.waypoints = path;
        m.speed = 20;
        o->add_component<Helicopter>();
    }
    // Find the stretches of at least 1 s in which the helicopter stands still.
    struct Hold {
        double start, length;
        Vec3 where;
    };
    std::vector<Hold> holds;
    Vec3 last = o->transform().position();
    // -1 means that no still stretch is open; game time is not negative, so it cannot be mistaken
    // for a start time.
    double still_since = -1;
    for (int f = 0; f < 60 * 40; ++f) {
        world.frame(1.0f / 60);
        Vec3 p = o->transform().position();
        // In flight the helicopter covers about 0.33 m a frame, far above this threshold.
        bool still = Vec3::distance(p, last) < 1e-4f;
        if (still && still_since < 0) still_since = Time::time();
        if (!still && still_since >= 0) {
            double len = Time::time() - still_since;
            // A stretch is stored when movement resumes, so one still open when the loop ends is
            // left out. last still holds the hover position here.
            if (len > 1) holds.push_back({still_since, len, last});
            still_since = -1;
        }
        last = p;
    }
    // One pass: 7 segments of 10 m out, 70 m back at 20 m/s, two 5 s holds (~17 s a lap).
    ASSERT_GE(holds.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(holds[i].length, 5, 0.05) << i;
        // It hovers where it reached waypoint 3, then where it reached waypoint 5.
        Vec3 at = path[i % 2 == 0 ? 3 : 5];
        EXPECT_LT(Vec3::distance(holds[i].where, at), 0.4f) << i;
    }
    // The starts should lie about one 17 s lap apart; a second hold within the same pass would
    // come much sooner.
    EXPECT_GT(holds[2].start - holds[0].start, 10);  // the second pair is the next pass
}

TEST_F(Props, ColorPointsPingPongsTheSharedGreen) {
    auto mat = std::make_shared<Material>("Glow", Color{0.3f, 0.9f, 0.6f, 0.8f});
    SceneObject* a = SceneObject::create("a").get();
    SceneObject* b = SceneObject::create("b").get();
    a->add_component<MeshRenderer>().material = mat;
    b->add_component<MeshRenderer>().material = mat;
    a->add_component<Color_Points>().mat = mat;
    struct Sample {
        int frames;  // total frames run, 1/60 s each
        float green;
    };
    // Green runs 0 to 1 in the first second and back to 0 in the next. The material's own 0.9
    // plays no part: after 30 frames the value is 0.5.
    const Sample samples[] = {{30, 0.5f}, {60, 1.0f}, {90, 0.5f}, {120, 0.0f}, {150, 0.5f}};
    int run = 0;
    for (const Sample& s : samples) {
        world.run_frames(s.frames - run);
        run = s.frames;
        EXPECT_NEAR(mat->color().g, s.green, 0.025f) << s.frames;
        EXPECT_FLOAT_EQ(mat->color().r, 0.3f);
        EXPECT_FLOAT_EQ(mat->color().b, 0.6f);
        EXPECT_FLOAT_EQ(mat->color().a, 0.8f);
        // b has no Color_Points; it changes because both renderers share one material.
        EXPECT_EQ(b->get_component<MeshRenderer>()->material->color(), mat->color());
    }
}

// An anchor deep in a rotated, moved hierarchy; the section has a child that must follow.
struct SnapScene {
    // Members are initialised in the order declared, so each parent must stay above the child that
    // is created from its transform.
    SceneObject* prev = SceneObject::create("5").get();
    SceneObject* end = SceneObject::create("End", &prev->transform()).get();
    SceneObject* section = SceneObject::create("6").get();
    SceneObject* road = SceneObject::create("Road", &section->transform()).get();
    SnapScene() {
        prev->transform().set_position({40, 2, 100});
        prev->transform().set_euler_angles({0, 30, 0});
        end->transform().set_local_position({5, 0, 120});
        end->transform().set_local_euler_angles({0, 15, 0});
        section->transform().set_position({-3, 7, 9});
        section->transform().set_euler_angles({0, 200, 0});
        road->transform().set_local_position({0, -0.75f, 20});
    }
};

TEST_F(Props, MapPoolSnapsTheSectionOntoItsAnchor) {
    SnapScene s;
    auto& mp = s.section->add_component<MapPooling>();
    mp.path = "5/End";
    mp.FindFinishPoint();
    ASSERT_EQ(mp.finishPoint, &s.end->transform());
    mp.MapPool();
    EXPECT_EQ(s.section->parent(), nullptr);
    EXPECT_LT(Vec3::distance(s.section->transform().position(), s.end->transform().position()),
              1e-3f);
    EXPECT_LT(quat_angle(s.section->transform().rotation(), s.end->transform().rotation()), 0.05f);
    // The section's road now starts where the anchor points: 20 m along the anchor's forward.
    Vec3 want = s.end->transform().transform_point({0, -0.75f, 20});
    EXPECT_LT(Vec3::distance(s.road->transform().position(), want), 1e-3f);
}

TEST_F(Props, MapPoolingPathThatFindsNothingIsLoggedWithItsFile) {
    SnapScene s;
    auto& mp = s.section->add_component<MapPooling>();
    mp.path = "4/End";
    mp.asset = "Endless/6";
    // The capture must exist before the search, which is when the message is logged.
    LogCapture log;
    mp.FindFinishPoint();
    EXPECT_EQ(mp.finishPoint, nullptr);
    EXPECT_TRUE(log.contains("Endless/6"));
    EXPECT_TRUE(log.contains("4/End"));
    Vec3 before = s.section->transform().position();
    mp.MapPool();  // cannot move: stays
    EXPECT_EQ(s.section->transform().position(), before);
}

TEST_F(Props, FinishGateIsSnappedOntoTheMarkerAndShown) {
    SceneObject* gate = SceneObject::create("FinishGate").get();
    // Hidden first, so that finding it active later proves the marker showed it.
    gate->set_active(false);
    FinishGatePosition::finish_gate_provider = [gate] { return gate; };
    SceneObject* marker = SceneObject::create("Marker").get();
    marker->transform().set_position({4, 1, 300});
    marker->transform().set_euler_angles({0, 90, 0});
    marker->add_component<FinishGatePosition>();
    world.frame(1.0f / 60);
    EXPECT_TRUE(gate->active_self());
    EXPECT_LT(Vec3::distance(gate->transform().position(), {4, 1, 300}), 1e-3f);
    EXPECT_LT(quat_angle(gate->transform().rotation(), Quat::euler(0, 90, 0)), 0.05f);
}

}  // namespace
