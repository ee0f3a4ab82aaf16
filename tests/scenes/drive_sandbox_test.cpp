// The driving sandbox and the sample data driven for real: the headless run's report, every
// sample file loading, the endless sections driven end to end, Level_1 at full gas.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "RoadLine.h"
#include "engine/assets/AssetLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/vehicle/VehicleSetup.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "play/PlayClasses.h"
#include "play/TrackProps.h"
#include "progress/ProgressKeys.h"
#include "scenes/DriveSandbox.h"
#include "scenes/ScriptedDriving.h"

namespace fs = std::filesystem;

namespace {

// Checks the driving sandbox and the sample assets by running real frames and looking at what
// comes out. One group calls run_drive_headless and parses the captured stdout and stderr, with
// TempFile supplying scripted inputs. Another loads assets into a DriveWorld, which couples a
// world with physics, the loader and the class registries, then inspects or steps the result.
// Pilot, road_ends and the gap search all work from road::road_centre_line, so driving and
// geometry checks share one idea of where the road runs.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The file exists exactly as long as the object. Its name joins the process id and a per-process
// counter, so neither parallel test processes nor several files within one process collide. A copy
// would remove the same path when destroyed, so build it in place.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& text) {
        path = (fs::temp_directory_path() / ("bus_inputs_" + std::to_string(::getpid()) + "_" +
                                             std::to_string(counter()++) + ".txt"))
                   .string();
        // The unnamed stream is closed at the end of this statement, so the whole text is on disk
        // before the constructor returns.
        std::ofstream(path) << text;
    }
    ~TempFile() { fs::remove(path); }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

TEST(Sandbox, HeadlessRunPrintsOneLinePerSecondInTheExactFormat) {
    DriveOptions o;
    o.track = "Maps/Level_1";
    o.seconds = 3;
    testing::internal::CaptureStdout();
    int rc = run_drive_headless(o);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    // Groups: 1 is the time, 2 to 4 the position, 5 the speed, 6 the gear and 7 the number of
    // grounded wheels. The z checked below is therefore group 4.
    const std::regex format(
        R"(t=(\d+\.\d\d) pos=\((-?\d+\.\d\d),(-?\d+\.\d\d),(-?\d+\.\d\d)\) speed=(\d+\.\d) gear=(-?\d+) grounded=([0-4]))");
    // The first line has no earlier one to compare with, so this stands in: z after one second has
    // to exceed -12.5, and later lines have to exceed the line before.
    double last_z = -12.5;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, format)) << lines[i];
        EXPECT_EQ(m[1].str(), std::to_string(i + 1) + ".00");
        double z = std::stod(m[4].str());
        EXPECT_GT(z, last_z) << "full gas drives forward";
        last_z = z;
        EXPECT_EQ(m[7].str(), "4");
    }
    // The 6 is the length of "speed="; stod then stops by itself at the space before "gear".
    EXPECT_GT(std::stod(lines_of(out).back().substr(lines.back().find("speed=") + 6)), 20.0);
}

TEST(Sandbox, InputsFileDrivesTheBus) {
    // The text also covers the file syntax: a full comment line, a comment after a command, and
    // two commands sharing the time 3.
    TempFile inputs("# gas, then brake\n0 gas 1\n3 gas 0\n3 brake 1   # stop\n");
    DriveOptions o;
    o.inputs_file = inputs.path;
    o.seconds = 6;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_drive_headless(o), 0);
    auto lines = lines_of(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 6u);
    // Takes the second, counted from 1, so speed(3) reads lines[2], the report at the moment the
    // pedals change. speed(6) comes after three seconds of braking.
    auto speed = [&](int s) {
        return std::stod(lines[s - 1].substr(lines[s - 1].find("speed=") + 6));
    };
    EXPECT_GT(speed(3), 15);
    EXPECT_LT(speed(6), 1.0);
}

TEST(Sandbox, BadInputsAndBadAssetsFailWithExitStatus1) {
    struct Case {
        const char* inputs;  // null: no file
        const char* track;
        const char* expect;  // in the error text
    };
    const Case cases[] = {
        {"0 gas 1\n1 throttle 1\n", "Maps/Level_1", ":2: unknown command"},
        {"0 gas 1\n\n# ok\nsoon gas 1\n", "Maps/Level_1", ":4: the time"},
        {"0 steer 2\n", "Maps/Level_1", ":1: steer must be"},
        {"0 gas\n", "Maps/Level_1", ":1: expected"},
        {nullptr, "Maps/Level_99", "Level_99.json: file not found"},
    };
    for (const Case& c : cases) {
        // Declared outside the if so that the file outlives the run; emplace constructs it in
        // place, so no temporary's destructor deletes it early.
        std::optional<TempFile> file;
        DriveOptions o;
        o.track = c.track;
        o.seconds = 1;
        if (c.inputs) {
            file.emplace(c.inputs);
            o.inputs_file = file->path;
        }
        LogCapture quiet;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        int rc = run_drive_headless(o);
        // Both captures end before the checks, so that the messages of a failed check reach the
        // real streams.
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 1) << c.expect;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        // Nothing may be reported before the failure, even in the first case, whose bad command is
        // only due at 1 s: the inputs are rejected before any second is driven.
        EXPECT_TRUE(out.empty()) << out;
    }
}

