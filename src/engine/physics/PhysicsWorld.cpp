#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/Behaviour.h"
#include "platform/Time.h"

namespace engine {

namespace {

std::vector<PhysicsWorld*>& instances() {
    static std::vector<PhysicsWorld*> list;
    return list;
}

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

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
btRigidBody* as_body(btCollisionObject* o) { return o ? btRigidBody::upcast(o) : nullptr; }
const btRigidBody* as_body(const btCollisionObject* o) {
    return o ? btRigidBody::upcast(o) : nullptr;
}
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat from_bt(const btQuaternion& q) { return Quat{q.w(), q.x(), q.y(), q.z()}.normalized(); }
Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 vabs(Vec3 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}; }

// Changes whenever the object's transform or one up its chain of parents changes.
uint64_t pose_stamp(const SceneObject& o) { return o.transform().pose_stamp(); }

struct ShapeKey {
    ColliderShape shape = ColliderShape::Box;
    Vec3 center{}, size{}, scale{};
    float radius = 0, height = 0;
    int direction = 1;
    bool trigger = false;
    float friction = 0;
    bool operator==(const ShapeKey&) const = default;
};

ShapeKey key_of(const Collider& c) {
    return {c.shape,   c.center, c.size,      c.object().transform().lossy_scale(),
            c.radius,  c.height, c.direction, c.is_trigger,
            c.friction};
}

// The collider's own fields are those of `k` (the scale aside, which goes with the pose stamp).
bool same_fields(const Collider& c, const ShapeKey& k) {
    return c.shape == k.shape && c.center == k.center && c.size == k.size && c.radius == k.radius &&
           c.height == k.height && c.direction == k.direction && c.is_trigger == k.trigger &&
           c.friction == k.friction;
}

// The collider's shape centred on its own origin (its centre offset is applied by the caller).
std::unique_ptr<btCollisionShape> basic_shape(const ShapeKey& k) {
    Vec3 s = vabs(k.scale);
    switch (k.shape) {
        case ColliderShape::Box: {
            Vec3 h = mul(vabs(k.size), s) * 0.5f;
            h = {std::max(h.x, 0.005f), std::max(h.y, 0.005f), std::max(h.z, 0.005f)};
            return std::make_unique<btBoxShape>(bt(h));
        }
        case ColliderShape::Sphere:
            return std::make_unique<btSphereShape>(
                std::max(0.005f, std::fabs(k.radius) * std::max({s.x, s.y, s.z})));
        case ColliderShape::Capsule: {
            int d = std::clamp(k.direction, 0, 2);
            float axis_scale = d == 0 ? s.x : d == 1 ? s.y : s.z;
            float side_scale = d == 0   ? std::max(s.y, s.z)
                               : d == 1 ? std::max(s.x, s.z)
                                        : std::max(s.x, s.y);
            float r = std::max(0.005f, std::fabs(k.radius) * side_scale);
            float cyl = std::max(0.0f, std::fabs(k.height) * axis_scale - 2 * r);
            if (d == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (d == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
    }
    return std::make_unique<btSphereShape>(0.5f);
}

float volume_of(const ShapeKey& k) {
    Vec3 s = vabs(k.scale);
    switch (k.shape) {
        case ColliderShape::Box: {
            Vec3 e = mul(vabs(k.size), s);
            return std::max(1e-6f, e.x * e.y * e.z);
        }
        case ColliderShape::Sphere: {
            float r = k.radius * std::max({s.x, s.y, s.z});
            return std::max(1e-6f, 4.18879f * r * r * r);
        }
        case ColliderShape::Capsule:
            return std::max(1e-6f, k.radius * k.radius * k.height * 3.14159f);
    }
    return 1;
}

// A single shape placed off the body origin, kept convex and non-compound so that continuous
// collision detection still applies to the body.
std::unique_ptr<btCollisionShape> offset_convex(const ShapeKey& k, const btTransform& t) {
    btCollisionShape* base = nullptr;
    auto b = basic_shape(k);
    base = b.get();
    if (k.shape == ColliderShape::Box) {
        auto* box = static_cast<btBoxShape*>(base);
        btVector3 h = box->getHalfExtentsWithMargin();
        float m = 0.04f;
        btVector3 hi(std::max(h.x() - m, 0.002f), std::max(h.y() - m, 0.002f),
                     std::max(h.z() - m, 0.002f));
        auto hull = std::make_unique<btConvexHullShape>();
        for (int i = 0; i < 8; ++i) {
            btVector3 p((i & 1) ? hi.x() : -hi.x(), (i & 2) ? hi.y() : -hi.y(),
                        (i & 4) ? hi.z() : -hi.z());
            hull->addPoint(t * p, false);
        }
        hull->recalcLocalAabb();
        hull->setMargin(m);
        return hull;
    }
    if (k.shape == ColliderShape::Sphere) {
        btVector3 pos = t.getOrigin();
        btScalar r = static_cast<btSphereShape*>(base)->getRadius();
        return std::make_unique<btMultiSphereShape>(&pos, &r, 1);
    }
    auto* cap = static_cast<btCapsuleShape*>(base);
    int axis = cap->getUpAxis();
    btVector3 a(0, 0, 0);
    a[axis] = cap->getHalfHeight();
    btVector3 pos[2] = {t * a, t * -a};
    btScalar r[2] = {cap->getRadius(), cap->getRadius()};
    return std::make_unique<btMultiSphereShape>(pos, r, 2);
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

// Bullet's default pools hold 4096 contact manifolds and collision algorithms, made and zeroed
// up front: 3.6 MB and a few milliseconds at every start. A track's busiest moment needs a few
// hundred; past the pool Bullet allocates from the heap, which gives the same results.
btDefaultCollisionConstructionInfo collision_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

}  // namespace

struct PhysicsWorld::Impl {
    PairFilter pair_filter;
    btDefaultCollisionConfiguration config{collision_pools()};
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

    Impl() {
        world =
            std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->setGravity(btVector3(0, PhysicsWorld::kGravity, 0));
        world->getPairCache()->setOverlapFilterCallback(&pair_filter);
        // Static ground never moves by itself: its bounding boxes are refreshed when we move it.
        world->setForceUpdateAllAabbs(false);
    }

    void remove_from_world(BodyRec& b) {
        if (!b.in_world) return;
        if (auto* r = as_body(b.obj.get()))
            world->removeRigidBody(r);
        else
            world->removeCollisionObject(b.obj.get());
        b.in_world = false;
    }
    void add_to_world(BodyRec& b) {
        if (b.in_world || !b.obj) return;
        if (b.kind == BodyRec::Kind::Trigger) {
            if (b.kinematic)
                world->addCollisionObject(b.obj.get(), kGroupMovingTrigger, kMaskMovingTrigger);
            else
                world->addCollisionObject(b.obj.get(), kGroupTrigger, kMaskTrigger);
        } else if (auto* r = as_body(b.obj.get())) {
            if (b.kind == BodyRec::Kind::Dynamic && !b.kinematic)
                world->addRigidBody(r, kGroupDynamic, kMaskDynamic);
            else if (b.kinematic)
                world->addRigidBody(r, kGroupKinematic, kMaskKinematic);
            else
                world->addRigidBody(r, kGroupFixed, kMaskFixed);
        }
        b.in_world = true;
        world->updateSingleAabb(b.obj.get());
    }
    void drop_pairs(uint64_t id) {
        std::erase_if(current_pairs, [id](const PairKey& k) { return k.a == id || k.b == id; });
    }
    Collider* resolve(const BodyRec* b, int index) const {
        if (!b) return nullptr;
        // A fixed collider's or trigger's object goes with its collider's record.
        if (b->kind != BodyRec::Kind::Dynamic) return b->col ? b->col->c : nullptr;
        uint64_t id = 0;
        if (!b->child_ids.empty()) {
            size_t i = b->compound && index >= 0 && static_cast<size_t>(index) < b->child_ids.size()
                           ? static_cast<size_t>(index)
                           : 0;
            id = b->child_ids[i];
        }
        auto it = by_id.find(id);
        return it == by_id.end() ? nullptr : it->second->c;
    }
    // The id of what resolve() finds (0 for nothing). A fixed collider's or trigger's object
    // lives only as long as its collider's record; a rigid body's list may still name
    // colliders gone since its last rebuild.
    uint64_t resolve_id(const BodyRec* b, int index) const {
        if (!b) return 0;
        if (b->kind != BodyRec::Kind::Dynamic) return b->col ? b->col->id : 0;
        if (b->child_ids.empty()) return 0;
        size_t i = b->compound && index >= 0 && static_cast<size_t>(index) < b->child_ids.size()
                       ? static_cast<size_t>(index)
                       : 0;
        uint64_t id = b->child_ids[i];
        return by_id.count(id) ? id : 0;
    }
    static bool has_pair(const std::vector<PairKey>& sorted, const PairKey& k) {
        return std::binary_search(sorted.begin(), sorted.end(), k);
    }
    // Adds k to a sorted list unless it is there; false when it was.
    static bool add_pair(std::vector<PairKey>& sorted, const PairKey& k) {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), k);
        if (it != sorted.end() && *it == k) return false;
        sorted.insert(it, k);
        return true;
    }
};

// ---------------------------------------------------------------- life

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>()) {
    dynamics_ = impl_->world.get();
    instances().push_back(this);
    // Components that exist already (the physics world may be added to a running world).
    for (auto& o : world.objects())
        for (auto& c : o->components())
            if (!c->is_destroyed()) component_attached(*c);
}

PhysicsWorld::~PhysicsWorld() {
    for (auto* l : std::vector(listeners_)) l->detached(*this);
    listeners_.clear();
    world_.remove_system(this);
    for (auto& b : impl_->bodies) impl_->remove_from_world(*b);
    for (auto& c : impl_->colliders)
        if (c->own) impl_->remove_from_world(*c->own);
    std::erase(instances(), this);
}

PhysicsWorld* PhysicsWorld::current() {
    auto& list = instances();
    World* w = World::current_or_null();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (&(*it)->world_ == w) return *it;
    return list.empty() ? nullptr : list.back();
}

void PhysicsWorld::add_listener(PhysicsStepListener* l) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
        listeners_.push_back(l);
}
void PhysicsWorld::remove_listener(PhysicsStepListener* l) { std::erase(listeners_, l); }

