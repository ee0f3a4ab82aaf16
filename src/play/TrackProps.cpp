/*
 * Drives the moving and pulsing track objects and places sections and the finish gate on their
 * anchors. Most props work alone from their own update, but the Rotate_Round pieces share one
 * turning flag and one expected number, so a contact on one piece stops them all. MapPooling works
 * in two calls, FindFinishPoint and then MapPool, and shares anchor_snap with FinishGatePosition.
 * The registration at the end fills the fields from data files and rejects unusable values.
 */
#include "play/TrackProps.h"

#include <cmath>

#include "platform/Assets.h"
#include "platform/Globals.h"
#include "platform/Log.h"
#include "platform/Time.h"

// --- Rotate, Rotate_Fan ---

void Rotate::on_update() {
    // Scaling by the frame time keeps the speed independent of the frame rate: X = 90 turns 1.8
    // degrees in a 0.02 s frame.
    float t = Time::delta_time();
    transform().rotate(Vec3{X * t, Y * t, Z * t});
}

void Rotate_Fan::on_update() { transform().rotate(Vec3::forward(), 25 * Time::delta_time()); }

// --- Rotate_Round ---

bool Rotate_Round::Rotate = true;
int Rotate_Round::colliderName = 2;

namespace {
// Statics outlive a scene, so the shared values are also put back through the global reset.
const GlobalReset reset_round([] { Rotate_Round::ResetShared(); });
}

void Rotate_Round::ResetShared() {
    Rotate = true;
    colliderName = 2;
}

void Rotate_Round::declare_operations(OperationsOf<Rotate_Round>& ops) {
    ops.operation("StartRound", &Rotate_Round::StartRound);
}

// If another piece has already been created, the shared state is left as it is, so a piece added
// later cannot cut a stop short or restart the numbering.
void Rotate_Round::on_create() {
    // The first piece of a new set starts the shared state afresh.
    for (Rotate_Round* other : find_objects_of_type<Rotate_Round>(true))
        if (other != this && other->has_been_created()) return;
    ResetShared();
}

void Rotate_Round::StartRound() { Rotate = true; }

void Rotate_Round::on_update() {
    if (Rotate) transform().rotate(Vec3::forward(), Value * Time::delta_time());
}

void Rotate_Round::on_trigger_enter(const Contact& c) {
    // The object's name must be exactly the expected number. From the start value 2, only piece
    // "2" counts; its contact makes 3 the next number, and after "4" the count wraps from 5 to 1.
    // Contacts of the other pieces change nothing.
    if (c.other_tag != "Round" || object().name() != std::to_string(colliderName)) return;
    colliderName += 1;
    if (colliderName >= 5) colliderName = 1;
    Rotate = false;
    invoke_later("StartRound", 3);
}

// --- Helicopter ---

void Helicopter::on_begin() { sM = object().get_component<WaypointMover>(); }

// The index moves on before the pause, so the test fails on the next frame and the pause is asked
// for once. At 5, for example, it becomes 6 and the 5 s wait begins; left at 5, the pause would be
// requested again on each update.
void Helicopter::on_update() {
    if (!sM || sM->is_destroyed()) return;
    if (sM->current_waypoint() == 5) {
        sM->set_current_waypoint(6);
        sM->pause(5);
    } else if (sM->current_waypoint() == 3) {
        sM->set_current_waypoint(4);
        sM->pause(5);
    }
}

// --- Particle ---

void Particle::on_begin() {
    Collider = nullptr;
    // The member Collider hides the type of that name, hence the leading colons. The first capsule
    // found is used, and other collider shapes on the object are left alone.
    for (::Collider* c : object().get_components<::Collider>())
        if (c->shape == ColliderShape::Capsule) {
            Collider = c;
            break;
        }
    if (!Collider) Log::warning("Particle on \"" + object().name() + "\" has no capsule collider.");
    start_sequence("EnableCollider", EnableCollider());
}

// Repeats until stopped: 1.2 s on, then 3.8 s off, 5 s in all. Without a capsule it keeps waiting
// but switches nothing.
Sequence Particle::EnableCollider() {
    for (;;) {
        if (Collider) Collider->set_enabled(true);
        co_await wait_seconds(1.2f);
        if (Collider) Collider->set_enabled(false);
        co_await wait_seconds(3.8f);
    }
}

void Particle::on_disable() { stop_sequence("EnableCollider"); }

// --- Color_Points ---

