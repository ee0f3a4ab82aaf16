#pragma once
// What the physics world keeps for each collider and rigid body it mirrors in Bullet, and the
// conversions and collision groups its files share. Internal to engine/physics/.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/runtime/World.h"
#include "platform/Physics.h"

namespace engine::physics_detail {

// Collision groups: dynamic bodies meet everything; static and kinematic ground meets dynamic
// bodies and rays. Triggers meet dynamic, kinematic and static colliders, except that a trigger
// that never moves does not meet static colliders (static against static: neither can enter
// the other). A trigger moves when it belongs to a rigid body or game code has moved it.
constexpr int kGroupDynamic = 1;
constexpr int kGroupFixed = 2;    // static colliders
constexpr int kGroupTrigger = 4;  // triggers that never moved
constexpr int kRayGroup = 8;
constexpr int kGroupKinematic = 16;      // kinematic bodies, fixed colliders that moved
constexpr int kGroupMovingTrigger = 32;  // triggers of rigid bodies or moved by game code
constexpr int kAnyTrigger = kGroupTrigger | kGroupMovingTrigger;
constexpr int kMaskDynamic =
    kGroupDynamic | kGroupFixed | kGroupKinematic | kAnyTrigger | kRayGroup;
constexpr int kMaskFixed = kGroupDynamic | kRayGroup | kGroupMovingTrigger;
constexpr int kMaskKinematic = kGroupDynamic | kRayGroup | kAnyTrigger;
constexpr int kMaskTrigger = kGroupDynamic | kGroupKinematic;
constexpr int kMaskMovingTrigger = kGroupDynamic | kGroupKinematic | kGroupFixed;

// A new trigger overlap needs real penetration; a collision counts from touching distance.
constexpr float kTriggerEnterDistance = 0.0f;
constexpr float kCollisionEnterDistance = 0.005f;

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btRigidBody* as_body(btCollisionObject* o) { return o ? btRigidBody::upcast(o) : nullptr; }
inline const btRigidBody* as_body(const btCollisionObject* o) {
    return o ? btRigidBody::upcast(o) : nullptr;
}
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat from_bt(const btQuaternion& q) { return Quat{q.w(), q.x(), q.y(), q.z()}.normalized(); }
inline Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3 vabs(Vec3 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}; }

// Changes whenever the object's transform or one up its chain of parents changes.
inline uint64_t pose_stamp(const SceneObject& o) { return o.transform().pose_stamp(); }

struct ShapeKey {
    ColliderShape shape = ColliderShape::Box;
    Vec3 center{}, size{}, scale{};
    float radius = 0, height = 0;
    int direction = 1;
    bool trigger = false;
    float friction = 0;
    bool operator==(const ShapeKey&) const = default;
};

inline ShapeKey key_of(const Collider& c) {
    return {c.shape,   c.center, c.size,      c.object().transform().lossy_scale(),
            c.radius,  c.height, c.direction, c.is_trigger,
            c.friction};
}

// The collider's own fields are those of `k` (the scale aside, which goes with the pose stamp).
inline bool same_fields(const Collider& c, const ShapeKey& k) {
    return c.shape == k.shape && c.center == k.center && c.size == k.size && c.radius == k.radius &&
           c.height == k.height && c.direction == k.direction && c.is_trigger == k.trigger &&
           c.friction == k.friction;
}

struct ColRec;

// One Bullet object: a rigid body (dynamic, or kinematic), a fixed collider, or a trigger.
struct BodyRec {
    enum class Kind { Dynamic, Fixed, Trigger } kind = Kind::Fixed;
    RigidBody* rb = nullptr;          // Dynamic
    ColRec* col = nullptr;            // Fixed and Trigger: their collider
    std::vector<uint64_t> child_ids;  // collider ids in compound child order (Dynamic)
    std::unique_ptr<btCollisionObject> obj;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    btCollisionShape* root_shape = nullptr;
    bool compound = false;
    bool in_world = false;
    bool kinematic = false;  // a kinematic body, a fixed collider that moved, a moving trigger
    uint64_t versions = 0;   // version_sum when the pose was last put in or written back
    Vec3 pos{};
    Quat rot{};
    Vec3 com{};
    uint64_t config_version = ~0ull;
    // Dynamic bodies: what the shape was built from, to notice changes.
    struct Part {
        uint64_t id;
        ShapeKey key;
        Vec3 rel_pos;
        Quat rel_rot;
        bool operator==(const Part&) const = default;
    };
    std::vector<Part> parts;
    float mass = 0;
    bool gravity = true;
    ShapeKey key;          // Fixed / Trigger
    double moved_at = -1;  // game time of the last move seen (kinematic velocity estimate)
    btTransform prev_pose, cur_pose;  // for draw interpolation
    bool has_prev = false;
    std::vector<ColRec*> live_cols;  // Dynamic: its live solid colliders this step, attach order
};

// Cache-line aligned, with what a calm step reads of a quiet collider first.
struct alignas(64) ColRec {
    Collider* c = nullptr;
    // A fixed collider or trigger found in the world, not moving, with nothing to do in the
    // last step; it stays so while its fields, pose stamp, activity and rigid body stay, and
    // the step then passes it by after a look at those alone.
    bool quiet = false;
    ShapeKey quiet_key;
    uint64_t quiet_stamp = 0;
    SceneObject* obj = nullptr;  // the collider's object
    uint64_t id = 0;
    std::unique_ptr<BodyRec> own;  // Fixed or Trigger object
    // The collider's rigid body (Collider::attached_body) and its record, looked up again only
    // when an object got another parent or a rigid body came or went since the last look.
    RigidBody* owner_rb = nullptr;
    BodyRec* owner_rec = nullptr;
    uint64_t owner_hierarchy_epoch = ~0ull;
    uint64_t owner_body_epoch = ~0ull;
};

struct PairKey {
    uint64_t a, b;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const PairKey&) const = default;
};

// Which objects Bullet pairs: the collision groups, and never a trigger with the rigid body it
// belongs to (a sensor on a moving piece does not enter its own piece).
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* a = static_cast<const BodyRec*>(
            static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* b = static_cast<const BodyRec*>(
            static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        return !a || !b || (!owns(*a, *b) && !owns(*b, *a));
    }
    static bool owns(const BodyRec& body, const BodyRec& trigger) {
        return body.kind == BodyRec::Kind::Dynamic && trigger.kind == BodyRec::Kind::Trigger &&
               trigger.col && body.rb && trigger.col->owner_rb == body.rb;
    }
};

}  // namespace engine::physics_detail