void PhysicsWorld::component_attached(Component& c) {
    if (auto* col = component_cast<Collider>(&c)) {
        if (impl_->by_collider.count(col)) return;
        auto r = std::make_unique<ColRec>();
        r->c = col;
        r->obj = &col->object();
        r->id = impl_->next_id++;
        impl_->by_id[r->id] = r.get();
        impl_->by_collider[col] = r.get();
        impl_->colliders.push_back(std::move(r));
    } else if (auto* rb = component_cast<RigidBody>(&c)) {
        if (impl_->by_rb.count(rb)) return;
        auto b = std::make_unique<BodyRec>();
        b->kind = BodyRec::Kind::Dynamic;
        b->rb = rb;
        ++impl_->body_epoch;
        impl_->by_rb[rb] = b.get();
        impl_->bodies.push_back(std::move(b));
    }
}

void PhysicsWorld::component_destroyed(Component& c) {
    if (auto* col = component_cast<Collider>(&c)) {
        auto it = impl_->by_collider.find(col);
        if (it == impl_->by_collider.end()) return;
        ColRec* r = it->second;
        if (r->quiet) r->obj->transform().unwatch_pose();
        if (r->own) impl_->remove_from_world(*r->own);
        impl_->drop_pairs(r->id);
        impl_->by_id.erase(r->id);
        impl_->by_collider.erase(it);
        std::erase_if(impl_->colliders, [r](auto& p) { return p.get() == r; });
    } else if (auto* rb = component_cast<RigidBody>(&c)) {
        auto it = impl_->by_rb.find(rb);
        if (it == impl_->by_rb.end()) return;
        BodyRec* b = it->second;
        ++impl_->body_epoch;
        impl_->remove_from_world(*b);
        for (uint64_t id : b->child_ids) impl_->drop_pairs(id);
        impl_->by_rb.erase(it);
        std::erase_if(impl_->bodies, [b](auto& p) { return p.get() == b; });
    }
}

