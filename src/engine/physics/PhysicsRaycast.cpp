// Ray queries over the physics world, and what a hit stands for.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace physics_detail;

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