TEST(Sandbox, AutopilotRunEndsAtTheFinishWithOneResultLine) {
    DriveOptions o;
    o.track = "Maps/Level_1";
    o.autopilot = true;
    testing::internal::CaptureStdout();
    int rc = run_drive_headless(o);
    auto lines = lines_of(testing::internal::GetCapturedStdout());
    EXPECT_EQ(rc, 0);
    ASSERT_FALSE(lines.empty());
    std::smatch m;
    // The match refers to the characters of lines.back() instead of copying them, so lines must
    // stay unchanged until m has been read.
    ASSERT_TRUE(std::regex_match(
        lines.back(), m,
        std::regex(R"(autopilot result=finish time=(\d+\.\d\d) distance=(\d+\.\d))")))
        << lines.back();
    double t = std::stod(m[1]);
    EXPECT_GT(t, 10);
    EXPECT_LT(t, 45);
    // One report line a second before it: the run stopped at the finish.
    EXPECT_EQ(lines.size(), static_cast<size_t>(t) + 1);
    // A track without a centre line cannot be driven by the autopilot.
    o.track = "Bus/Bus_0";
    LogCapture quiet;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_drive_headless(o), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("centerline"), std::string::npos);
    // The text isn't needed, but the capture has to be ended: gtest allows one stdout capture at a
    // time, and the next test starts its own.
    testing::internal::GetCapturedStdout();
}

TEST(Sandbox, AutopilotDrivesOnAlongTheEndlessRing) {
    engine::World world;
    DriveOptions o;
    o.track = "Endless/0";
    o.autopilot = true;
    std::string error;
    ASSERT_TRUE(load_drive_sandbox(world, o, error)) << error;
    auto* vc = find_object_of_type<VehicleController>();
    ASSERT_NE(vc, nullptr);
    Vec3 start = vc->transform().position();
    float lowest = 1e9f;
    // 60 * 150 = 9000 frames of 1/60 s make the 150 simulated seconds.
    for (int f = 0; f < 60 * 150; ++f) {
        world.frame(1.0f / 60);
        lowest = std::min(lowest, vc->transform().position().y);
    }
    // 150 s at about 70 km/h is more than the seven sections' road: sections were moved ahead.
    EXPECT_GT(Vec3::distance(vc->transform().position(), start), 2300.0f);
    EXPECT_GT(lowest, 0.5f);
    EXPECT_EQ(vc->grounded_wheels(), 4);
    int sections = 0;
    // The count must still be seven after the drive: sections are moved ahead, neither added nor
    // lost.
    for (SceneObject* r : world.roots()) sections += r->get_component<MapPooling>() != nullptr;
    EXPECT_EQ(sections, 7);
}

// A world with physics, the registries and the loader.
struct DriveWorld {
    // The order of these members matters: physics is built from world, so world has to be declared
    // first, which also makes it the last to be destroyed.
    engine::World world;
    engine::PhysicsWorld physics{world};
    engine::AssetLoader loader;
    // Everything is registered in the constructor, so a test can't instantiate an asset before the
    // loader and the classes are in place.
    DriveWorld() {
        world.add_system(&physics);
        loader.install();
        engine::register_vehicle_behaviours();
        register_play_classes();
    }
};

