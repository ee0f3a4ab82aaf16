#pragma once
// Bullet shapes built from a collider's fields. Internal to engine/physics/.
#include <memory>

#include "engine/physics/PhysicsRecords.h"

namespace engine::physics_detail {

// The collider's shape centred on its own origin (its centre offset is applied by the caller).
std::unique_ptr<btCollisionShape> basic_shape(const ShapeKey& k);

// The shape's volume, by which a body's mass is shared among its colliders.
float volume_of(const ShapeKey& k);

// A single shape placed off the body origin, kept convex and non-compound so that continuous
// collision detection still applies to the body.
std::unique_ptr<btCollisionShape> offset_convex(const ShapeKey& k, const btTransform& t);

}  // namespace engine::physics_detail