btRigidBody* PhysicsWorld::bullet_body(const RigidBody& rb) const {
    auto it = impl_->by_rb.find(&rb);
    if (it == impl_->by_rb.end() || !it->second->in_world) return nullptr;
    return as_body(it->second->obj.get());
}

// ---------------------------------------------------------------- sync

namespace {

btTransform pose_of(const SceneObject& o) {
    const Transform& t = o.transform();
    return btTransform(bt(t.rotation()), bt(t.position()));
}

// World transform of a fixed collider or trigger: its object's pose with the centre offset.
btTransform collider_pose(const Collider& c, const ShapeKey& k) {
    btTransform t = pose_of(c.object());
    return t * btTransform(btQuaternion::getIdentity(), bt(mul(k.center, k.scale)));
}

// Moves a kinematic body to `next` with the velocity that carries what rests on it. Game code
// moves props once per frame (60 a second) while steps run 50 a second, so a step sees one or
// two frames of motion: the velocity is the motion over the game time it took, not per step,
// or the spikes would make resting bodies slip. Bullet derives a kinematic body's velocity
// from its previous transform, so that transform is set to give exactly this velocity.
void move_kinematic(BodyRec& b, btRigidBody& body, const btTransform& next, double now,
                    float step) {
    double elapsed = b.moved_at < 0 ? step : now - b.moved_at;
    elapsed = std::clamp(elapsed, 0.5 * step, 3.0 * step);
    b.moved_at = now;
    btVector3 lin, ang;
    btTransformUtil::calculateVelocity(body.getWorldTransform(), next,
                                       static_cast<btScalar>(elapsed), lin, ang);
    btTransform back(next);
    back.setOrigin(next.getOrigin() - lin * step);
    btScalar w = ang.length();
    if (w > 1e-9f) back.setRotation(btQuaternion(ang / w, -w * step) * next.getRotation());
    body.setWorldTransform(next);
    body.setInterpolationWorldTransform(back);
    body.setLinearVelocity(lin);
    body.setAngularVelocity(ang);
}

void hold_kinematic(btRigidBody& body) {
    body.setInterpolationWorldTransform(body.getWorldTransform());
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
}

}  // namespace