void Color_Points::on_begin() {
    if (mat) clr32 = mat->color("_Color");
}

void Color_Points::on_physics_step() {
    // The value rises for one second and falls for the next: 0.25 s gives 0.25, 1.25 s gives 0.75
    // and 2 s gives 0. Red, blue and alpha stay as on_begin read them.
    clr = mathf::ping_pong(static_cast<float>(Time::time()), 1);
    clr32.g = clr;
    if (mat) mat->set_color("_Color", Color{clr32.r, clr, clr32.b, clr32.a});
}

// --- anchor snap, MapPooling, FinishGatePosition ---

void anchor_snap(Transform& object, Transform& anchor) {
    // The order matters. Attaching comes first, so that zero position and identity rotation are
    // measured from the anchor; detaching last with the world pose kept leaves the object there
    // instead of at the world origin.
    object.set_parent(&anchor, true);
    object.set_local_position(Vec3::zero());
    object.set_local_rotation(Quat::identity());
    object.set_parent(nullptr, true);
}

// Must run before MapPool, which uses the anchor stored here and does not search for it.
void MapPooling::FindFinishPoint() {
    SceneObject* anchor = SceneObject::find(path);
    finishPoint = anchor ? &anchor->transform() : nullptr;
    if (!finishPoint)
        Log::error((asset.empty() ? std::string("section") : asset) + " (object \"" +
                   object().name() + "\"): MapPooling path \"" + path +
                   "\" finds no object; the section cannot be moved.");
}

void MapPooling::MapPool() {
    if (!finishPoint) {
        Log::warning("MapPooling on \"" + object().name() + "\" has no anchor; the section stays.");
        return;
    }
    anchor_snap(transform(), *finishPoint);
}

std::function<SceneObject*()> FinishGatePosition::finish_gate_provider;

void FinishGatePosition::on_begin() {
    if (!finish_gate_provider) return;
    SceneObject* gate = finish_gate_provider();
    if (!gate || gate->is_destroyed()) return;
    // The gate is moved before it is activated, so it does not appear at its old place first.
    anchor_snap(gate->transform(), transform());
    gate->set_active(true);
}

// --- registry ---

void register_track_props() {
    using R = Behaviour&;
    BehaviourRegistry::add("Rotate", [](SceneObject& o, const FieldReader& f) -> R {
        auto& r = o.add_component<Rotate>();
        r.X = f.get_float("X", 0);
        r.Y = f.get_float("Y", 0);
        r.Z = f.get_float("Z", 0);
        return r;
    });
    BehaviourRegistry::add_plain<Rotate_Fan>("Rotate_Fan");
    BehaviourRegistry::add("Rotate_Round", [](SceneObject& o, const FieldReader& f) -> R {
        auto& r = o.add_component<Rotate_Round>();
        r.Value = f.get_float("Value", r.Value);
        return r;
    });
    BehaviourRegistry::add_plain<Helicopter>("Helicopter");
    BehaviourRegistry::add_plain<Particle>("Particle");
    BehaviourRegistry::add("Color_Points", [](SceneObject& o, const FieldReader& f) -> R {
        auto& c = o.add_component<Color_Points>();
        c.mat = f.get_material("mat");
        if (!f.has("mat")) f.reject("mat", "Color_Points needs a material");
        return c;
    });
    BehaviourRegistry::add_plain<Projectile>("Projectile");
    BehaviourRegistry::add("MapPooling", [](SceneObject& o, const FieldReader& f) -> R {
        auto& m = o.add_component<MapPooling>();
        m.path = f.get_string("path", "");
        if (m.path.empty()) f.reject("path", "MapPooling needs the path of its anchor");
        m.asset = f.get_string("@file", "");
        return m;
    });
    BehaviourRegistry::add_plain<FinishGatePosition>("FinishGatePosition");
    BehaviourRegistry::add("WaypointMover", [](SceneObject& o, const FieldReader& f) -> R {
        auto& m = o.add_component<WaypointMover>();
        m.waypoints = f.get_vec3_list("waypoints");
        m.speed = f.get_float("speed", m.speed);
        // Written as a negated comparison so that NaN is caught as well as negative numbers; both
        // are reported and replaced by 0.
        if (!(m.speed >= 0)) {
            f.reject("speed", "must not be negative");
            m.speed = 0;
        }
        m.loop = f.get_bool("loop", m.loop);
        m.face_direction = f.get_bool("face_direction", m.face_direction);
        return m;
    });
}