// Lists the sample files as directory, slash and name without extension, such as "Maps/Level_1",
// which is the form instantiate takes.
std::vector<std::string> sample_assets() {
    std::vector<std::string> out;
    for (const char* dir : {"Maps", "Endless", "Bus"})
        for (auto& e : fs::directory_iterator(fs::path(BUS_ASSET_DIR) / dir))
            if (e.path().extension() == ".json")
                out.push_back(std::string(dir) + "/" + e.path().stem().string());
    // Directory iteration has no defined order; sorting makes the tests go through the files in
    // the same order on each machine.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SampleData, EverySampleFileLoadsWithoutError) {
    auto assets = sample_assets();
    // At least 13 files must be found; otherwise a nearly empty listing would let the loop below
    // pass without testing much.
    ASSERT_GE(assets.size(), 3u + 7u + 3u);
    for (const std::string& path : assets) {
        DriveWorld w;
        LogCapture log;
        std::string error;
        SceneObject* o = w.loader.instantiate(path, error);
        EXPECT_NE(o, nullptr) << path;
        EXPECT_EQ(error, "") << path;
        // The log is counted after these frames, so an error or warning from the first steps fails
        // the test as well as one from loading.
        w.world.run_frames(3);
        EXPECT_EQ(log.count(LogLevel::Error) + log.count(LogLevel::Warning), 0u) << path;
    }
}

TEST(SampleData, LevelsListTheirCheckpointsRewardAndLineAndHoldNoCheckpointTriggers) {
    int last_reward = 0;
    for (int n = 1; n <= 45; ++n) {
        std::string path = ProgressKeys::LevelTrackPath(n);
        engine::LevelInfo info = engine::load_level_info(path);
        ASSERT_TRUE(info.ok()) << info.error;
        EXPECT_GE(info.checkpoints.size(), 1u) << path;
        // The comparison is strict and starts from 0: the first reward must be positive, and two
        // levels with equal rewards fail.
        EXPECT_GT(info.reward, last_reward) << path << ": the reward grows level by level";
        last_reward = info.reward;
        ASSERT_GE(info.centerline.size(), 2u) << path;
        EXPECT_LT(Vec3::distance(info.centerline.front(), {0, 0, -30}), 1.0f) << path;
        DriveWorld w;
        SceneObject* root = w.loader.instantiate(path);
        ASSERT_NE(root, nullptr);
        w.world.run_frames(3);  // a physics step puts the track into the physics world
        // The list is the one source of checkpoints: the track holds no "Waypoint" trigger.
        std::vector<Collider*> cols;
        root->get_components_in_children<Collider>(cols, true);
        for (Collider* c : cols) EXPECT_NE(c->object().tag(), "Waypoint") << path;
        // Each checkpoint hangs 2.5 above the track, where the bus is put back after a crash.
        for (const auto& cp : info.checkpoints) {
            engine::RaycastHit hit;
            // The ray reaches 30 down although a hit must be nearer than 3, so that a checkpoint
            // hanging too high reports its real distance in the message. The 3 leaves 0.5 of slack
            // over the usual 2.5.
            EXPECT_TRUE(w.physics.raycast(cp.position, {0, -1, 0}, 30.0f, hit) &&
                        hit.distance < 3.0f)
                << path << ": nothing under the checkpoint at " << cp.position.x << ","
                << cp.position.z << " y " << cp.position.y << " hit " << hit.distance;
        }
    }
}

TEST(SampleData, TogetherTheLevelsUseEveryTrackElement) {
    // Gathered over all 45 levels and checked once at the end, as no single level has to hold each
    // element.
    std::set<std::string> found;
    for (int n = 1; n <= 45; ++n) {
        DriveWorld w;
        SceneObject* root = w.loader.instantiate(ProgressKeys::LevelTrackPath(n));
        ASSERT_NE(root, nullptr);
        std::vector<Behaviour*> behaviours;
        root->get_components_in_children<Behaviour>(behaviours, true);
        for (Behaviour* b : behaviours) {
            if (dynamic_cast<Rotate_Round*>(b)) found.insert("round pieces");
            if (dynamic_cast<Rotate_Fan*>(b)) found.insert("fan");
            if (dynamic_cast<Helicopter*>(b)) found.insert("helicopter");
            if (dynamic_cast<Particle*>(b)) found.insert("particle hazard");
            if (dynamic_cast<Color_Points*>(b)) found.insert("pulsing colour");
            if (dynamic_cast<FinishGatePosition*>(b)) found.insert("finish marker");
            // A Rotate alone isn't enough: it counts as a platform only when the same object also
            // has a RigidBody.
            if (auto* r = dynamic_cast<Rotate*>(b); r && r->object().get_component<RigidBody>())
                found.insert("rotating platform");
        }
        std::vector<Collider*> cols;
        root->get_components_in_children<Collider>(cols, true);
        for (Collider* c : cols) {
            const std::string& tag = c->object().tag();
            if (tag == "Obstacle" || tag == "Round" || tag == "FinishPoint") found.insert(tag);
            // rfind with position 0 can match only at the start, so this tests for the prefix
            // "Road_".
            if (c->object().name().rfind("Road_", 0) == 0 && c->size.x < 10)
                found.insert("narrow bridge");
            // A small tilt may read as an angle just above 0 or just below 360, so both ends are
            // left out: 350, a tilt of -10, counts as a ramp, while 358, a tilt of -2, does not.
            if (c->object().name().rfind("Road_", 0) == 0 &&
                std::fabs(c->transform().euler_angles().x) > 3 &&
                std::fabs(c->transform().euler_angles().x) < 357)
                found.insert("ramp");
        }
        auto line = road::road_centre_line(*root);
        // The line holds two points per road piece, its start and its end. Stepping by two from
        // index 1 compares the end of one piece with the start of the next: 1 with 2, then 3 with
        // 4. Writing i + 1 < size() also keeps an empty line from underflowing.
        for (size_t i = 1; i + 1 < line.size(); i += 2)
            if (Vec3::distance(line[i], line[i + 1]) > 6) found.insert("gap");
    }
    for (const char* e :
         {"round pieces", "fan", "helicopter", "particle hazard", "pulsing colour", "finish marker",
          "rotating platform", "Obstacle", "Round", "FinishPoint", "narrow bridge", "ramp", "gap"})
        EXPECT_TRUE(found.count(e)) << e;
}

