/*
 * Owns the Bullet world and the records that tie colliders and rigid bodies to it, and runs the
 * physics step. Attaching a component only makes a record; the sync at the start of the next step
 * builds its Bullet object. Each step then runs Bullet, writes the dynamic bodies' poses and
 * velocities back to the components and delivers contacts, and after_update blends the last two
 * poses for drawing. Whatever writes a pose here also stores its stamp in the body's record, which
 * is how the sync and the blending tell game code's moves from their own.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

std::vector<PhysicsWorld*>& instances() {
    static std::vector<PhysicsWorld*> list;
    return list;
}

}  // namespace

// ---------------------------------------------------------------- Bullet objects

PhysicsWorld::Impl::Impl() {
    // Bullet keeps bare pointers to these four, so they must outlive the world.
    world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0, PhysicsWorld::kGravity, 0));
    world->getPairCache()->setOverlapFilterCallback(&pair_filter);
    // Static ground never moves by itself: its bounding boxes are refreshed when we move it.
    world->setForceUpdateAllAabbs(false);
}

// Does nothing for an object that is already out, so callers need not check. The object itself
// stays in the record; this has to run before it is freed, as Bullet holds a bare pointer to it.
void PhysicsWorld::Impl::remove_from_world(BodyRec& b) {
    if (!b.in_world) return;
    if (auto* r = as_body(b.obj.get()))
        world->removeRigidBody(r);
    else
        world->removeCollisionObject(b.obj.get());
    b.in_world = false;
}

// The group and mask are fixed at insertion from the record's kind and kinematic flag, so a change
// of either takes a removal and a new insertion to have effect.
void PhysicsWorld::Impl::add_to_world(BodyRec& b) {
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

// Erasing leaves the remaining pairs in their order, which the binary searches in has_pair and
// add_pair rely on for the lists they are given.
void PhysicsWorld::Impl::drop_pairs(uint64_t id) {
    std::erase_if(current_pairs, [id](const PairKey& k) { return k.a == id || k.b == id; });
}

// `index` is the child index within a compound; for a single shape, or an index out of range, the
// first collider counts. The body keeps ids, not pointers, so a collider destroyed since the last
// rebuild is missing from by_id and gives null.
Collider* PhysicsWorld::Impl::resolve(const BodyRec* b, int index) const {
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

// Chooses the child as resolve does, but answers with its id, or 0 if there is no such collider
// any more.
uint64_t PhysicsWorld::Impl::resolve_id(const BodyRec* b, int index) const {
    if (!b) return 0;
    if (b->kind != BodyRec::Kind::Dynamic) return b->col ? b->col->id : 0;
    if (b->child_ids.empty()) return 0;
    size_t i = b->compound && index >= 0 && static_cast<size_t>(index) < b->child_ids.size()
                   ? static_cast<size_t>(index)
                   : 0;
    uint64_t id = b->child_ids[i];
    return by_id.count(id) ? id : 0;
}

bool PhysicsWorld::Impl::has_pair(const std::vector<PairKey>& sorted, const PairKey& k) {
    return std::binary_search(sorted.begin(), sorted.end(), k);
}

// Returns true only if the pair was not there yet; it goes in at its sorted place, so the list
// stays fit for has_pair.
bool PhysicsWorld::Impl::add_pair(std::vector<PairKey>& sorted, const PairKey& k) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), k);
    if (it != sorted.end() && *it == k) return false;
    sorted.insert(it, k);
    return true;
}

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
    // Walks a copy, so a listener may remove itself from listeners_ while it is being told.
    for (auto* l : std::vector(listeners_)) l->detached(*this);
    listeners_.clear();
    world_.remove_system(this);
    // Objects leave the Bullet world while their records still exist; impl_ is freed only after
    // this body has run.
    for (auto& b : impl_->bodies) impl_->remove_from_world(*b);
    for (auto& c : impl_->colliders)
        if (c->own) impl_->remove_from_world(*c->own);
    std::erase(instances(), this);
}

// The newest physics world of the current World wins. If none belongs to it, or there is no
// current World, the newest of all is returned, and null only if there is none.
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

// A component that is already known is ignored, so attaching twice is harmless.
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
        // Makes the cached owners stale, so that each collider looks up its rigid body again in
        // the next sync.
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
        // A quiet collider still holds a watch on its transform, which would otherwise outlast the
        // record.
        if (r->quiet) r->obj->transform().unwatch_pose();
        if (r->own) impl_->remove_from_world(*r->own);
        impl_->drop_pairs(r->id);
        impl_->by_id.erase(r->id);
        impl_->by_collider.erase(it);
        // Comes last because it frees the record, which the lines above still read.
        std::erase_if(impl_->colliders, [r](auto& p) { return p.get() == r; });
    } else if (auto* rb = component_cast<RigidBody>(&c)) {
        auto it = impl_->by_rb.find(rb);
        if (it == impl_->by_rb.end()) return;
        BodyRec* b = it->second;
        // The body's colliders look up their owner again in the next sync.
        ++impl_->body_epoch;
        impl_->remove_from_world(*b);
        for (uint64_t id : b->child_ids) impl_->drop_pairs(id);
        impl_->by_rb.erase(it);
        std::erase_if(impl_->bodies, [b](auto& p) { return p.get() == b; });
    }
}

// Null while the body is out of the world. The pointer is good only until the next rebuild in
// sync_body, which frees the Bullet body.
btRigidBody* PhysicsWorld::bullet_body(const RigidBody& rb) const {
    auto it = impl_->by_rb.find(&rb);
    if (it == impl_->by_rb.end() || !it->second->in_world) return nullptr;
    return as_body(it->second->obj.get());
}

// ---------------------------------------------------------------- step

void PhysicsWorld::physics_step(float step) {
    sync_to_bullet(step);
    for (auto& up : impl_->bodies) {
        BodyRec& b = *up;
        if (!b.in_world || b.kinematic) continue;
        // Taken after the sync, so a teleport by game code is already in it.
        b.prev_pose = b.obj->getWorldTransform();
    }
    for (auto* l : std::vector(listeners_)) l->before_step(*this, step);
    // With a time equal to the fixed step, Bullet runs one substep and keeps no remainder.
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
        // After a rebuild, reinsertion or teleport both poses are the same, so the next blend does
        // not move.
        if (!b.has_prev) b.prev_pose = t;
        b.has_prev = true;
        b.cur_pose = t;
        Quat q = from_bt(t.getRotation());
        // Undoes the com offset: a body at height 2 with a com of (0, 0.5, 0) and no rotation puts
        // its object at 1.5.
        Vec3 p = from_bt(t.getOrigin()) - q * b.com;
        Transform& tr = b.rb->object().transform();
        tr.set_position_and_rotation(p, q);
        b.versions = pose_stamp(b.rb->object());
        // Read back, not copied from p and q, so that the exact comparison in follow_game_move
        // uses the values the transform returns.
        b.pos = tr.position();
        b.rot = tr.rotation();
        b.rb->write_back_velocity(from_bt(body->getLinearVelocity()),
                                  from_bt(body->getAngularVelocity()));
    }
}

void PhysicsWorld::after_update(float dt) {
    // Game time not yet covered by steps. With a Time_step of 0.02 s, a frame of 0.016 s without a
    // step leaves 0.016 and an alpha of 0.8; the next frame, with one step, leaves 0.012 and 0.6.
    // The clamp keeps alpha between 0 and 1.
    interp_acc_ += dt - steps_this_frame_ * static_cast<double>(Time_step);
    steps_this_frame_ = 0;
    interp_acc_ = std::clamp(interp_acc_, 0.0, static_cast<double>(Time_step));
    if (interpolate_) interpolate_poses(static_cast<float>(interp_acc_ / Time_step));
}

// Alpha 0 shows the pose before the last step and 1 the pose after it. Only the object's transform
// is written: the Bullet body stays at cur_pose, and storing the stamp keeps the next sync from
// taking the drawn pose for a move.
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

}  // namespace engine