void PhysicsWorld::sync_to_bullet(float step) {
    Impl& m = *impl_;
    for (auto& up : m.bodies) up->live_cols.clear();
    const uint64_t hierarchy_epoch = SceneObject::hierarchy_epoch();
    const bool calm = m.seen_hierarchy == hierarchy_epoch && m.seen_body == m.body_epoch &&
                      m.seen_activity == SceneObject::activity_epoch() &&
                      m.seen_watched == Transform::watched_pose_epoch();

    // Fixed colliders and triggers: one Bullet object each. Most are quiet, and the time goes
    // to fetching the few bytes that tell: they are asked for some records ahead.
    const size_t ncol = m.colliders.size();
    constexpr size_t kFetchRecord = 16, kFetchParts = 8;
    for (size_t i = 0; i < ncol; ++i) {
        if (i + kFetchRecord < ncol) {
            const char* rec = reinterpret_cast<const char*>(m.colliders[i + kFetchRecord].get());
            __builtin_prefetch(rec);
            __builtin_prefetch(rec + 64);
        }
        if (i + kFetchParts < ncol) {
            const ColRec& ahead = *m.colliders[i + kFetchParts];
            __builtin_prefetch(ahead.c);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.c) + 64);
        }
        ColRec& r = *m.colliders[i];
        Collider& c = *r.c;
        auto owner_fresh = [&] {
            return r.owner_hierarchy_epoch == hierarchy_epoch && r.owner_body_epoch == m.body_epoch;
        };
        if (r.quiet) {
            // Calm, its pose, activity and rigid body are as when it went quiet (its transform
            // is watched since); else they are looked at.
            if (c.enabled() && !c.is_destroyed() && same_fields(c, r.quiet_key) &&
                (calm || (owner_fresh() && r.obj->active_in_hierarchy() &&
                          r.obj->transform().pose_stamp() == r.quiet_stamp)))
                continue;
            r.quiet = false;
            r.obj->transform().unwatch_pose();
        }
        bool live = c.enabled() && c.object().active_in_hierarchy() && !c.is_destroyed();
        if (!owner_fresh()) {
            r.owner_rb = c.attached_body();
            auto it = r.owner_rb ? m.by_rb.find(r.owner_rb) : m.by_rb.end();
            r.owner_rec = it == m.by_rb.end() ? nullptr : it->second;
            r.owner_hierarchy_epoch = hierarchy_epoch;
            r.owner_body_epoch = m.body_epoch;
        }
        if (r.owner_rb && !c.is_trigger) {
            if (r.own) {  // it was standalone before it got a body
                m.remove_from_world(*r.own);
                r.own.reset();
                m.drop_pairs(r.id);
            }
            if (live && r.owner_rec) r.owner_rec->live_cols.push_back(&r);
            continue;
        }
        if (!live) {
            if (r.own && r.own->in_world) {
                m.remove_from_world(*r.own);
                m.drop_pairs(r.id);
            }
            continue;
        }
        ShapeKey key = key_of(c);
        bool trigger = c.is_trigger;
        if (!r.own || r.own->key != key) {
            if (r.own) m.remove_from_world(*r.own);
            bool was_moving = r.own && r.own->kinematic;
            auto b = std::make_unique<BodyRec>();
            b->kind = trigger ? BodyRec::Kind::Trigger : BodyRec::Kind::Fixed;
            b->col = &r;
            b->key = key;
            // A trigger of a rigid body moves with it; a trigger once moved stays a moving one.
            b->kinematic = trigger && (was_moving || r.owner_rb);
            auto shape = basic_shape(key);
            b->root_shape = shape.get();
            btTransform pose = collider_pose(c, key);
            if (trigger) {
                auto o = std::make_unique<btCollisionObject>();
                o->setCollisionShape(b->root_shape);
                o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                     btCollisionObject::CF_STATIC_OBJECT);
                o->setWorldTransform(pose);
                b->obj = std::move(o);
            } else {
                btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, b->root_shape);
                ci.m_startWorldTransform = pose;
                ci.m_friction = c.friction;
                ci.m_restitution = 0;
                b->obj = std::make_unique<btRigidBody>(ci);
            }
            b->obj->setUserPointer(b.get());
            b->shapes.push_back(std::move(shape));
            b->versions = pose_stamp(c.object());
            b->pos = c.object().transform().position();
            b->rot = c.object().transform().rotation();
            r.own = std::move(b);
        }
        BodyRec& b = *r.own;
        uint64_t v = pose_stamp(c.object());
        bool moved = false;
        if (v != b.versions) {
            b.versions = v;
            Vec3 p = c.object().transform().position();
            Quat q = c.object().transform().rotation();
            moved = !(p == b.pos) || !(q == b.rot);
            b.pos = p;
            b.rot = q;
        }
        auto* body = as_body(b.obj.get());
        if (moved && !b.kinematic) {
            // A fixed collider that moves becomes kinematic: it carries what rests on it. A
            // trigger that moves meets static colliders from then on.
            m.remove_from_world(b);
            b.kinematic = true;
        }
        if (body && b.kinematic &&
            !(body->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT)) {
            body->setCollisionFlags(
                (body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        if (!b.in_world) {
            b.obj->setWorldTransform(collider_pose(c, key));
            if (body) body->setInterpolationWorldTransform(body->getWorldTransform());
            m.add_to_world(b);
            if (!body) b.obj->setActivationState(DISABLE_DEACTIVATION);
            continue;
        }
        if (moved) {
            btTransform next = collider_pose(c, key);
            if (body && b.kinematic)
                move_kinematic(b, *body, next, world_.time(), step);
            else
                b.obj->setWorldTransform(next);
            m.world->updateSingleAabb(b.obj.get());
        } else if (body && b.kinematic) {
            hold_kinematic(*body);
        } else if (!b.kinematic) {
            r.quiet = true;
            r.quiet_stamp = b.versions;
            r.quiet_key = b.key;
            r.obj->transform().watch_pose();
        }
    }
    m.seen_hierarchy = hierarchy_epoch;
    m.seen_body = m.body_epoch;
    m.seen_activity = SceneObject::activity_epoch();
    m.seen_watched = Transform::watched_pose_epoch();

    // Rigid bodies: a convex shape or a compound of their colliders.
    for (auto& up : m.bodies) {
        BodyRec& b = *up;
        RigidBody& rb = *b.rb;
        SceneObject& ro = rb.object();
        bool live = ro.active_in_hierarchy() && !b.live_cols.empty();
        if (!live) {
            if (b.in_world) {
                m.remove_from_world(b);
                for (uint64_t id : b.child_ids) m.drop_pairs(id);
            }
            continue;
        }
        const Transform& rt = ro.transform();
        Vec3 rpos = rt.position();
        Quat rrot = rt.rotation();
        std::vector<BodyRec::Part>& parts = m.scratch_parts;
        parts.clear();
        Vec3 ro_scale = rt.lossy_scale();
        for (ColRec* cr : b.live_cols) {
            // Pose relative to the body from the local transforms alone, so that it stays
            // bit-exact while the body moves and the shape is not rebuilt every step.
            BodyRec::Part p{cr->id, key_of(*cr->c), {}, {}};
            for (const SceneObject* o = &cr->c->object(); o && o != &ro; o = o->parent()) {
                const Transform& t = o->transform();
                p.rel_pos =
                    t.local_rotation() * mul(p.rel_pos, t.local_scale()) + t.local_position();
                p.rel_rot = t.local_rotation() * p.rel_rot;
            }
            p.rel_pos = mul(p.rel_pos, ro_scale);
            parts.push_back(p);
        }
        float mass = std::max(rb.mass, 1e-4f);
        bool kinematic = rb.is_kinematic();
        bool rebuild = !b.obj || parts != b.parts || mass != b.mass ||
                       !(rb.center_of_mass == b.com) || kinematic != b.kinematic ||
                       rb.use_gravity != b.gravity;
        btRigidBody* body = as_body(b.obj.get());
        if (rebuild) {
            btVector3 lin(0, 0, 0), ang(0, 0, 0);
            bool had = body != nullptr;
            if (body) {
                lin = body->getLinearVelocity();
                ang = body->getAngularVelocity();
                m.remove_from_world(b);
            }
            // Pairs of colliders that stay on the body carry over: no new entries for them.
            for (uint64_t id : b.child_ids)
                if (std::none_of(parts.begin(), parts.end(), [id](auto& p) { return p.id == id; }))
                    m.drop_pairs(id);
            b.obj.reset();
            b.shapes.clear();
            b.child_ids.clear();
            b.parts = parts;
            b.mass = mass;
            b.com = rb.center_of_mass;
            b.kinematic = kinematic;
            b.gravity = rb.use_gravity;
            // Shapes relative to the centre of mass; inertia summed from the parts.
            float total_volume = 0;
            for (auto& p : parts) total_volume += volume_of(p.key);
            btVector3 inertia(0, 0, 0);
            std::vector<btTransform> locals;
            for (auto& p : parts) {
                btTransform local(bt(p.rel_rot), bt(p.rel_pos - b.com +
                                                    p.rel_rot * mul(p.key.center, p.key.scale)));
                locals.push_back(local);
                auto basic = basic_shape(p.key);
                float mi = mass * volume_of(p.key) / total_volume;
                btVector3 li;
                basic->calculateLocalInertia(mi, li);
                btMatrix3x3 r(local.getRotation());
                btMatrix3x3 rot_i = r.scaled(li) * r.transpose();
                btVector3 d = local.getOrigin();
                inertia += btVector3(rot_i[0][0] + mi * (d.y() * d.y() + d.z() * d.z()),
                                     rot_i[1][1] + mi * (d.x() * d.x() + d.z() * d.z()),
                                     rot_i[2][2] + mi * (d.x() * d.x() + d.y() * d.y()));
                b.child_ids.push_back(p.id);
            }
            bool identity = parts.size() == 1 && locals[0].getOrigin().fuzzyZero() &&
                            parts[0].rel_rot == Quat{};
            if (parts.size() == 1 && identity) {
                auto s = basic_shape(parts[0].key);
                b.root_shape = s.get();
                b.shapes.push_back(std::move(s));
                b.compound = false;
            } else if (parts.size() == 1) {
                auto s = offset_convex(parts[0].key, locals[0]);
                b.root_shape = s.get();
                b.shapes.push_back(std::move(s));
                b.compound = false;
            } else {
                auto comp =
                    std::make_unique<btCompoundShape>(false, static_cast<int>(parts.size()));
                for (size_t i = 0; i < parts.size(); ++i) {
                    auto s = basic_shape(parts[i].key);
                    comp->addChildShape(locals[i], s.get());
                    b.shapes.push_back(std::move(s));
                }
                b.root_shape = comp.get();
                b.shapes.push_back(std::move(comp));
                b.compound = true;
            }
            float bmass = kinematic ? 0.0f : mass;
            btRigidBody::btRigidBodyConstructionInfo ci(bmass, nullptr, b.root_shape,
                                                        kinematic ? btVector3(0, 0, 0) : inertia);
            ci.m_startWorldTransform = btTransform(bt(rrot), bt(rpos + rrot * b.com));
            ci.m_friction = b.live_cols.front()->c->friction;
            ci.m_restitution = 0;
            auto nb = std::make_unique<btRigidBody>(ci);
            nb->setUserPointer(&b);
            nb->setActivationState(DISABLE_DEACTIVATION);
            if (kinematic) {
                nb->setCollisionFlags(
                    (nb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                    btCollisionObject::CF_KINEMATIC_OBJECT);
            } else {
                nb->setLinearVelocity(lin);
                nb->setAngularVelocity(ang);
                // Sweeps stop fast bodies at thin ground (convex single shapes only in Bullet).
                btVector3 amin, amax;
                b.root_shape->getAabb(btTransform::getIdentity(), amin, amax);
                btVector3 ext = amax - amin;
                float smallest = std::min({ext.x(), ext.y(), ext.z()}) * 0.5f;
                nb->setCcdMotionThreshold(std::max(0.05f, smallest * 0.5f));
                nb->setCcdSweptSphereRadius(std::max(0.05f, smallest * 0.8f));
            }
            b.obj = std::move(nb);
            body = as_body(b.obj.get());
            b.config_version = ~0ull;
            b.versions = pose_stamp(ro);
            b.pos = rpos;
            b.rot = rrot;
            b.has_prev = false;
            (void)had;
            m.add_to_world(b);
            if (!rb.use_gravity) {
                body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                body->setGravity(btVector3(0, 0, 0));
            }
        }
        if (!b.in_world) {
            body->setWorldTransform(btTransform(bt(rrot), bt(rpos + rrot * b.com)));
            body->setInterpolationWorldTransform(body->getWorldTransform());
            m.add_to_world(b);
            b.versions = pose_stamp(ro);
            b.pos = rpos;
            b.rot = rrot;
            b.has_prev = false;
        }
        // Game code moved the object: teleport (kinematic bodies move with velocity).
        uint64_t v = pose_stamp(ro);
        if (v != b.versions) {
            b.versions = v;
            if (!(rpos == b.pos) || !(rrot == b.rot)) {
                btTransform next(bt(rrot), bt(rpos + rrot * b.com));
                if (kinematic) {
                    move_kinematic(b, *body, next, world_.time(), step);
                } else {
                    body->setWorldTransform(next);
                    body->setInterpolationWorldTransform(next);
                    b.has_prev = false;
                }
                m.world->updateSingleAabb(body);
                b.pos = rpos;
                b.rot = rrot;
            } else if (kinematic) {
                hold_kinematic(*body);
            }
        } else if (kinematic) {
            hold_kinematic(*body);
        }
        if (kinematic) continue;
        if (rb.config_version() != b.config_version) {
            b.config_version = rb.config_version();
            if (rb.is_frozen()) {
                // Hold it where it is seen (the drawn pose may lag the last step slightly).
                if (pose_stamp(ro) == b.versions) {
                    btTransform shown(bt(rrot), bt(rpos + rrot * b.com));
                    body->setWorldTransform(shown);
                    body->setInterpolationWorldTransform(shown);
                    m.world->updateSingleAabb(body);
                    b.has_prev = false;
                }
                body->setLinearFactor(btVector3(0, 0, 0));
                body->setAngularFactor(btVector3(0, 0, 0));
                body->setLinearVelocity(btVector3(0, 0, 0));
                body->setAngularVelocity(btVector3(0, 0, 0));
            } else {
                body->setLinearFactor(btVector3(1, 1, 1));
                body->setAngularFactor(btVector3(1, 1, 1));
            }
        }
        body->setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angular_drag, 0.0f, 1.0f));
        if (rb.take_velocity_dirty() && !rb.is_frozen()) {
            body->setLinearVelocity(bt(rb.velocity()));
            body->setAngularVelocity(bt(rb.angular_velocity()));
        }
        Vec3 f = rb.take_force();
        Vec3 j = rb.take_impulse();
        if (!rb.is_frozen()) {
            if (!(f == Vec3{})) body->applyCentralForce(bt(f));
            if (!(j == Vec3{})) body->applyCentralImpulse(bt(j));
        }
    }
}

