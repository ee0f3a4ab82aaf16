/*
 * Walks up the parents to find bodies, and resolves contacts to objects.
 */
#include "platform/Physics.h"

#include "platform/Behaviour.h"

RigidBody* Collider::attached_body() const {
    for (SceneObject* o = &object(); o; o = o->parent())
        if (auto* rb = o->get_component<RigidBody>()) return rb;
    return nullptr;
}

SceneObject* Contact::hit_object() const {
    // With a body, its object is returned even when other_object differs.
    if (other_body) return &other_body->object();
    return other_object;
}
