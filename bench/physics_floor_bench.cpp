// What headless driving costs against the bare-physics floor of the same world.
//
// For a level, two runs side by side, each driving the bus at full gas from the sandbox's spawn
// pose and put back there (with 20 m/s forward) every 5 simulated seconds so that it stays on
// the road:
// - project: the real engine as `bus_stunt --headless --drive Maps/Level_N` runs it (world,
//   physics world, vehicle, behaviours), 60 frames per simulated second;
// - floor: a plain Bullet world holding copies of every Bullet object the engine made for the
//   level (static boxes, triggers, loose bodies, kinematic decks: the same shapes, poses,
//   masses, inertias, flags and collision groups), the decks turning as they were seen turning,
//   and a btRaycastVehicle with the bus's mass, hull and wheels, 50 fixed steps per simulated
//   second. The floor is built once by walking the engine's Bullet world after its first steps;
//   its timed loop touches Bullet only.
// Each iteration times one simulated second of each, alternating, so that machine noise hits
// both alike. The counters give milliseconds per simulated second and their ratio; at exit one
// line per level:
//   physics_floor Level_3: project X ms/sim-s, floor Y ms/sim-s, ratio R
// Level_44 is the level with the most objects.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/vehicle/VehicleSetup.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "scenes/DriveSandbox.h"

namespace {

// Taken from the engine so that both runs integrate with the same step length.
constexpr float kStep = engine::PhysicsWorld::Time_step;
// Both runs put the bus back on this period, counted in physics steps and not in frames.
constexpr int kStepsPerReset = 250;  // 5 simulated seconds
// Position of the bus object's origin. The floor's chassis is placed by its centre of mass, so
// FloorRun adds com_offset to this.
const btVector3 kSpawn(0, 1.6f, -12);
const btVector3 kResetVelocity(0, 0, 20);

// Collision groups of the floor: the engine's groups as its objects carry them, plus one of
// its own for road rails, which are solid to the bus but never ground for the wheel rays.
constexpr int kRayGroup = 8;
// Bullet lets a ray meet an object only when each one's group is in the other's mask. A rail's
// group 64 shares no bit with this mask (1 + 2 + 16 = 19), so wheel rays pass through rails.
constexpr int kRayMask = 1 | 2 | 16;  // dynamic, static and kinematic bodies
constexpr int kRailGroup = 64;

// ---------------------------------------------------------------- the project's run

struct ProjectRun {
    // Declared before physics, which is constructed from it.
    engine::World world;
    engine::PhysicsWorld physics{world};
    engine::AssetLoader loader;
    VehicleController* vc = nullptr;
    RigidBody* rb = nullptr;
    std::array<Vec3, 4> mounts{};  // the wheels' local positions as loaded
    std::string error;
    // The engine's step count as of the last frame, kept to notice when a reset boundary is
    // crossed.
    int steps = 0;