// ---------------------------------------------------------------- step

void PhysicsWorld::physics_step(float step) {
    sync_to_bullet(step);
    for (auto& up : impl_->bodies) {
        BodyRec& b = *up;
        if (!b.in_world || b.kinematic) continue;
        b.prev_pose = b.obj->getWorldTransform();
    }
    for (auto* l : std::vector(listeners_)) l->before_step(*this, step);
    dynamics_->stepSimulation(step, 1, step);
    ++steps_;
    ++steps_this_frame_;
    write_back();
    for (auto* l : std::vector(listeners_)) l->after_step(*this, step);
    deliver_contacts();
}

void PhysicsWorld::write_back() {
    for (auto& up : impl_->bodies) {
        BodyRec& b = *up;
        if (!b.in_world || b.kinematic) continue;
        auto* body = as_body(b.obj.get());
        const btTransform& t = body->getWorldTransform();
        if (!b.has_prev) b.prev_pose = t;
        b.has_prev = true;
        b.cur_pose = t;
        Quat q = from_bt(t.getRotation());
        Vec3 p = from_bt(t.getOrigin()) - q * b.com;
        Transform& tr = b.rb->object().transform();
        tr.set_position_and_rotation(p, q);
        b.versions = pose_stamp(b.rb->object());
        b.pos = tr.position();
        b.rot = tr.rotation();
        b.rb->write_back_velocity(from_bt(body->getLinearVelocity()),
                                  from_bt(body->getAngularVelocity()));
    }
}

