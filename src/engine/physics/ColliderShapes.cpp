/*
 * Turns a collider's fields and scale into Bullet shapes and a volume. offset_convex() calls
 * basic_shape() for the scaled, clamped dimensions, then builds a second shape with the offset
 * baked into its points; the first is freed on return. volume_of() works from the key alone, so a
 * new kind of collider needs its own case in all three functions.
 */
#include "engine/physics/ColliderShapes.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

// The collider's shape centred on its own origin (its centre offset is applied by the caller).
std::unique_ptr<btCollisionShape> basic_shape(const ShapeKey& k) {
    // Mirrored (negative) scales give the same dimensions as positive ones.
    Vec3 s = vabs(k.scale);
    switch (k.shape) {
        case ColliderShape::Box: {
            Vec3 h = mul(vabs(k.size), s) * 0.5f;
            // A flat box keeps some thickness: a size of 0 on an axis becomes 0.01 across.
            h = {std::max(h.x, 0.005f), std::max(h.y, 0.005f), std::max(h.z, 0.005f)};
            return std::make_unique<btBoxShape>(bt(h));
        }
        case ColliderShape::Sphere:
            // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
            // gives 1.5.
            return std::make_unique<btSphereShape>(
                std::max(0.005f, std::fabs(k.radius) * std::max({s.x, s.y, s.z})));
        case ColliderShape::Capsule: {
            int d = std::clamp(k.direction, 0, 2);
            float axis_scale = d == 0 ? s.x : d == 1 ? s.y : s.z;
            float side_scale = d == 0   ? std::max(s.y, s.z)
                               : d == 1 ? std::max(s.x, s.z)
                                        : std::max(s.x, s.y);
            float r = std::max(0.005f, std::fabs(k.radius) * side_scale);
            // The collider's height includes the round ends, while Bullet wants only the part
            // between them: height 2 with radius 0.5 leaves 1. A height below the diameter leaves
            // 0, which is a sphere.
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
            // The floor keeps a flat box from having a zero share.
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
        // Bullet adds the margin outside the hull's points, so they are pulled in first: a half
        // extent of 0.5 puts them at 0.46. Half extents under 0.042 come out as 0.042.
        btVector3 hi(std::max(h.x() - m, 0.002f), std::max(h.y() - m, 0.002f),
                     std::max(h.z() - m, 0.002f));
        auto hull = std::make_unique<btConvexHullShape>();
        for (int i = 0; i < 8; ++i) {
            // The three bits of i pick the signs: 5 is +x, -y, +z.
            btVector3 p((i & 1) ? hi.x() : -hi.x(), (i & 2) ? hi.y() : -hi.y(),
                        (i & 4) ? hi.z() : -hi.z());
            // False puts off the bounds update, which then runs once after the last corner.
            hull->addPoint(t * p, false);
        }
        hull->recalcLocalAabb();
        hull->setMargin(m);
        return hull;
    }
    if (k.shape == ColliderShape::Sphere) {
        // Rotation does not change a sphere, so only the origin of `t` is used.
        btVector3 pos = t.getOrigin();
        btScalar r = static_cast<btSphereShape*>(base)->getRadius();
        return std::make_unique<btMultiSphereShape>(&pos, &r, 1);
    }
    auto* cap = static_cast<btCapsuleShape*>(base);
    int axis = cap->getUpAxis();
    btVector3 a(0, 0, 0);
    a[axis] = cap->getHalfHeight();
    // The centres of the two round ends. Bullet takes the convex hull of the two spheres, which is
    // the capsule again, now placed and turned by `t`.
    btVector3 pos[2] = {t * a, t * -a};
    btScalar r[2] = {cap->getRadius(), cap->getRadius()};
    return std::make_unique<btMultiSphereShape>(pos, r, 2);
}

}  // namespace engine::physics_detail