    // A failed load is reported through error and leaves vc or rb null, so the caller must check
    // error before it calls reset_bus or run_second.
    explicit ProjectRun(const std::string& track) {
        world.add_system(&physics);
        loader.install();
        DriveOptions o;
        o.track = track;
        o.scripted = true;  // headless with no inputs file: full gas straight ahead
        if (!load_drive_sandbox(world, o, error)) return;
        vc = find_object_of_type<VehicleController>();
        if (vc) rb = vc->object().get_component<RigidBody>();
        if (!vc || !rb) {
            error = track + ": no bus";
            return;
        }
        // An empty wheel slot leaves its mount at zero. FloorRun::build_vehicle skips the same
        // slots, so that zero is not used.
        for (size_t i = 0; i < 4; ++i)
            if (vc->wheels[i]) mounts[i] = vc->wheels[i]->object().transform().local_position();
    }
    // Clears the spin as well as setting the forward speed, so that a bus which had begun to turn
    // or tip starts straight again.
    void reset_bus() {
        Transform& t = vc->object().transform();
        t.set_position({kSpawn.x(), kSpawn.y(), kSpawn.z()});
        t.set_rotation(Quat::identity());
        rb->set_velocity({kResetVelocity.x(), kResetVelocity.y(), kResetVelocity.z()});
        rb->set_angular_velocity({});
    }
    // One simulated second: 60 headless frames, 50 physics steps.
    void run_second() {
        for (int f = 0; f < 60; ++f) {
            world.frame(1.0f / 60.0f);
            uint64_t done = physics.steps_done();
            // Compares quotients because 60 frames share 50 steps, so some frames make no step.
            // Going from 249 to 250 changes the quotient from 0 to 1 and resets once; a following
            // frame that stays at 250 sees 1 on both sides and does nothing, where a remainder
            // test would reset again.
            if (done / kStepsPerReset != static_cast<uint64_t>(steps) / kStepsPerReset) reset_bus();
            steps = static_cast<int>(done);
        }
    }
};

// ---------------------------------------------------------------- the floor

std::unique_ptr<btCollisionShape> clone_shape(const btCollisionShape* s,
                                              std::vector<std::unique_ptr<btCollisionShape>>& keep);

// Clones a shape and hands its ownership to keep. The raw pointer stays valid while keep grows,
// because only the unique_ptr moves and not the shape. It calls clone_shape and is called back by
// it for the children of compounds.
btCollisionShape* clone_into(const btCollisionShape* s,
                             std::vector<std::unique_ptr<btCollisionShape>>& keep) {
    auto c = clone_shape(s, keep);
    btCollisionShape* raw = c.get();
    keep.push_back(std::move(c));
    return raw;
}

// Rebuilds a shape from what its type exposes, then sets margin and scaling in one place for all
// types. The caller owns the result; the children of a compound go into keep instead, since
// Bullet's compound holds them by plain pointer.
std::unique_ptr<btCollisionShape> clone_shape(
    const btCollisionShape* s, std::vector<std::unique_ptr<btCollisionShape>>& keep) {
    std::unique_ptr<btCollisionShape> out;
    switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            auto* b = static_cast<const btBoxShape*>(s);
            // The constructor expects the outer size and takes the margin off itself. A half
            // extent of 1 with a margin of 0.04 is stored as 0.96 and still collides at 1; passing
            // the reduced size would shrink the box.
            auto c = std::make_unique<btBoxShape>(b->getHalfExtentsWithMargin());
            out = std::move(c);
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            out =
                std::make_unique<btSphereShape>(static_cast<const btSphereShape*>(s)->getRadius());
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            // The constructors take the full distance between the cap centres, so a half height of
            // 0.5 becomes 1. The up axis picks the class: 0 is X, 2 is Z, otherwise Y.
            btScalar r = c->getRadius(), h = 2 * c->getHalfHeight();
            if (c->getUpAxis() == 0)
                out = std::make_unique<btCapsuleShapeX>(r, h);
            else if (c->getUpAxis() == 2)
                out = std::make_unique<btCapsuleShapeZ>(r, h);
            else
                out = std::make_unique<btCapsuleShape>(r, h);
            break;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            auto* h = static_cast<const btConvexHullShape*>(s);
            auto c = std::make_unique<btConvexHullShape>();
            // Unscaled points are copied because the scaling is applied at the end. Passing false
            // puts off the bounds update, which is then done once for the whole hull.
            for (int i = 0; i < h->getNumPoints(); ++i)
                c->addPoint(h->getUnscaledPoints()[i], false);
            c->recalcLocalAabb();
            out = std::move(c);
            break;
        }
        case MULTI_SPHERE_SHAPE_PROXYTYPE: {
            auto* m = static_cast<const btMultiSphereShape*>(s);
            std::vector<btVector3> pos;
            std::vector<btScalar> rad;
            for (int i = 0; i < m->getSphereCount(); ++i) {
                pos.push_back(m->getSpherePosition(i));
                rad.push_back(m->getSphereRadius(i));
            }
            out = std::make_unique<btMultiSphereShape>(pos.data(), rad.data(), m->getSphereCount());
            break;
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            auto* m = static_cast<const btCompoundShape*>(s);
            // The false leaves out the compound's own bounds tree over its children.
            auto c = std::make_unique<btCompoundShape>(false, m->getNumChildShapes());
            for (int i = 0; i < m->getNumChildShapes(); ++i)
                c->addChildShape(m->getChildTransform(i), clone_into(m->getChildShape(i), keep));
            out = std::move(c);
            break;
        }
        // Any other type becomes a sphere of radius 0.5: the object still takes part in the world,
        // but not with its own geometry.
        default:
            out = std::make_unique<btSphereShape>(0.5f);
            break;
    }
    out->setMargin(s->getMargin());
    out->setLocalScaling(s->getLocalScaling());
    return out;
}