void PhysicsWorld::after_update(float dt) {
    interp_acc_ += dt - steps_this_frame_ * static_cast<double>(Time_step);
    steps_this_frame_ = 0;
    interp_acc_ = std::clamp(interp_acc_, 0.0, static_cast<double>(Time_step));
    if (interpolate_) interpolate_poses(static_cast<float>(interp_acc_ / Time_step));
}

void PhysicsWorld::interpolate_poses(float alpha) {
    for (auto& up : impl_->bodies) {
        BodyRec& b = *up;
        if (!b.in_world || b.kinematic || !b.has_prev) continue;
        SceneObject& o = b.rb->object();
        if (pose_stamp(o) != b.versions) continue;  // moved by game code: leave it
        btVector3 p = b.prev_pose.getOrigin().lerp(b.cur_pose.getOrigin(), alpha);
        btQuaternion q = b.prev_pose.getRotation().slerp(b.cur_pose.getRotation(), alpha);
        Quat rq = from_bt(q);
        o.transform().set_position_and_rotation(from_bt(p) - rq * b.com, rq);
        b.versions = pose_stamp(o);
        b.pos = o.transform().position();
        b.rot = o.transform().rotation();
    }
}

// ---------------------------------------------------------------- contacts

void PhysicsWorld::deliver_contacts() {
    Impl& m = *impl_;
    std::vector<PairKey>& now = m.next_pairs;
    now.clear();
    std::vector<PairKey> entered;
    int n = m.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* man = m.dispatcher.getManifoldByIndexInternal(i);
        int nc = man->getNumContacts();
        if (nc == 0) continue;
        auto* ba = static_cast<const BodyRec*>(man->getBody0()->getUserPointer());
        auto* bb = static_cast<const BodyRec*>(man->getBody1()->getUserPointer());
        if (!ba || !bb) continue;
        bool trigger = ba->kind == BodyRec::Kind::Trigger || bb->kind == BodyRec::Kind::Trigger;
        float enter = trigger ? kTriggerEnterDistance : kCollisionEnterDistance;
        for (int j = 0; j < nc; ++j) {
            const btManifoldPoint& pt = man->getContactPoint(j);
            uint64_t ia = m.resolve_id(ba, pt.m_index0);
            uint64_t ib = m.resolve_id(bb, pt.m_index1);
            if (!ia || !ib || ia == ib) continue;
            PairKey k{std::min(ia, ib), std::max(ia, ib)};
            if (Impl::has_pair(now, k)) continue;
            // A pair already touching stays while Bullet keeps a point; a new one must touch.
            if (Impl::has_pair(m.current_pairs, k)) {
                Impl::add_pair(now, k);
            } else if (pt.getDistance() <= enter) {
                Impl::add_pair(now, k);
                entered.push_back(k);
            }
        }
    }
    std::swap(m.current_pairs, m.next_pairs);

    auto deliver = [&](Collider* self, Collider* other, bool trigger) {
        Contact ct;
        ct.other = other;
        ct.other_object = &other->object();
        ct.other_tag = other->object().tag();
        ct.other_body = other->attached_body();
        std::vector<SceneObject*> targets{&self->object()};
        if (RigidBody* rb = self->attached_body(); rb && &rb->object() != &self->object())
            targets.push_back(&rb->object());
        for (SceneObject* o : targets) {
            if (o->is_destroyed()) continue;
            for (Behaviour* b : o->get_components<Behaviour>()) {
                if (!world_.runs_hooks(*b)) continue;  // not begun, off, or being destroyed
                // A failure in one handler (an absent reference) ends that handler only.
                auto where = [&] {
                    return b->type_name() + (trigger ? ".on_trigger_enter" : ".on_collision_enter");
                };
                run_step(where,
                         [&] { trigger ? b->on_trigger_enter(ct) : b->on_collision_enter(ct); });
            }
        }
    };
    // Behaviours that arrived during this step begin before they hear of a contact.
    if (!entered.empty()) world_.run_scene_begins();
    for (const PairKey& k : entered) {
        auto ia = m.by_id.find(k.a);
        auto ib = m.by_id.find(k.b);
        if (ia == m.by_id.end() || ib == m.by_id.end()) continue;  // removed by a callback
        Collider* a = ia->second->c;
        Collider* b = ib->second->c;
        if (a->is_destroyed() || b->is_destroyed()) continue;
        bool trigger = a->is_trigger || b->is_trigger;
        deliver(a, b, trigger);
        deliver(b, a, trigger);
    }
}