// --- driving the sections ---

// Steers toward a point ahead on the centre line; returns false if the bus fell below the road.
struct Pilot {
    std::vector<Vec3> line;
    float min_height = 1e9;  // lowest height of the bus above the road line near it
    // Call it once before each frame: it sets the inputs that frame will use and records the
    // height reached so far. It aims at the point 14 further along the line and turns the bearing
    // to it into steering.
    void steer(VehicleController& vc) {
        Transform& t = vc.transform();
        Vec3 target = road::along(line, t.position(), 14);
        Vec3 local = t.inverse_transform_point(target);
        // In the bus's own axes z points ahead and x to the side, so the angle is 0 for a target
        // straight ahead and takes the sign of its side. An angle of 10 degrees gives half
        // steering; 20 or more gives full lock.
        float angle = std::atan2(local.x, local.z) * kRadToDeg;
        vc.steer_input = std::clamp(angle / 20.0f, -1.0f, 1.0f);
        // Full gas below 85 km/h and none from there on; the bus coasts back under the limit
        // without braking.
        vc.gas_input = vc.speed_kmh() < 85 ? 1.0f : 0.0f;
        vc.brake_input = 0;
        Vec3 on_line = road::along(line, t.position(), 0);
        min_height = std::min(min_height, t.position().y - on_line.y);
    }
};

TEST(SampleData, EachEndlessSectionIsDrivableFromItsStartToTheNextTrigger) {
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE("section " + std::to_string(k));
        DriveWorld w;
        std::vector<SceneObject*> sections;
        for (int i = 0; i < 7; ++i) {
            SceneObject* s = w.loader.instantiate("Endless/" + std::to_string(i));
            ASSERT_NE(s, nullptr);
            s->set_name(std::to_string(i));
            sections.push_back(s);
        }
        // A second loop, so that all seven sections exist and carry their names before the first
        // FindFinishPoint runs.
        for (SceneObject* s : sections) s->get_component<MapPooling>()->FindFinishPoint();
        // The last section leads on to section 0 once that has been moved after it.
        int next = (k + 1) % 7;
        // This has to come before goal and next_line are read, since both depend on where section
        // 0 stands.
        if (k == 6) sections[0]->get_component<MapPooling>()->MapPool();
        // Used only in the failure message; arrival is judged below in the next section's own
        // axes.
        Vec3 goal = sections[next]->transform().find("PoolTrigger")->position();

        Pilot pilot;
        pilot.line = road::road_centre_line(*sections[k]);
        auto next_line = road::road_centre_line(*sections[next]);
        // Adds the first piece of the next section, two points, so that the pilot still has road
        // to aim at when its look-ahead of 14 passes the end of section k.
        pilot.line.insert(pilot.line.end(), next_line.begin(), next_line.begin() + 2);

        SceneObject* bus = w.loader.instantiate("Bus/Bus_0");
        ASSERT_NE(bus, nullptr);
        Transform& start = sections[k]->transform();
        // Given in the section's own axes, 8 in from its origin and 1.6 up, so the bus also starts
        // on the road of a section that is turned or moved.
        bus->transform().set_position(start.transform_point({0, 1.6f, 8}));
        bus->transform().set_rotation(start.rotation());
        auto* vc = bus->get_component<VehicleController>();
        vc->external_input = true;

        bool reached = false;
        for (int f = 0; f < 60 * 45 && !reached; ++f) {
            pilot.steer(*vc);
            w.world.frame(1.0f / 60);
            Vec3 p = bus->transform().position();
            Vec3 rel = sections[next]->transform().inverse_transform_point(p);
            // Arrived means more than 3 past the next section's origin, within 6 of its middle and
            // more than 0.5 above it. The height keeps a bus that drops past the joint from
            // counting.
            reached = rel.z > 3 && std::fabs(rel.x) < 6 && rel.y > 0.5f;
        }
        EXPECT_TRUE(reached) << "stopped at " << bus->transform().position().x << ","
                             << bus->transform().position().y << ","
                             << bus->transform().position().z << " goal " << goal.x << ","
                             << goal.z;
        EXPECT_GT(pilot.min_height, 0.5f) << "fell below the road";
    }
}

