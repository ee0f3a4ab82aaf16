// The showcase camera's orbit and finger drag, the drag event and its listener, and the
// drag-to-turn behaviour that never turns.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime/World.h"
#include "platform/Globals.h"
#include "platform/Input.h"
#include "presentation/CameraBehaviours.h"
#include "presentation/RotateCamera.h"

namespace {

struct CameraTest : ::testing::Test {
    CameraTest() {
        Globals::reset_all();
        world.register_scene("Stage", [] {});
        world.load_now("Stage");
    }
    ~CameraTest() override { Input::set_state({}); }
    template <class T>
    T& add(const std::string& name) {
        return SceneObject::create(name).get()->add_component<T>();
    }
    // Holds this input for the next frames (nobody else feeds input in these tests).
    void touches(std::vector<Touch> t) {
        InputState s;
        s.touches = std::move(t);
        Input::set_state(s);
    }
    engine::World world;
};

constexpr float kDt = 1.0f / 60.0f;

// Two rotations that turn a vector alike (q and -q are the same rotation).
void expect_same_rotation(Quat got, Quat want, const char* what) {
    EXPECT_NEAR(std::fabs(Quat::dot(got, want)), 1.0f, 1e-6f) << what;
}

TEST_F(CameraTest, ShowcaseOrbitsAtItsRateUntilAFingerMoves) {
    auto& cam = add<RotateCamera>("Pivot");
    EXPECT_EQ(RotateCamera::instance.get(), &cam);
    world.run_frames(1);
    const float yaw = cam.smoothedOrbitX;
    const Quat turned = cam.transform().local_rotation();
    world.run_frames(1);
    EXPECT_NEAR(cam.smoothedOrbitX - yaw, cam.rotatespeed * kDt, 1e-5f);
    EXPECT_FLOAT_EQ(cam.smoothedOrbitY, 0);
    // The camera itself eases towards the aimed rotation by 1.4 per second.
    expect_same_rotation(cam.transform().local_rotation(),
                         Quat::slerp(turned, cam.orbitRotation, kDt * 1.4f), "one frame's turn");

    // Left alone it keeps turning about the vertical axis: after 20 s it looks well to the side
    // (a positive yaw turns its forward towards +x) and neither up nor down.
    world.run_frames(1200);
    const Vec3 forward = cam.transform().local_rotation() * Vec3{0, 0, 1};
    EXPECT_GT(forward.x, 0.5f);
    EXPECT_NEAR(forward.y, 0, 1e-4f);

    // A resting finger and two fingers do not steer it: the orbit goes on.
    for (std::vector<Touch> t : {std::vector<Touch>{{0, {}, {30, 30}, TouchPhase::Stationary}},
                                 std::vector<Touch>{{0, {}, {30, 30}, TouchPhase::Moved},
                                                    {1, {}, {30, 30}, TouchPhase::Moved}}}) {
        touches(t);
        const float before = cam.smoothedOrbitX;
        world.run_frames(1);
        EXPECT_NEAR(cam.smoothedOrbitX - before, cam.rotatespeed * kDt, 1e-5f);
        EXPECT_FLOAT_EQ(cam.smoothedOrbitY, 0);
    }

    // One moving finger: right turns the yaw up, up lowers the pitch, within its limits.
    touches({{0, {}, {12, 40}, TouchPhase::Moved}});
    const float before = cam.smoothedOrbitX;
    world.run_frames(1);
    EXPECT_NEAR(cam.smoothedOrbitX - before, kDt * 12 * 10 * 3, 1e-4f);
    world.run_frames(600);
    EXPECT_FLOAT_EQ(cam.smoothedOrbitY, cam.minOrbitY);
    EXPECT_GE(cam.orbitY, cam.minOrbitY);
    touches({{0, {}, {0, -400}, TouchPhase::Moved}});
    world.run_frames(600);
    EXPECT_FLOAT_EQ(cam.smoothedOrbitY, cam.maxOrbitY);
    EXPECT_LE(cam.orbitY, cam.maxOrbitY);

    // Held at the highest pitch for 10 s, the camera itself has tilted that far: its rotation
    // is Euler (-pitch, yaw, 0), so its forward rises by the pitch.
    const Vec3 tilted = cam.transform().local_rotation() * Vec3{0, 0, 1};
    EXPECT_NEAR(tilted.y, std::sin(cam.maxOrbitY * kDegToRad), 1e-3f);

    // Disabled, it holds still and keeps its angles.
    touches({});
    cam.set_enabled(false);
    const float held = cam.smoothedOrbitX;
    const Quat held_rotation = cam.transform().local_rotation();
    world.run_frames(10);
    EXPECT_FLOAT_EQ(cam.smoothedOrbitX, held);
    expect_same_rotation(cam.transform().local_rotation(), held_rotation, "disabled");
}

TEST_F(CameraTest, DragListenerTurnsWithADecayingRateAndStopsListeningWhenDestroyed) {
    add<InputManager>("Input");
    auto& slow = add<CameraController>("Slow");
    slow._lerpRate = 0;
    auto& once = add<CameraController>("Once");
    once._lerpRate = 1;
    world.run_frames(1);
    ASSERT_EQ(InputManager::MouseMoved.size(), 2u);

    InputManager::MouseMoved.invoke(3, 1);
    EXPECT_FLOAT_EQ(slow._xRotation, 3);
    world.run_frames(5);
    EXPECT_FLOAT_EQ(slow._xRotation, 3) << "rate 0: the turn rate never decays";
    EXPECT_FLOAT_EQ(once._xRotation, 0) << "rate 1: it lasts one frame";
    EXPECT_NEAR(slow.object().transform().euler_angles().y, 5 * 3 * kDt * 2, 1e-3f);

    SceneObject::destroy(&slow.object());
    world.run_frames(1);
    EXPECT_EQ(InputManager::MouseMoved.size(), 1u);
    InputManager::MouseMoved.invoke(1, 1);  // only the live one hears it
}

TEST_F(CameraTest, DragToTurnNeverTurnsAndDrawsItsTwoZones) {
    auto& r = add<rotateobject>("Turner");
    Screen::set_size(1280, 720);
    touches({{0, {640, 300}, {50, 20}, TouchPhase::Moved}});
    const Quat start = r.transform().rotation();
    world.run_frames(30);
    const Quat end = r.transform().rotation();
    EXPECT_FLOAT_EQ(start.x, end.x);
    EXPECT_FLOAT_EQ(start.y, end.y);
    EXPECT_FLOAT_EQ(start.w, end.w);
    EXPECT_FLOAT_EQ(r.myRect.width, 1280 / 3.2f);
    EXPECT_FLOAT_EQ(r.myRect1.x, 1280 - 360);
    int boxes = 0;
    for (auto& c : Gui::commands()) boxes += c.kind == Gui::Command::Kind::Box ? 1 : 0;
    EXPECT_EQ(boxes, 2);
}

TEST_F(CameraTest, DriftingCameraLooksAlongItsVelocity) {
    auto& m = add<MoveCamera>("Drift");
    m.Center = {0, 0, 100};
    world.run_frames(1);
    EXPECT_GT(m.v.z, 0);
    EXPECT_FLOAT_EQ(m.Center.y, 0) << "the point wanders in the horizontal plane";
    Vec3 f = m.transform().forward(), v = m.v.normalized();
    EXPECT_NEAR(f.x * v.x + f.y * v.y + f.z * v.z, 1, 1e-3f);
}

}  // namespace