// Wheel rays of the floor's vehicle: the engine's ray group (triggers and rails are not ground)
// and never the bus's own hull.
struct FloorRaycaster : btVehicleRaycaster {
    // Both pointers are borrowed and are set by build_vehicle before the first step casts a ray.
    btDynamicsWorld* world = nullptr;
    const btCollisionObject* self = nullptr;
    // Returns the body that was hit, or null when the wheel is in the air; result is filled in
    // only for a hit. Only the nearest object the filter admits is considered.
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        struct Closest : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            Closest(const btVector3& f, const btVector3& t, const btCollisionObject* s)
                : ClosestRayResultCallback(f, t), self(s) {}
            bool needsCollision(btBroadphaseProxy* p) const override {
                // Dropped before the ray is tested against it, so the hull can't be the nearest
                // hit and hide the road below.
                if (p->m_clientObject == self) return false;
                return ClosestRayResultCallback::needsCollision(p);
            }
        } cb(from, to, self);
        cb.m_collisionFilterGroup = kRayGroup;
        cb.m_collisionFilterMask = kRayMask;
        world->rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
        // A nearest hit that is no rigid body, or one without contact response, counts as no
        // ground, even if solid ground lies behind it.
        if (!body || !body->hasContactResponse()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }
};

// The bare Bullet side of the comparison. The constructor copies the engine's objects and then
// builds the vehicle; after that step() needs nothing from ProjectRun. The world is constructed
// from the four Bullet parts declared before it.
struct FloorRun {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Owns every cloned shape, children of compounds included, as Bullet's bodies only point to
    // them.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    // A deck turning about a fixed axis through `pivot`.
    struct Turning {
        btRigidBody* body;
        // The length of omega is the turning rate in radians per second. It is above zero for each
        // entry, since the constructor records no slower deck, and step() relies on that when it
        // divides by it.
        btVector3 pivot, omega;
    };
    std::vector<Turning> turning;
    btRigidBody* chassis = nullptr;
    btVector3 com_offset{0, 0, 0};  // chassis centre of mass in bus coordinates
    FloorRaycaster raycaster;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btRaycastVehicle> vehicle;
    // The force is for one wheel; the speed is in metres per second.
    float engine_force = 0, top_speed = 0;
    int steps = 0;
    int statics = 0, triggers = 0, loose = 0, kinematic = 0;