// Start and end of the road of a section (top centre of its first and last piece).
std::pair<Vec3, Vec3> road_ends(SceneObject& section) {
    // The section needs at least one road piece: front and back of an empty line are undefined.
    auto line = road::road_centre_line(section);
    return {line.front(), line.back()};
}

TEST(SampleData, EndlessSectionsFormOneRoadStoredAndWhileMovedInTurn) {
    DriveWorld w;
    std::vector<SceneObject*> s;
    for (int i = 0; i < 7; ++i) {
        s.push_back(w.loader.instantiate("Endless/" + std::to_string(i)));
        ASSERT_NE(s.back(), nullptr);
        s.back()->set_name(std::to_string(i));
    }
    // Stored poses: each section starts where the one before ends.
    for (int i = 0; i + 1 < 7; ++i) {
        EXPECT_LT(Vec3::distance(road_ends(*s[i]).second, road_ends(*s[i + 1]).first), 0.05f) << i;
        EXPECT_LT(Vec3::distance(s[i]->transform().find("End")->position(),
                                 s[i + 1]->transform().position()),
                  0.01f);
    }
    // Section 0 starts under the spawn point, the spawn lies beyond its pooling trigger.
    Vec3 spawn_local = s[0]->transform().inverse_transform_point({0, 1.6f, -12});
    EXPECT_GT(spawn_local.z, s[0]->transform().find("PoolTrigger")->local_position().z + 5);
    EXPECT_LT(std::fabs(spawn_local.x), 1);

    for (SceneObject* sec : s) sec->get_component<MapPooling>()->FindFinishPoint();
    // Two laps of the ring: each moved section continues the road from the one moved before.
    int last = 6;
    // From move 7 on, sections that have already been moved once are moved again: move 7 takes
    // section 0 and compares it with section 6 as moved by move 6.
    for (int move = 0; move < 14; ++move) {
        int k = move % 7;
        s[k]->get_component<MapPooling>()->MapPool();
        EXPECT_LT(Vec3::distance(road_ends(*s[last]).second, road_ends(*s[k]).first), 0.05f)
            << move;
        // The pooling trigger faces the way the road runs into the section.
        Transform* trig = s[k]->transform().find("PoolTrigger");
        EXPECT_EQ(trig->object().tag(), "PoolForward");
        EXPECT_EQ(trig->parent(), &s[k]->transform());
        auto line = road::road_centre_line(*s[k]);
        // line[0] to line[1] is the section's first piece, so its direction is the way the road
        // enters; the trigger may differ by less than one degree.
        EXPECT_LT(Vec3::angle(trig->forward(), line[1] - line[0]), 1.0f) << move;
        last = k;
    }
}

TEST(SampleData, Level1IsDrivableFor10SecondsAtFullGas) {
    engine::World world;
    DriveOptions o;
    o.track = "Maps/Level_1";
    o.scripted = true;
    std::string error;
    ASSERT_TRUE(load_drive_sandbox(world, o, error)) << error;
    auto* vc = find_object_of_type<VehicleController>();
    ASSERT_NE(vc, nullptr);
    float min_y = 1e9;
    int airborne = 0;
    // 600 frames of 1/60 s are the 10 seconds. The loop sets no steering or pedals itself; the
    // sandbox's scripted driving supplies them.
    for (int f = 0; f < 600; ++f) {
        world.frame(1.0f / 60);
        min_y = std::min(min_y, vc->transform().position().y);
        // The comparison adds 1 for each frame with no wheel on the ground; fewer than 10 of the
        // 600 are accepted below, about a sixth of a second.
        airborne += vc->grounded_wheels() == 0;
    }
    Vec3 p = vc->transform().position();
    EXPECT_GT(min_y, 1.0f);
    EXPECT_LT(std::fabs(p.x), 1.5f);
    EXPECT_GT(p.z, 60.0f);
    EXPECT_LT(airborne, 10);
}

}  // namespace