// ---------------------------------------------------------------- queries

namespace {

// Ray-box intersection in the box's frame (slab test). False when the ray misses or starts
// inside the box.
bool ray_box(const btBoxShape& box, const btTransform& t, const btVector3& from,
             const btVector3& to, btScalar& fraction, btVector3& normal) {
    btTransform inv = t.inverse();
    btVector3 a = inv * from, b = inv * to;
    btVector3 d = b - a;
    btVector3 h = box.getHalfExtentsWithMargin();
    btScalar t0 = 0, t1 = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (a[i] < -h[i] || a[i] > h[i]) return false;
            continue;
        }
        btScalar ta = (-h[i] - a[i]) / d[i], tb = (h[i] - a[i]) / d[i];
        btScalar s = -1;
        if (ta > tb) {
            std::swap(ta, tb);
            s = 1;
        }
        if (ta > t0) {
            t0 = ta;
            axis = i;
            sign = s;
        }
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    if (axis < 0) return false;
    fraction = t0;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    normal = t.getBasis() * n;
    return true;
}

// Closest hit along a ray over the broadphase. Bullet's own ray test against convex shapes is
// iterative: on long boxes (a road 400 m long) it can be off by tens of centimetres or miss,
// which would make wheels bounce or drop. Boxes are therefore tested exactly; other shapes use
// Bullet's test.
struct RayCast : btBroadphaseRayCallback {
    btVector3 from, to;
    const btCollisionObject* ignore = nullptr;
    const PhysicsWorld::Impl* impl = nullptr;
    int skip_layers = 0;  // bit per layer whose colliders the ray passes through
    btScalar best = 1;
    const btCollisionObject* hit_object = nullptr;
    btVector3 hit_normal{0, 1, 0};
    int child = -1;