    // Needs a project run that loaded without error and has already made its Bullet objects. The
    // bus is left out of the walk and built last as a vehicle.
    FloorRun(ProjectRun& p) {
        // Set before any body is added, because addRigidBody gives each dynamic body the world's
        // gravity at that moment.
        world.setGravity(btVector3(0, engine::PhysicsWorld::kGravity, 0));
        // Bullet then refreshes bounds of active objects only. Code here that moves a body by hand
        // therefore calls updateSingleAabb itself.
        world.setForceUpdateAllAabbs(false);
        btRigidBody* bus = p.physics.bullet_body(*p.rb);
        btCollisionObjectArray& all = p.physics.bullet_world().getCollisionObjectArray();
        for (int i = 0; i < all.size(); ++i) {
            btCollisionObject* src = all[i];
            if (src == bus) continue;
            int group = src->getBroadphaseHandle()->m_collisionFilterGroup;
            int mask = src->getBroadphaseHandle()->m_collisionFilterMask;
            Collider* col = p.physics.collider_of(src);
            // Only rails in the static group (bit 2) are regrouped. They also lose the ray bit
            // from their mask, so the filter rejects wheel rays from both sides.
            if (col && col->object().layer() == engine::kRailLayer && (group & 2)) {
                group = kRailGroup;
                mask &= ~kRayGroup;
            }
            // Rails have left group 2, so a dynamic object whose mask names only that group would
            // no longer meet them. Adding the rail bit keeps them solid to it.
            if (group & 1) mask |= kRailGroup;
            btCollisionShape* shape = clone_into(src->getCollisionShape(), shapes);
            if (const btRigidBody* rb = btRigidBody::upcast(src)) {
                btScalar inv = rb->getInvMass();
                btVector3 ii = rb->getInvInertiaDiagLocal();
                // Bullet hands out inverse mass and inertia but is constructed from the plain
                // values. An inverse of 0.25 gives 4, while 0, meaning immovable, stays 0, which
                // is also how the constructor expresses it.
                auto invert = [](btScalar x) { return x != 0 ? 1 / x : btScalar(0); };
                btRigidBody::btRigidBodyConstructionInfo ci(
                    invert(inv), nullptr, shape,
                    btVector3(invert(ii.x()), invert(ii.y()), invert(ii.z())));
                // There is no motion state, so the starting pose has to come from here.
                ci.m_startWorldTransform = rb->getWorldTransform();
                ci.m_friction = rb->getFriction();
                ci.m_restitution = rb->getRestitution();
                ci.m_linearDamping = rb->getLinearDamping();
                ci.m_angularDamping = rb->getAngularDamping();
                auto body = std::make_unique<btRigidBody>(ci);
                // The flags must be in place before addRigidBody, which reads them to tell static
                // and kinematic bodies from dynamic ones and to decide whether the body gets the
                // world's gravity.
                body->setCollisionFlags(rb->getCollisionFlags());
                body->setActivationState(rb->getActivationState());
                body->setFlags(rb->getFlags());
                body->setLinearFactor(rb->getLinearFactor());
                body->setAngularFactor(rb->getAngularFactor());
                body->setCcdMotionThreshold(rb->getCcdMotionThreshold());
                body->setCcdSweptSphereRadius(rb->getCcdSweptSphereRadius());
                body->setLinearVelocity(rb->getLinearVelocity());
                body->setAngularVelocity(rb->getAngularVelocity());
                world.addRigidBody(body.get(), group, mask);
                // Such a body got no gravity from the world when it was added, so its own is
                // carried over.
                if (rb->getFlags() & BT_DISABLE_WORLD_GRAVITY) body->setGravity(rb->getGravity());
                if (rb->isKinematicObject()) {
                    ++kinematic;
                    btVector3 w = rb->getAngularVelocity(), v = rb->getLinearVelocity();
                    // A point at offset r from a fixed axis moves with v = w x r, so w x v / |w|²
                    // leads from the deck's origin back to the axis. With w = (0, 2, 0) and v =
                    // (0, 0, -6) that is (-12, 0, 0) / 4 = (-3, 0, 0): the pivot lies 3 units away
                    // along -x. Decks turning at 1e-6 rad/s or less are not recorded and stand
                    // still in the floor.
                    if (w.length2() > 1e-12f)
                        turning.push_back(
                            {body.get(),
                             rb->getWorldTransform().getOrigin() + w.cross(v) / w.length2(), w});
                } else if (inv > 0) {
                    ++loose;
                } else {
                    ++statics;
                }
                objects.push_back(std::move(body));
            } else {
                // Collision objects that are not rigid bodies are copied with their flags and
                // filters, and counted as triggers.
                auto o = std::make_unique<btCollisionObject>();
                o->setCollisionShape(shape);
                o->setCollisionFlags(src->getCollisionFlags());
                o->setWorldTransform(src->getWorldTransform());
                o->setActivationState(src->getActivationState());
                world.addCollisionObject(o.get(), group, mask);
                ++triggers;
                objects.push_back(std::move(o));
            }
        }
        build_vehicle(p, *bus);
    }

