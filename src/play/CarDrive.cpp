#include "play/CarDrive.h"

#include <cmath>

#include "common/BGSound.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Time.h"
#include "play/Controls_Panel.h"
#include "play/Crashed_Panel.h"
#include "play/Game_Manager.h"
#include "play/LevelComplete_Panel.h"
#include "play/TrackProps.h"
#include "progress/ProgressKeys.h"

namespace {
constexpr int kPoolingMaxDegrees = 15;  // whole degrees off the trigger's way still accepted

bool endless_mode() { return Progress::StoredRunMode() == Progress::RunMode::Endless; }

// The angle between two directions in degrees, 0..180.
float angle_between(Vec3 a, Vec3 b) {
    float la = a.length(), lb = b.length();
    if (la <= 0 || lb <= 0) return 0;
    float c = Vec3::dot(a, b) / (la * lb);
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    return std::acos(c) * 180.0f / 3.14159265358979f;
}

// The endless section that holds `o` (one of the ring's roots), or null.
SceneObject* section_of(const Game_Manager& gm, SceneObject& o) {
    for (Transform* t = &o.transform(); t; t = t->parent())
        for (const Ref<SceneObject>& section : gm.endlessMaps)
            if (section.get() == &t->object()) return &t->object();
    return nullptr;
}
}  // namespace

void CarDrive::declare_operations(OperationsOf<CarDrive>& ops) {
    ops.operation("ResumeGame", &CarDrive::ResumeGame).operation("TimeZero", &CarDrive::TimeZero);
}

void CarDrive::on_begin() {
    busController = object().get_component<VehicleController>();
    SavePoint = transform().position();
    RotateValue = transform().local_euler_angles().y;
    if (!busController) {
        Log::error("The bus \"" + object().name() + "\" has no VehicleController.");
        return;
    }
    FrontLeftWheel = busController->wheels[0];
    FrontRightWheel = busController->wheels[1];
    RearLeftWheel = busController->wheels[2];
    RearRightWheel = busController->wheels[3];
}

void CarDrive::on_update() {
    WheelCollider* wheels[4] = {FrontLeftWheel, FrontRightWheel, RearLeftWheel, RearRightWheel};
    for (int i = 0; i < 4; ++i)
        if (wheels[i] && wheels[i]->get_ground_hit(wheelHits[i])) {
            timer = 0;
            Hited = true;
            return;
        }
    Hited = false;
    Game_Manager* gm = Game_Manager::instance.get();
    if (!gm || gm->gameOver) return;
    timer += Time::delta_time();
    if (timer > kFallSeconds) {
        timer = 0;
        gm->crashed_Panel->GameCrashed();
    }
}

void CarDrive::on_trigger_enter(const Contact& c) {
    Game_Manager* gm = Game_Manager::instance.get();
    if (!gm || gm->gameOver || !c.other_object) return;
    const std::string& tag = c.other_tag;
    if (tag == "Waypoint") {
        checkpoint_reached(c);
    } else if (tag == "Particle") {
        gm->crashed_Panel->crashed = 0;  // a hazard leaves no free respawn
        gm->crashed_Panel->GameCrashed();
    } else if (tag == "FinishPoint") {
        gm->levelComplete_panel->parent = c.other_object;
        gm->levelComplete_panel->GameWin();
    } else if (tag == "PoolForward") {
        pool_forward(c);
    }
}

void CarDrive::checkpoint_reached(const Contact& c) {
    Game_Manager& gm = *Game_Manager::instance;
    SceneObject& point = *c.other_object;
    point.set_active(false);
    SavePoint = point.transform().position();
    if (endless_mode()) {
        RotateValue = point.transform().euler_angles().y;
        savePointSection = section_of(gm, point);
        if (!oldCheckpoint) {
            oldCheckpoint = &point;
        } else if (oldCheckpoint.get() != &point) {
            start_sequence("activeCheckpoint", activeCheckpoint(oldCheckpoint));
            oldCheckpoint = &point;
        }
    } else {
        RotateValue = point.transform().local_euler_angles().y;
    }
    SavePoint.y += 1;
    if (gm.SavePoint) gm.SavePoint->play();
    if (BGSound* sound = BGSound::Instance())
        if (sound->CheckPoint) sound->CheckPoint->play();
}

Sequence CarDrive::activeCheckpoint(Ref<SceneObject> temp) {
    co_await wait_seconds(kCheckpointBack);
    if (temp) temp->set_active(true);
    stop_sequence("activeCheckpoint");
}

void CarDrive::pool_forward(const Contact& c) {
    Game_Manager& gm = *Game_Manager::instance;
    Transform& trigger = c.other_object->transform();
    int angle = static_cast<int>(angle_between(transform().forward(), trigger.forward()));
    Transform* section = trigger.parent();
    if (angle > kPoolingMaxDegrees || !section || section->object().name() == gm.MapPoolName)
        return;
    if (static_cast<size_t>(gm.MapPoolNo) >= gm.endlessMaps.size()) return;  // not endless
    SceneObject& moved = *gm.endlessMaps[gm.MapPoolNo];
    if (auto* pooling = moved.get_component<MapPooling>()) pooling->MapPool();
    keep_save_point_on_road(moved, *c.other_object);
    // Next in turn, wrapping after the last section; the name follows the number.
    gm.MapPoolNo += 1;
    if (static_cast<size_t>(gm.MapPoolNo) >= gm.endlessMaps.size()) gm.MapPoolNo = 0;
    gm.MapPoolName = std::to_string(gm.MapPoolNo);
}

// A save point is a world position: once its section has moved ahead nothing is left under it.
// It then moves to the pooling trigger just passed, on the section the bus has entered, which
// stays in place until the bus enters the next one. The spawn pose has no section recorded; it
// lies on section 0, which the first move takes ahead, so that move takes the save point along.
void CarDrive::keep_save_point_on_road(SceneObject& moved, SceneObject& trigger) {
    if (savePointSection && savePointSection.get() != &moved) return;
    const Transform& t = trigger.transform();
    SavePoint = t.position();
    SavePoint.y += 1;
    RotateValue = t.euler_angles().y;
    savePointSection = section_of(*Game_Manager::instance, trigger);
}

void CarDrive::on_collision_enter(const Contact& c) {
    Game_Manager* gm = Game_Manager::instance.get();
    if (c.other_tag != "Obstacle" || !gm || gm->gameOver || !c.other_object) return;
    c.other_object->set_tag("Untagged");  // further contact with it costs nothing for 2 s
    start_sequence("tagObject", tagObject(c.hit_object()));
    gm->controls_Panel->ReduceLife();
}

Sequence CarDrive::tagObject(Ref<SceneObject> temp) {
    co_await wait_seconds(kObstacleRetag);
    if (temp) temp->set_tag("Obstacle");
    stop_sequence("tagObject");
}

void CarDrive::ResumeGame() {
    RigidBody* body = object().get_component<RigidBody>();
    if (body) {
        body->set_velocity(Vec3::zero());
        body->freeze_all();
    }
    transform().set_rotation(Quat::euler({0, RotateValue, 0}));
    transform().set_position(SavePoint);
    if (busController) busController->can_control = true;
    if (body) {
        body->freeze_all();
        body->release_all();
    }
}

void CarDrive::TimeZero() {
    if (Game_Manager* gm = Game_Manager::instance.get())
        if (gm->carScript)
            if (auto* body = gm->carScript->object().get_component<RigidBody>()) body->freeze_all();
    cancel_invoke("TimeZero");
}
