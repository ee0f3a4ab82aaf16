#pragma once
// The physics world's state behind PhysicsWorld: Bullet's world, the records of the colliders
// and rigid bodies it mirrors, the touching pairs, and the passes of a step's sync. Internal to
// engine/physics/.
#include <unordered_map>

#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace physics_detail {

// Bullet's default pools hold 4096 contact manifolds and collision algorithms, made and zeroed
// up front: 3.6 MB and a few milliseconds at every start. A track's busiest moment needs a few
// hundred; past the pool Bullet allocates from the heap, which gives the same results.
inline btDefaultCollisionConstructionInfo collision_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    using BodyRec = physics_detail::BodyRec;
    using ColRec = physics_detail::ColRec;
    using PairKey = physics_detail::PairKey;
    using ShapeKey = physics_detail::ShapeKey;

    physics_detail::PairFilter pair_filter;
    btDefaultCollisionConfiguration config{physics_detail::collision_pools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    uint64_t next_id = 1;
    std::vector<std::unique_ptr<ColRec>> colliders;  // attach order
    std::unordered_map<uint64_t, ColRec*> by_id;
    std::unordered_map<const Collider*, ColRec*> by_collider;
    std::vector<std::unique_ptr<BodyRec>> bodies;  // rigid bodies, attach order
    std::unordered_map<const RigidBody*, BodyRec*> by_rb;
    uint64_t body_epoch = 0;  // increases when a rigid body is attached or destroyed
    // The counters as the last step left them: all unchanged means no object changed its
    // parent or activity, no rigid body came or went and no quiet collider's pose changed.
    uint64_t seen_hierarchy = ~0ull, seen_activity = ~0ull, seen_watched = ~0ull, seen_body = ~0ull;
    std::vector<BodyRec::Part> scratch_parts;
    // Pairs touching after the last step, sorted; and the scratch list of the next one.
    std::vector<PairKey> current_pairs, next_pairs;
    std::vector<PairKey> entered;

    Impl();

    // --- Bullet objects in and out of the world (PhysicsWorld.cpp)
    void remove_from_world(BodyRec& b);
    void add_to_world(BodyRec& b);
    void drop_pairs(uint64_t id);
    Collider* resolve(const BodyRec* b, int index) const;
    // The id of what resolve() finds (0 for nothing). A fixed collider's or trigger's object
    // lives only as long as its collider's record; a rigid body's list may still name
    // colliders gone since its last rebuild.
    uint64_t resolve_id(const BodyRec* b, int index) const;
    static bool has_pair(const std::vector<PairKey>& sorted, const PairKey& k);
    // Adds k to a sorted list unless it is there; false when it was.
    static bool add_pair(std::vector<PairKey>& sorted, const PairKey& k);

    // --- The sync before each step, pass by pass (PhysicsSync.cpp)
    // Empties the bodies' live collider lists; true when the step is calm (see seen_*).
    bool start_sync(uint64_t hierarchy_epoch);
    // Fixed colliders and triggers: one Bullet object each; solid colliders of a rigid body
    // are listed on its record instead.
    void sync_colliders(uint64_t hierarchy_epoch, bool calm, const World& w, float step);
    void sync_collider(ColRec& r, uint64_t hierarchy_epoch, bool calm, const World& w, float step);
    // A quiet collider with nothing changed stays so (true); else it is quiet no more.
    bool stays_quiet(ColRec& r, uint64_t hierarchy_epoch, bool calm);
    bool owner_fresh(const ColRec& r, uint64_t hierarchy_epoch) const;
    void refresh_owner(ColRec& r, uint64_t hierarchy_epoch);
    // A solid collider of a rigid body: its own object goes, and it joins the body's list.
    void join_owner(ColRec& r, bool live);
    void remove_standalone(ColRec& r);
    // A new Bullet object for a fixed collider or trigger built from `key`.
    void build_standalone(ColRec& r, const ShapeKey& key);
    // Takes the object's pose stamp; true when its pose really changed.
    static bool note_standalone_move(BodyRec& b, const Collider& c);
    void make_standalone_kinematic(BodyRec& b, btRigidBody* body, bool moved);
    void insert_standalone(BodyRec& b, btRigidBody* body, const Collider& c, const ShapeKey& key);
    // Moves it, holds a kinematic one still, or lets a fixed one go quiet.
    void follow_standalone(ColRec& r, BodyRec& b, btRigidBody* body, bool moved, const Collider& c,
                           const ShapeKey& key, const World& w, float step);
    void note_counters_seen(uint64_t hierarchy_epoch);

    // Rigid bodies: a convex shape or a compound of their colliders.
    void sync_bodies(const World& w, float step);
    void sync_body(BodyRec& b, const World& w, float step);
    void remove_body(BodyRec& b);
    // The body's live colliders with their poses relative to it, in scratch_parts.
    std::vector<BodyRec::Part>& gather_parts(BodyRec& b, const SceneObject& ro);
    // Replaces the body's Bullet body by one built from `parts`, keeping its velocities.
    btRigidBody* rebuild_body(BodyRec& b, btRigidBody* body,
                              const std::vector<BodyRec::Part>& parts, float mass, bool kinematic,
                              Vec3 rpos, Quat rrot);
    // Shapes relative to the centre of mass; returns the inertia summed from the parts.
    btVector3 build_body_shape(BodyRec& b, const std::vector<BodyRec::Part>& parts, float mass);
    std::unique_ptr<btRigidBody> make_bullet_body(BodyRec& b, bool kinematic, float mass,
                                                  const btVector3& inertia, const btVector3& lin,
                                                  const btVector3& ang, Vec3 rpos, Quat rrot);
    void reinsert_body(BodyRec& b, btRigidBody* body, const SceneObject& ro, Vec3 rpos, Quat rrot);
    // Game code moved the object: teleport (kinematic bodies move with velocity).
    void follow_game_move(BodyRec& b, btRigidBody* body, const SceneObject& ro, bool kinematic,
                          Vec3 rpos, Quat rrot, const World& w, float step);
    // Frozen or free, after the rigid body's settings changed.
    void apply_body_config(BodyRec& b, btRigidBody* body, const RigidBody& rb, Vec3 rpos,
                           Quat rrot);
    // Damping, velocities set by game code, and the force and impulse of this step.
    static void apply_body_inputs(btRigidBody* body, RigidBody& rb);
};

}  // namespace engine