    // Builds the chassis from the engine's bus body and hangs the wheels on it. The inverse mass
    // and each inverse inertia are divided into 1 with no test for zero, so the bus has to be a
    // dynamic body that can turn about all three axes.
    void build_vehicle(ProjectRun& p, const btRigidBody& bus) {
        const VehicleTuning& t = p.vc->tuning;
        btCollisionShape* hull = clone_into(bus.getCollisionShape(), shapes);
        btVector3 ii = bus.getInvInertiaDiagLocal();
        btRigidBody::btRigidBodyConstructionInfo ci(1 / bus.getInvMass(), nullptr, hull,
                                                    btVector3(1 / ii.x(), 1 / ii.y(), 1 / ii.z()));
        ci.m_friction = bus.getFriction();
        ci.m_restitution = bus.getRestitution();
        ci.m_linearDamping = bus.getLinearDamping();
        ci.m_angularDamping = bus.getAngularDamping();
        auto body = std::make_unique<btRigidBody>(ci);
        chassis = body.get();
        // A chassis that came to rest could otherwise be put to sleep and stop answering the
        // engine force.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        chassis->setCcdMotionThreshold(bus.getCcdMotionThreshold());
        chassis->setCcdSweptSphereRadius(bus.getCcdSweptSphereRadius());
        const int group = bus.getBroadphaseHandle()->m_collisionFilterGroup;
        // The rails' masks are not widened for the bus, but their group is new, so the bus has to
        // name it here to hit them.
        const int mask = bus.getBroadphaseHandle()->m_collisionFilterMask | kRailGroup;
        world.addRigidBody(chassis, group, mask);
        objects.push_back(std::move(body));
        const Vec3 com = p.rb->center_of_mass;
        // Must be known before the wheels are mounted and before reset_bus, which both convert
        // from bus coordinates to the centre of mass.
        com_offset = btVector3(com.x, com.y, com.z);

        tuning.m_suspensionStiffness = t.suspension_stiffness;
        tuning.m_suspensionCompression = t.suspension_compression;
        tuning.m_suspensionDamping = t.suspension_damping;
        // Bullet wants the travel in centimetres: a rest length of 0.3 m becomes 30.
        tuning.m_maxSuspensionTravelCm = t.suspension_rest * 100;
        raycaster.world = &world;
        raycaster.self = chassis;
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, &raycaster);
        // Right, up and forward are the x, y and z axes.
        vehicle->setCoordinateSystem(0, 1, 2);
        for (size_t i = 0; i < 4; ++i) {
            WheelCollider* w = p.vc->wheels[i];
            if (!w) continue;
            Vec3 m = p.mounts[i];
            // Bullet measures wheel positions from the centre of mass. A mount at y = -0.6 with
            // the centre at y = -0.4 ends up at -0.2.
            btVector3 mount = btVector3(m.x, m.y, m.z) - com_offset;
            // Suspension points down and the axle along -x; the first two slots are the front
            // wheels. The reference is used at once, as adding another wheel may move the stored
            // ones.
            btWheelInfo& info = vehicle->addWheel(mount, btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                  t.suspension_rest, w->radius, tuning, i < 2);
            info.m_rollInfluence = t.roll_influence;
        }
        // As an action, the vehicle is updated by the world inside each step, so step() doesn't
        // call it.
        world.addAction(vehicle.get());
        // The total force is shared out among the wheels that were added: 8000 over four wheels is
        // 2000 each. The lower bound of 1 avoids a division by zero when there are none.
        engine_force = t.engine_force / std::max(1, vehicle->getNumWheels());
        top_speed = t.max_speed_kmh / 3.6f;
        reset_bus();
    }

    // Same pose and speed as ProjectRun::reset_bus, but for the centre of mass: with an offset of
    // -0.4 in y the body goes to y = 1.2. The broadphase bounds are moved at once, and the
    // suspension is reset so that the wheels don't keep their state from the old place.
    void reset_bus() {
        btTransform pose(btQuaternion::getIdentity(), kSpawn + com_offset);
        chassis->setWorldTransform(pose);
        chassis->setInterpolationWorldTransform(pose);
        chassis->setLinearVelocity(kResetVelocity);
        chassis->setAngularVelocity(btVector3(0, 0, 0));
        world.updateSingleAabb(chassis);
        vehicle->resetSuspension();
    }

    // Moves the decks first, so that the vehicle and contacts of this step see their new poses,
    // then sets the gas, steps, and resets the bus after every 250th step.
    void step() {
        for (const Turning& d : turning) {
            btTransform cur = d.body->getWorldTransform();
            btScalar w = d.omega.length();
            // The angle covered in one step: 0.5 rad/s over 0.02 s is 0.01 rad. Both the deck's
            // rotation and its offset from the pivot are turned by it.
            btQuaternion turn(d.omega / w, w * kStep);
            btTransform next(turn * cur.getRotation(),
                             d.pivot + quatRotate(turn, cur.getOrigin() - d.pivot));
            // Bullet derives a kinematic body's velocity from the difference between this
            // transform and the world transform. Holding the old pose here makes the deck carry
            // what stands on it instead of appearing to be at rest.
            d.body->setInterpolationWorldTransform(cur);
            d.body->setWorldTransform(next);
            world.updateSingleAabb(d.body);
        }
        // The gas is cut once the top speed is reached, judged by the speed from the vehicle's
        // last update.
        float gas = vehicle->getCurrentSpeedKmHour() / 3.6f < top_speed ? engine_force : 0.0f;
        for (int i = 0; i < vehicle->getNumWheels(); ++i) vehicle->applyEngineForce(gas, i);
        // Time passed and fixed step are equal and one substep is allowed, so each call makes
        // exactly one step with no remainder.
        world.stepSimulation(kStep, 1, kStep);
        if (++steps % kStepsPerReset == 0) reset_bus();
    }
    void run_second() {
        for (int i = 0; i < 50; ++i) step();
    }
    // Wheels whose ray found ground in the last update, for comparison with the engine's
    // grounded_wheels().
    int grounded() const {
        int n = 0;
        for (int i = 0; i < vehicle->getNumWheels(); ++i)
            n += vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
        return n;
    }
};