    RayCast(const btVector3& f, const btVector3& t) : from(f), to(t) {
        btVector3 dir = (t - f).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(t - f);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == ignore || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return true;
        if (!(proxy->m_collisionFilterGroup & (kGroupDynamic | kGroupFixed | kGroupKinematic)))
            return true;
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& t = o->getWorldTransform();
        if (shape->isCompound()) {
            auto* comp = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < comp->getNumChildShapes(); ++i)
                test(o, comp->getChildShape(i), t * comp->getChildTransform(i), i);
        } else {
            test(o, shape, t, -1);
        }
        return true;
    }
    void test(const btCollisionObject* o, const btCollisionShape* shape, const btTransform& t,
              int index) {
        if (skip_layers && impl) {
            Collider* c = impl->resolve(static_cast<const BodyRec*>(o->getUserPointer()), index);
            if (c && c->object().layer() >= 0 && c->object().layer() < 31 &&
                (skip_layers >> c->object().layer()) & 1)
                return;
        }
        btScalar f = 1;
        btVector3 n;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            if (!ray_box(*static_cast<const btBoxShape*>(shape), t, from, to, f, n)) return;
        } else {
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
            btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(o), shape, t, cb);
            if (!cb.hasHit()) return;
            f = cb.m_closestHitFraction;
            n = cb.m_hitNormalWorld;
        }
        if (f < best || !hit_object) {
            if (f >= best && hit_object) return;
            best = f;
            hit_object = o;
            hit_normal = n;
            child = index;
        }
    }
};

}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit,
                           const RigidBody* ignore, int skip_layers) const {
    Vec3 d = direction.normalized();
    if (max_distance <= 0 || d == Vec3{}) return false;
    btVector3 from = bt(origin), to = bt(origin + d * max_distance);
    // Far from the origin a short ray can round to no length at all: it has no direction to
    // normalise, and nothing to hit.
    if (!((to - from).length2() > 0)) return false;
    RayCast cb(from, to);
    cb.impl = impl_.get();
    cb.skip_layers = skip_layers;
    if (ignore) {
        auto it = impl_->by_rb.find(ignore);
        if (it != impl_->by_rb.end() && it->second->in_world) cb.ignore = it->second->obj.get();
    }
    dynamics_->getBroadphase()->rayTest(from, to, cb);
    if (!cb.hit_object) return false;
    hit.distance = cb.best * max_distance;
    hit.point = origin + d * hit.distance;
    hit.normal = from_bt(cb.hit_normal).normalized();
    hit.object = cb.hit_object;
    auto* rec = static_cast<const BodyRec*>(cb.hit_object->getUserPointer());
    hit.collider = impl_->resolve(rec, cb.child);
    hit.body = rec && rec->kind == BodyRec::Kind::Dynamic ? rec->rb : nullptr;
    return true;
}

Collider* PhysicsWorld::collider_of(const btCollisionObject* object, int child) const {
    if (!object) return nullptr;
    return impl_->resolve(static_cast<const BodyRec*>(object->getUserPointer()), child);
}

Vec3 PhysicsWorld::point_velocity(const RaycastHit& hit) const {
    auto* body = hit.object ? as_body(hit.object) : nullptr;
    if (!body) return {};
    btVector3 rel = bt(hit.point) - body->getCenterOfMassPosition();
    return from_bt(body->getLinearVelocity() + body->getAngularVelocity().cross(rel));
}

}  // namespace engine
