/*
 * Drives a bus made of boxes and wheel colliders over simple roads and checks what the controller
 * does with gas, brake, steering, gears and run state. Most tests build a scene, set the
 * controller's inputs directly or press simulated keys, step the world, then read position,
 * velocity, gear and wheel contact. Buses start with external input on, so a test about keys or
 * on-screen controls has to switch it off first. Run state and control settings live outside the
 * scene, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/vehicle/VehicleSetup.h"
#include "platform/Assets.h"
#include "platform/Time.h"
#include "vehicle/BusScene.h"

namespace {

// Installs a run state for one test and removes it afterwards.
struct RunStateScope {
    // Initialised before the constructor body runs, so set_run_state() gets a live object. The
    // destructor clears it even when an ASSERT leaves the test early.
    std::shared_ptr<FakeRunState> state = std::make_shared<FakeRunState>();
    RunStateScope() { VehiclePackage::set_run_state(state); }
    ~RunStateScope() { VehiclePackage::clear_run_state(); }
};

// Records the bus's velocity in its every-frame hook; created before the controller, so it runs
// first and sees the velocity the physics steps of the frame left.
class VelocityProbe : public Behaviour {
  public:
    // Must be set before the first frame, since the hook reads through it without a check.
    RigidBody* rb = nullptr;
    Vec3 seen{};
    void on_update() override { seen = rb->velocity(); }
};

// The scene base is built before the road and bus, so the world exists when they are created. At y
// = 1.6 the wheel mounts sit at 1.0 and a 0.55 wheel there reaches down to 0.45, so the bus starts
// above the road and needs a moment to settle.
struct Drive : PhysicsScene {
    BusParts b;
    explicit Drive(float road_length = 400) {
        engine::CreationBatch batch;
        make_road(road_length);
        b = make_bus({0, 1.6f, -12});
    }
};

TEST(VehicleController, SettlesOnItsWheelsAndAcceleratesUnderGas) {
    Drive d;
    d.world.run_seconds(1);
    EXPECT_EQ(d.b.vc->grounded_wheels(), 4);
    EXPECT_NEAR(d.b.rb->velocity().length(), 0, 0.05f);
    d.b.vc->gas_input = 1;
    float last_z = d.b.bus->transform().position().z;
    for (int s = 0; s < 8; ++s) {
        d.world.run_seconds(1);
        EXPECT_EQ(d.b.vc->grounded_wheels(), 4) << "second " << s;
        for (auto* w : d.b.vc->wheels) EXPECT_TRUE(w->is_grounded());
        // Compared exactly: the reported speed has to be the body's present velocity times 3.6,
        // not a smoothed or older value.
        EXPECT_EQ(d.b.vc->speed_kmh(), d.b.rb->velocity().length() * 3.6f);
        EXPECT_GT(d.b.bus->transform().position().z, last_z);
        last_z = d.b.bus->transform().position().z;
    }
    EXPECT_GT(d.b.vc->speed_kmh(), 55);
    EXPECT_GT(d.b.vc->current_gear(), 0);  // shifted up on its own
    Vec3 v = d.b.rb->velocity();
    EXPECT_NEAR(v.x, 0, 0.3f);  // straight ahead
    WheelHit hit;
    ASSERT_TRUE(d.b.vc->wheels[0]->get_ground_hit(hit));
    EXPECT_EQ(hit.collider, d.world.find("Road")->get_component<Collider>());
    EXPECT_NEAR(hit.point.y, 0, 1e-3);
}

TEST(VehicleController, TopSpeedAtFullGasIsAboutTheTunedMaximum) {
    PhysicsScene s;
    BusParts b;
    {
        engine::CreationBatch batch;
        // The longer road ends at z = 950, 962 m from the start. Running off it within 28 s would
        // take an average of about 124 km/h.
        make_road(1000);
        b = make_bus({0, 1.6f, -12});
    }
    b.vc->gas_input = 1;
    s.world.run_seconds(28);
    EXPECT_NEAR(b.vc->speed_kmh(), b.vc->tuning.max_speed_kmh, 5);
    EXPECT_EQ(b.vc->grounded_wheels(), 4);
}

TEST(VehicleController, BrakeBringsItToRestWithoutReversing) {
    Drive d;
    d.b.vc->gas_input = 1;
    d.world.run_seconds(5);
    d.b.vc->gas_input = 0;
    d.b.vc->brake_input = 1;
    float z = d.b.bus->transform().position().z;
    for (int i = 0; i < 5 * 60; ++i) {
        d.world.run_frames(1);
        float nz = d.b.bus->transform().position().z;
        // Each frame is compared with the one before, not with the start of braking, so even a
        // short roll back after the stop is caught.
        ASSERT_GE(nz, z - 1e-3f) << "moved backwards at frame " << i;
        z = nz;
    }
    EXPECT_LT(d.b.vc->speed_kmh(), 0.2f);
    EXPECT_EQ(d.b.vc->grounded_wheels(), 4);
}

TEST(VehicleController, ReverseGearDrivesBackwardsSlowlyAfterTheClutchPause) {
    Drive d;
    d.world.run_seconds(1);
    // The selected gear changes at once, while the current gear follows only after the clutch
    // pause, which must be over within 0.25 s.
    d.b.vc->ChangeGear(-1);
    EXPECT_EQ(d.b.vc->current_gear(), 0);  // still in the clutch pause
    EXPECT_EQ(d.b.vc->selected_gear(), -1);
    d.world.run_seconds(0.25f);
    EXPECT_EQ(d.b.vc->current_gear(), -1);
    d.b.vc->gas_input = 1;
    d.world.run_seconds(6);
    // The bus faces +Z, so negative z velocity is backwards.
    EXPECT_LT(d.b.rb->velocity().z, -3);
    EXPECT_LT(d.b.vc->speed_kmh(), d.b.vc->tuning.reverse_speed_kmh + 3);
    d.b.vc->ChangeGear(0);
    d.world.run_seconds(0.25f);
    EXPECT_EQ(d.b.vc->current_gear(), 0);
}

TEST(VehicleController, GasIsIgnoredWithTheEngineOffOrWithoutControl) {
    struct Case {
        const char* name;
        bool engine_off;
        bool no_control;
    };
    for (Case c : {Case{"engine off", true, false}, Case{"no control", false, true}}) {
        SCOPED_TRACE(c.name);
        Drive d;
        if (c.engine_off) d.b.vc->KillOrStartEngine();
        if (c.no_control) d.b.vc->can_control = false;
        // Losing control leaves the engine running; only the engine switch changes this.
        EXPECT_EQ(d.b.vc->engine_running(), !c.engine_off);
        d.b.vc->gas_input = 1;
        d.b.vc->steer_input = 1;
        d.world.run_seconds(3);
        EXPECT_LT(d.b.vc->speed_kmh(), 0.5f);
        EXPECT_NEAR(d.b.bus->transform().position().z, -12, 0.1f);
        if (c.engine_off) {
            // The same call stops and starts the engine. Gas is still held from before, so the bus
            // pulls away without new input.
            d.b.vc->KillOrStartEngine();  // started again it drives
            d.world.run_seconds(2);
            EXPECT_GT(d.b.vc->speed_kmh(), 10);
        }
    }
}

TEST(VehicleController, DrivenOffTheEndOfTheRoadItLosesContactAndFalls) {
    // The road spans z = -50 to 10, which leaves 22 m of run-up from the start at -12.
    Drive d(60);  // road ends at z = 10
    d.b.vc->gas_input = 1;
    d.world.run_seconds(6);
    EXPECT_GT(d.b.bus->transform().position().z, 20);
    EXPECT_EQ(d.b.vc->grounded_wheels(), 0);
    for (auto* w : d.b.vc->wheels) {
        WheelHit hit;
        EXPECT_FALSE(w->get_ground_hit(hit));
    }
    EXPECT_LT(d.b.bus->transform().position().y, -5);
}

TEST(VehicleController, FreezeHoldsTheBusInTheAirAndReleaseDropsIt) {
    PhysicsScene s;
    BusParts b;
    {
        engine::CreationBatch batch;
        make_road();
        // High enough that the wheels are clear of the road, so the freeze has to hold the bus
        // without any support.
        b = make_bus({0, 12, 0});
    }
    s.world.run_frames(1);
    b.rb->freeze_all();
    s.world.run_frames(1);
    Vec3 held = b.bus->transform().position();
    b.vc->gas_input = 1;
    s.world.run_seconds(2);
    // Exact equality: a frozen body may not drift at all, even with full gas applied.
    EXPECT_EQ(b.bus->transform().position(), held);
    EXPECT_EQ(b.vc->grounded_wheels(), 0);
    b.rb->release_all();
    s.world.run_seconds(3);
    EXPECT_LT(b.bus->transform().position().y, 2);
    EXPECT_EQ(b.vc->grounded_wheels(), 4);  // landed on its wheels
}

TEST(VehicleController, SameInputsGiveBitIdenticalPoses) {
    auto run = [] {
        // Each run builds its own scene, so nothing carries over from the first to the second.
        Drive d;
        std::vector<float> out;
        for (int f = 0; f < 8 * 60; ++f) {
            d.b.vc->gas_input = f < 300 ? 1.0f : 0.0f;
            d.b.vc->brake_input = f >= 300 ? 0.7f : 0.0f;
            // Steers right at 0.6 in frames 121 to 199, straight for a while, then full left in
            // 221 to 259, all before braking starts at frame 300.
            d.b.vc->steer_input = f > 120 && f < 200 ? 0.6f : (f > 220 && f < 260 ? -1.0f : 0.0f);
            d.world.run_frames(1);
        }
        Vec3 p = d.b.bus->transform().position();
        Quat q = d.b.bus->transform().rotation();
        Vec3 v = d.b.rb->velocity();
        return std::vector<float>{p.x, p.y, p.z, q.w, q.x, q.y, q.z, v.x, v.y, v.z};
    };
    auto a = run();
    // The bus starts at x = 0. Without this check, two runs that both ignored the steering would
    // also compare equal.
    EXPECT_GT(std::fabs(a[0]), 0.5f);  // the steering did something
    EXPECT_EQ(a, run());
}

TEST(VehicleController, RunOverIgnoresInputAndEasesTheVelocityToZero) {
    RunStateScope scope;
    PhysicsScene s;
    BusParts b;
    VelocityProbe* probe;
    {
        engine::CreationBatch batch;
        make_road();
        SceneObject* p = SceneObject::create("Probe").get();
        probe = &p->add_component<VelocityProbe>();
        b = make_bus({0, 1.6f, -12});
        probe->rb = b.rb;
        b.vc->external_input = false;
    }
    s.input.press(Key::W);
    s.world.run_seconds(4);
    EXPECT_EQ(b.vc->gas_input, 1);  // the keys drive while the run is on
    EXPECT_GT(b.vc->speed_kmh(), 20);

    scope.state->over = true;
    s.world.run_frames(1);
    float dt = Time::delta_time();
    // The first frame after the run ends takes off a share of 2 * dt: at 60 frames a second, 10
    // m/s becomes about 9.67. The probe's value is needed because physics steps in the same frame
    // may already have changed the velocity read before it.
    EXPECT_EQ(b.rb->velocity(), Vec3::lerp(probe->seen, Vec3{}, 2 * dt));
    EXPECT_EQ(b.vc->gas_input, 0);
    EXPECT_EQ(b.vc->brake_input, 0);
    s.world.run_seconds(3);
    EXPECT_EQ(b.vc->gas_input, 0);  // W is still held
    // Easing by 1/30 a frame at 60 frames a second leaves about 0.2% of the speed after 3 s.
    EXPECT_LT(b.vc->speed_kmh(), 1);

    scope.state->over = false;  // a resume hands control back
    // W was never released, so one frame is enough for the gas to return.
    s.world.run_frames(1);
    EXPECT_EQ(b.vc->gas_input, 1);
}

TEST(VehicleController, WithoutAManagerNoInputIsRead) {
    RunStateScope scope;
    // The run is not over here, so the missing manager alone has to block the keys.
    scope.state->present = false;
    Drive d;
    d.b.vc->external_input = false;
    d.input.press(Key::W);
    d.input.press(Key::D);
    d.world.run_seconds(2);
    EXPECT_EQ(d.b.vc->gas_input, 0);
    EXPECT_EQ(d.b.vc->steer_input, 0);
    EXPECT_LT(d.b.vc->speed_kmh(), 0.5f);
    EXPECT_EQ(d.b.vc->grounded_wheels(), 4);  // still a body on its wheels
}

TEST(VehicleController, ReadsKeysAnalogAxesAndOnScreenControls) {
    // No run state is installed in this test, and input is read all the same; only an installed
    // state that reports no manager blocks it.
    Drive d;
    d.b.vc->external_input = false;
    DrivingControls* dc;
    {
        engine::CreationBatch batch;
        SceneObject* hud = SceneObject::create("Controls").get();
        dc = &hud->add_component<DrivingControls>();
        // Makes each control a child of the controls object and returns its component, so it can
        // be wired into the matching slot below.
        auto button = [&](const char* name, DrivingControlButton::Kind k) {
            SceneObject* o = SceneObject::create(name, &hud->transform()).get();
            auto& btn = o->add_component<DrivingControlButton>();
            btn.kind = k;
            return &btn;
        };
        dc->gas = button("Gas", DrivingControlButton::Kind::Gas);
        dc->brake = button("Brake", DrivingControlButton::Kind::Brake);
        dc->left = button("Left", DrivingControlButton::Kind::Left);
        dc->right = button("Right", DrivingControlButton::Kind::Right);
        dc->wheel = button("Wheel", DrivingControlButton::Kind::SteeringWheel);
    }
    auto frame = [&] { d.world.run_frames(1); };
    d.input.press(Key::Up);
    d.input.press(Key::A);
    frame();
    EXPECT_EQ(d.b.vc->gas_input, 1);
    EXPECT_EQ(d.b.vc->steer_input, -1);
    d.input.release(Key::Up);
    d.input.release(Key::A);
    d.input.press(Key::S);
    frame();
    EXPECT_EQ(d.b.vc->gas_input, 0);
    EXPECT_EQ(d.b.vc->brake_input, 1);
    d.input.release(Key::S);
    d.input.held.has_analog = true;
    d.input.held.gas = 0.5f;
    d.input.held.steer = 0.25f;
    frame();
    EXPECT_EQ(d.b.vc->gas_input, 0.5f);
    EXPECT_EQ(d.b.vc->steer_input, 0.25f);
    // Analog input goes off before the on-screen controls are tried, so the values below can come
    // only from the buttons and the wheel.
    d.input.held.has_analog = false;

    // The settings object is shared by the whole process, so the last line of the test sets
    // touch-screen mode again.
    VehicleSettings::instance().mobile_controller = MobileController::TouchScreen;
    dc->gas->pressed = true;
    dc->right->pressed = true;
    frame();
    EXPECT_EQ(d.b.vc->gas_input, 1);
    EXPECT_EQ(d.b.vc->steer_input, 1);
    EXPECT_FALSE(dc->wheel->object().active_self());  // only the arrows show in this mode

    VehicleSettings::instance().mobile_controller = MobileController::SteeringWheel;
    dc->wheel->input = -0.5f;
    frame();
    frame();
    // The right arrow is still marked as pressed, so a value of -0.5 shows that only the wheel is
    // being read.
    EXPECT_EQ(d.b.vc->steer_input, -0.5f);  // the arrows no longer steer
    EXPECT_FALSE(dc->right->object().active_self());
    // The gas button has been held since the touch-screen step; clearing has to release it without
    // a button event.
    dc->ClearPedals();
    frame();
    EXPECT_EQ(d.b.vc->gas_input, 0);
    VehicleSettings::instance().mobile_controller = MobileController::TouchScreen;
}

TEST(VehicleController, SemiAutomaticReversesWhenTheBrakeIsHeldAtRest) {
    Drive d;
    d.b.vc->external_input = false;
    d.b.vc->semi_automatic_gear = true;
    d.world.run_seconds(1);
    // The bus is already at rest, so the held brake key selects reverse instead of braking.
    d.input.press(Key::S);
    d.world.run_seconds(1);
    EXPECT_EQ(d.b.vc->current_gear(), -1);
    // gas_input means drive in the current gear, so the swap of pedals has already happened by the
    // time it is set.
    EXPECT_EQ(d.b.vc->gas_input, 1);  // in reverse the brake key drives backwards
    d.world.run_seconds(2);
    EXPECT_LT(d.b.rb->velocity().z, -2);
    d.input.release(Key::S);
    d.input.press(Key::W);  // brakes first, then forward once stopped
    d.world.run_seconds(3);
    // Any forward gear will do, since the gearbox may have shifted up by now.
    EXPECT_GE(d.b.vc->current_gear(), 0);
    EXPECT_GT(d.b.rb->velocity().z, 1);
}

// Reverse chosen by the player is not the pedals' reverse: gas backs up and the brake brakes,
// with no shift back to drive, until a forward gear is chosen; then the brake held at rest
// reverses by itself again.
TEST(VehicleController, SemiAutomaticKeepsAChosenReverseUntilDriveIsChosen) {
    Drive d;
    d.b.vc->external_input = false;
    d.b.vc->semi_automatic_gear = true;
    d.world.run_seconds(1);
    d.b.vc->ChangeGear(-1);
    // Outlasts the clutch pause, so reverse is engaged before the gas key goes down.
    d.world.run_seconds(0.5f);
    d.input.press(Key::W);
    d.world.run_seconds(3);
    EXPECT_EQ(d.b.vc->current_gear(), -1);
    EXPECT_EQ(d.b.vc->gas_input, 1);  // the pedals keep their places
    EXPECT_LT(d.b.rb->velocity().z, -2);
    d.input.release(Key::W);
    d.input.press(Key::S);
    d.world.run_seconds(3);
    EXPECT_EQ(d.b.vc->brake_input, 1);
    EXPECT_NEAR(d.b.rb->velocity().z, 0, 0.5f);
    // Rest with the brake held is what triggers the automatic shift in the other test; here the
    // chosen gear must stay and the key must keep braking.
    EXPECT_EQ(d.b.vc->current_gear(), -1);
    d.input.release(Key::S);

    // Choosing a forward gear ends the chosen reverse and gives the shift between drive and
    // reverse back to the pedals.
    d.b.vc->ChangeGear(0);
    d.world.run_seconds(0.5f);
    d.input.press(Key::W);
    d.world.run_seconds(2);
    EXPECT_GE(d.b.vc->current_gear(), 0);
    EXPECT_GT(d.b.rb->velocity().z, 2);
    d.input.release(Key::W);
    d.input.press(Key::S);  // brakes to rest, then the held brake reverses
    // Long enough for both phases: braking from forward speed, then the shift and backing up.
    d.world.run_seconds(4);
    EXPECT_EQ(d.b.vc->current_gear(), -1);
    EXPECT_EQ(d.b.vc->gas_input, 1);
    EXPECT_LT(d.b.rb->velocity().z, -1);
}

TEST(VehicleController, NeverTunnelsThroughAOneMetreRoadWhenLandingFast) {
    // Dropped at top speed from heights up to a long fall: it ends up on the road, on its wheels.
    for (float drop_speed : {10.0f, 25.0f, 45.0f}) {
        SCOPED_TRACE(drop_speed);
        PhysicsScene s;
        BusParts b;
        {
            engine::CreationBatch batch;
            make_road();
            b = make_bus({0, 6, 0});
            // At 45 m/s the bus falls 0.75 m in a sixtieth of a second, most of the slab's 1 m
            // thickness, while moving forward at about 30.6 m/s.
            b.rb->set_velocity({0, -drop_speed, 110 / 3.6f});
        }
        b.vc->gas_input = 1;
        float lowest = 100;
        for (int i = 0; i < 3 * 60; ++i) {
            s.world.run_frames(1);
            // Tracked every frame, because a bus that sank into the road and was pushed out again
            // would still pass the final height check.
            lowest = std::min(lowest, b.bus->transform().position().y);
        }
        EXPECT_GT(lowest, 0.0f);  // the bus origin never went below the road's top
        EXPECT_GT(b.bus->transform().position().y, 1.0f);
        EXPECT_EQ(b.vc->grounded_wheels(), 4);
    }
}

TEST(VehicleController, ClimbsATwentyDegreeRampJumpsTheGapAndLandsOnItsWheels) {
    PhysicsScene s;
    BusParts b;
    {
        engine::CreationBatch batch;
        make_box("Road", {0, -0.5f, 25}, {10, 1, 150});  // ends at z = 100
        float th = 20 * kDegToRad, len = 20;
        // Centre of the ramp's upper face, placed so that its lower edge meets the road's end at y
        // = 0, z = 100. With 20 m at 20 degrees the centre is at about y = 3.42, z = 109.4 and the
        // upper edge at y = 6.84, z = 118.8.
        Vec3 top{0, std::sin(th) * len / 2, 100 + std::cos(th) * len / 2};
        Vec3 n{0, std::cos(th), -std::sin(th)};
        // Half the 1 m thickness is taken off along the face's normal to get from the face to the
        // box's centre. The negative pitch raises the +Z end.
        make_box("Ramp", top - n * 0.5f, {10, 1, len})->transform().set_euler_angles({-20, 0, 0});
        make_box("Landing", {0, -0.5f, 400}, {10, 1, 560});  // starts at z = 120
        b = make_bus({0, 1.6f, -40});
    }
    b.vc->gas_input = 1;
    float highest = 0;
    int airborne_frames = 0;
    for (int i = 0; i < 16 * 60; ++i) {
        s.world.run_frames(1);
        highest = std::max(highest, b.bus->transform().position().y);
        airborne_frames += b.vc->grounded_wheels() == 0;
    }
    // The ramp's upper edge is at about 6.84, so the bus cannot reach this height on the flat
    // road.
    EXPECT_GT(highest, 7.5f);        // went up the ramp
    EXPECT_GT(airborne_frames, 60);  // and flew for more than a second
    Vec3 p = b.bus->transform().position();
    // The landing starts at z = 120, so this is 50 m beyond its near edge.
    EXPECT_GT(p.z, 170);  // drove on after landing
    EXPECT_NEAR(p.y, 1.5f, 0.1f);
    EXPECT_EQ(b.vc->grounded_wheels(), 4);
    Vec3 up = b.bus->transform().up();
    EXPECT_GT(up.y, 0.99f);  // upright
}

TEST(VehicleController, RotatingPlatformCarriesAParkedBus) {
    class Spin : public Behaviour {
      public:
        // 20 degrees a second for 4.5 s makes the 90 degrees expected below.
        void on_update() override { transform().rotate(Vec3::up(), 20 * Time::delta_time()); }
    };
    PhysicsScene s;
    BusParts b;
    {
        engine::CreationBatch batch;
        SceneObject* disc = make_box("Platform", {0, -0.5f, 0}, {30, 1, 30});
        disc->add_component<Spin>();
        b = make_bus({0, 1.6f, 0});
    }
    s.world.run_seconds(4.5f);  // 90 degrees of platform turn
    float yaw = b.bus->transform().euler_angles().y;
    // The bus starts above the platform and is not carried until its wheels touch; 8 degrees
    // equals 0.4 s of turning.
    EXPECT_NEAR(yaw, 90, 8);
    Vec3 p = b.bus->transform().position();
    // The platform turns about its own centre, where the bus is parked, so being carried changes
    // its heading but hardly its place.
    EXPECT_NEAR(p.x, 0, 0.5f);
    EXPECT_NEAR(p.z, 0, 0.5f);
    EXPECT_EQ(b.vc->grounded_wheels(), 4);
}

TEST(VehicleSetup, WheelsComeFromChildrenNamedFlFrRlRr) {
    engine::World w;
    SceneObject* bus;
    {
        engine::CreationBatch batch;
        bus = SceneObject::create("Bus").get();
        bus->add_component<RigidBody>();
        // Created in a scrambled order, so wheels taken by child index instead of by name would
        // end up in the wrong slots.
        for (const char* n : {"RR", "FL", "RL", "FR"}) SceneObject::create(n, &bus->transform());
        bus->add_component<VehicleController>().tuning.mass = 3100;
    }
    VehicleController* vc = engine::setup_vehicle_for(*bus);
    ASSERT_NE(vc, nullptr);
    const char* order[4] = {"FL", "FR", "RL", "RR"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(vc->wheels[i], nullptr);
        EXPECT_EQ(vc->wheels[i]->object().name(), order[i]);
    }
    // The test sets the mass only in the tuning, so the body can have it only if setup copied it
    // across.
    EXPECT_EQ(bus->get_component<RigidBody>()->mass, 3100);
}

}  // namespace