// ---------------------------------------------------------------- the benchmark

struct Figures {
    double project_ms = 0, floor_ms = 0;
    int64_t iterations = 0;
};
// Results outlive the benchmark function here so that main can print them. The map's key order is
// also the order of the printed lines.
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> f;
    return f;
}

// Loads the level, lets the engine run until its bodies exist, and only then copies them. Setup is
// outside the timed loop, and a failed load skips the level without storing any figures.
void BM_DrivingAgainstFloor(benchmark::State& state, const std::string& level) {
    auto project = std::make_unique<ProjectRun>("Maps/" + level);
    if (!project->error.empty()) {
        state.SkipWithError(project->error.c_str());
        return;
    }
    project->world.run_frames(3);  // the engine has made its Bullet objects
    // The few frames above have moved the bus, so it is put back to start level with the floor's
    // bus.
    project->reset_bus();
    auto floor = std::make_unique<FloorRun>(*project);
    using clock = std::chrono::steady_clock;
    double project_s = 0, floor_s = 0;
    double project_grounded = 0, floor_grounded = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        project->run_second();
        auto t1 = clock::now();
        floor->run_second();
        auto t2 = clock::now();
        project_s += std::chrono::duration<double>(t1 - t0).count();
        floor_s += std::chrono::duration<double>(t2 - t1).count();
        // Sampled once at the end of each simulated second, outside the timed spans. Similar
        // averages on both sides show that the two buses are driving on the road alike.
        project_grounded += project->vc->grounded_wheels();
        floor_grounded += floor->grounded();
    }
    const double n = static_cast<double>(state.iterations());
    Figures f{project_s * 1000 / n, floor_s * 1000 / n, state.iterations()};
    state.counters["project_ms_per_sim_s"] = f.project_ms;
    state.counters["floor_ms_per_sim_s"] = f.floor_ms;
    state.counters["ratio"] = f.floor_ms > 0 ? f.project_ms / f.floor_ms : 0;
    state.counters["static"] = floor->statics;
    state.counters["triggers"] = floor->triggers;
    state.counters["loose"] = floor->loose;
    state.counters["kinematic"] = floor->kinematic;
    state.counters["project_grounded"] = project_grounded / n;
    state.counters["floor_grounded"] = floor_grounded / n;
    Figures& kept = figures()[level];
    // The library may call this function several times with growing iteration counts. The longest
    // run is kept, and a later one of equal length replaces it.
    if (f.iterations >= kept.iterations) kept = f;
}
BENCHMARK_CAPTURE(BM_DrivingAgainstFloor, Level_3, std::string("Level_3"))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_DrivingAgainstFloor, Level_44, std::string("Level_44"))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

// Written out instead of using BENCHMARK_MAIN, so that the summary can follow the library's own
// report. Levels that were filtered out or skipped have no entry and print no line.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& [level, f] : figures())
        std::printf("physics_floor %s: project %.3f ms/sim-s, floor %.3f ms/sim-s, ratio %.2f\n",
                    level.c_str(), f.project_ms, f.floor_ms,
                    f.floor_ms > 0 ? f.project_ms / f.floor_ms : 0.0);
    return 0;
}
