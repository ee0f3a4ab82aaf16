// The sync before each physics step: the colliders' and rigid bodies' components put into
// Bullet, pass by pass.
#include <algorithm>
#include <cmath>

#include "engine/physics/ColliderShapes.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

// Rotation and position only: the object's scale reaches Bullet through the ShapeKey, which sizes
// the shape, and not through the transform.
btTransform pose_of(const SceneObject& o) {
    const Transform& t = o.transform();
    return btTransform(bt(t.rotation()), bt(t.position()));
}

// World transform of a fixed collider or trigger: its object's pose with the centre offset.
btTransform collider_pose(const Collider& c, const ShapeKey& k) {
    btTransform t = pose_of(c.object());
    // The centre is scaled before the pose turns it: a centre of (0, 1, 0) with a scale of 2 puts
    // the shape 2 units along the object's own y axis.
    return t * btTransform(btQuaternion::getIdentity(), bt(mul(k.center, k.scale)));
}

// Moves a kinematic body to `next` with the velocity that carries what rests on it. Game code
// moves props once per frame (60 a second) while steps run 50 a second, so a step sees one or
// two frames of motion: the velocity is the motion over the game time it took, not per step,
// or the spikes would make resting bodies slip. Bullet derives a kinematic body's velocity
// from its previous transform, so that transform is set to give exactly this velocity.
void move_kinematic(BodyRec& b, btRigidBody& body, const btTransform& next, double now,
                    float step) {
    // A negative moved_at counts as one step. hold_kinematic leaves moved_at alone, so the first
    // move after a 5 s rest would be spread over 5 s; the clamp cuts that to three steps. With a
    // step of 0.02 s the range is 0.01 to 0.06 s.
    double elapsed = b.moved_at < 0 ? step : now - b.moved_at;
    elapsed = std::clamp(elapsed, 0.5 * step, 3.0 * step);
    b.moved_at = now;
    btVector3 lin, ang;
    // A prop going 3 m/s, seen after two frames of 1/60 s, has moved 0.1 m: over 0.0333 s that
    // gives 3 m/s, where dividing by a 0.02 s step would give 5.
    btTransformUtil::calculateVelocity(body.getWorldTransform(), next,
                                       static_cast<btScalar>(elapsed), lin, ang);
    btTransform back(next);
    // `back` is `next` taken back by one step of this velocity, so the difference Bullet takes
    // over the step gives lin and ang again. It need not be where the body really was.
    back.setOrigin(next.getOrigin() - lin * step);
    btScalar w = ang.length();
    // The axis is ang divided by its length, so a turn too small to divide by is dropped and
    // `back` keeps the rotation of `next`.
    if (w > 1e-9f) back.setRotation(btQuaternion(ang / w, -w * step) * next.getRotation());
    body.setWorldTransform(next);
    body.setInterpolationWorldTransform(back);
    body.setLinearVelocity(lin);
    body.setAngularVelocity(ang);
}

// Equal previous and current transforms make the derived velocity zero, so what rests on the body
// is no longer carried once it stops.
void hold_kinematic(btRigidBody& body) {
    body.setInterpolationWorldTransform(body.getWorldTransform());
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
}

}  // namespace

// The order matters: start_sync empties the bodies' lists of live colliders, sync_colliders fills
// them, and sync_bodies builds shapes from them. The hierarchy epoch is read once so that all
// colliders are checked against the same value. The counters are noted after the collider pass,
// for the next sync to compare with.
void PhysicsWorld::sync_to_bullet(float step) {
    Impl& m = *impl_;
    const uint64_t hierarchy_epoch = SceneObject::hierarchy_epoch();
    const bool calm = m.start_sync(hierarchy_epoch);
    m.sync_colliders(hierarchy_epoch, calm, world_, step);
    m.note_counters_seen(hierarchy_epoch);
    m.sync_bodies(world_, step);
}

// Calm needs all four counters to stand where note_counters_seen left them; one that differs makes
// stays_quiet look at each quiet collider's own state. The live lists are emptied in either case,
// since colliders of rigid bodies join again in each sync.
bool PhysicsWorld::Impl::start_sync(uint64_t hierarchy_epoch) {
    for (auto& up : bodies) up->live_cols.clear();
    return seen_hierarchy == hierarchy_epoch && seen_body == body_epoch &&
           seen_activity == SceneObject::activity_epoch() &&
           seen_watched == Transform::watched_pose_epoch();
}

void PhysicsWorld::Impl::note_counters_seen(uint64_t hierarchy_epoch) {
    seen_hierarchy = hierarchy_epoch;
    seen_body = body_epoch;
    seen_activity = SceneObject::activity_epoch();
    seen_watched = Transform::watched_pose_epoch();
}

// ---------------------------------------------------------------- fixed colliders, triggers

void PhysicsWorld::Impl::sync_colliders(uint64_t hierarchy_epoch, bool calm, const World& w,
                                        float step) {
    // Most are quiet, and the time goes to fetching the few bytes that tell: they are asked
    // for some records ahead.
    const size_t ncol = colliders.size();
    // Two distances because of a pointer chain: a record must have arrived before its `c` can be
    // read to ask for the component. Record 16 is requested at i = 0, its component at i = 8, and
    // both are used at i = 16.
    constexpr size_t kFetchRecord = 16, kFetchParts = 8;
    for (size_t i = 0; i < ncol; ++i) {
        if (i + kFetchRecord < ncol) {
            const char* rec = reinterpret_cast<const char*>(colliders[i + kFetchRecord].get());
            __builtin_prefetch(rec);
            __builtin_prefetch(rec + 64);
        }
        if (i + kFetchParts < ncol) {
            const ColRec& ahead = *colliders[i + kFetchParts];
            __builtin_prefetch(ahead.c);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.c) + 64);
        }
        sync_collider(*colliders[i], hierarchy_epoch, calm, w, step);
    }
}

// A solid collider with a rigid body only joins that body's list; a trigger, or a collider without
// a rigid body, gets a Bullet object of its own. Building and the switch to kinematic come before
// the in_world test, because both can leave the object out of the world and insert_standalone has
// to put it back.
void PhysicsWorld::Impl::sync_collider(ColRec& r, uint64_t hierarchy_epoch, bool calm,
                                       const World& w, float step) {
    Collider& c = *r.c;
    if (r.quiet && stays_quiet(r, hierarchy_epoch, calm)) return;
    bool live = c.enabled() && c.object().active_in_hierarchy() && !c.is_destroyed();
    // Done for colliders that are not live too, so that one that has gained a rigid body still
    // gives up its standalone object in join_owner.
    if (!owner_fresh(r, hierarchy_epoch)) refresh_owner(r, hierarchy_epoch);
    if (r.owner_rb && !c.is_trigger) {
        join_owner(r, live);
        return;
    }
    if (!live) {
        remove_standalone(r);
        return;
    }
    ShapeKey key = key_of(c);
    // A rebuild stores the present stamp and pose, so the check for a move right after it finds
    // none.
    if (!r.own || r.own->key != key) build_standalone(r, key);
    BodyRec& b = *r.own;
    bool moved = note_standalone_move(b, c);
    auto* body = as_body(b.obj.get());
    make_standalone_kinematic(b, body, moved);
    // An object inserted now is already at its present pose, so there is nothing to follow. The
    // first move of a fixed collider ends here as well: it jumps without velocity, and only later
    // moves carry what rests on it.
    if (!b.in_world) {
        insert_standalone(b, body, c, key);
        return;
    }
    follow_standalone(r, b, body, moved, c, key, w, step);
}

// The cached owner holds while neither the hierarchy nor the set of known rigid bodies has
// changed. A change in either wakes each quiet collider once.
bool PhysicsWorld::Impl::owner_fresh(const ColRec& r, uint64_t hierarchy_epoch) const {
    return r.owner_hierarchy_epoch == hierarchy_epoch && r.owner_body_epoch == body_epoch;
}

// Enabled state, destruction and shape fields are checked even when calm. On false the pose watch
// is released, the counterpart of watch_pose in follow_standalone; the full pass that follows can
// make the collider quiet again in the same sync.
bool PhysicsWorld::Impl::stays_quiet(ColRec& r, uint64_t hierarchy_epoch, bool calm) {
    Collider& c = *r.c;
    // Calm, its pose, activity and rigid body are as when it went quiet (its transform is
    // watched since); else they are looked at.
    if (c.enabled() && !c.is_destroyed() && same_fields(c, r.quiet_key) &&
        (calm || (owner_fresh(r, hierarchy_epoch) && r.obj->active_in_hierarchy() &&
                  r.obj->transform().pose_stamp() == r.quiet_stamp)))
        return true;
    r.quiet = false;
    r.obj->transform().unwatch_pose();
    return false;
}

// A rigid body without a record here leaves owner_rec null though owner_rb is set; join_owner then
// adds the collider to no list.
void PhysicsWorld::Impl::refresh_owner(ColRec& r, uint64_t hierarchy_epoch) {
    r.owner_rb = r.c->attached_body();
    auto it = r.owner_rb ? by_rb.find(r.owner_rb) : by_rb.end();
    r.owner_rec = it == by_rb.end() ? nullptr : it->second;
    r.owner_hierarchy_epoch = hierarchy_epoch;
    r.owner_body_epoch = body_epoch;
}

void PhysicsWorld::Impl::join_owner(ColRec& r, bool live) {
    if (r.own) {  // it was standalone before it got a body
        remove_from_world(*r.own);
        r.own.reset();
        drop_pairs(r.id);
    }
    // Colliders arrive in the order of `colliders`, so an unchanged body gets equal parts in equal
    // order each step, and sync_body sees no reason to rebuild.
    if (live && r.owner_rec) r.owner_rec->live_cols.push_back(&r);
}

// The object and its shape are kept, so a collider switched on again needs no rebuild unless its
// key changed. Its pairs go, as it can touch nothing while it is out.
void PhysicsWorld::Impl::remove_standalone(ColRec& r) {
    if (r.own && r.own->in_world) {
        remove_from_world(*r.own);
        drop_pairs(r.id);
    }
}

// The old object must leave the world before r.own is replaced, because Bullet holds a bare
// pointer to it. Pairs are not dropped: they are keyed by the collider's id, which stays the same.
// A fixed collider starts static again here, even if its old object had become kinematic.
void PhysicsWorld::Impl::build_standalone(ColRec& r, const ShapeKey& key) {
    Collider& c = *r.c;
    bool trigger = c.is_trigger;
    if (r.own) remove_from_world(*r.own);
    bool was_moving = r.own && r.own->kinematic;
    auto b = std::make_unique<BodyRec>();
    b->kind = trigger ? BodyRec::Kind::Trigger : BodyRec::Kind::Fixed;
    b->col = &r;
    b->key = key;
    // A trigger of a rigid body moves with it; a trigger once moved stays a moving one.
    b->kinematic = trigger && (was_moving || r.owner_rb);
    auto shape = basic_shape(key);
    // A bare pointer: `shapes` owns the shape and must keep it for as long as the object uses it.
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
        // Mass 0 makes a static body in Bullet; make_standalone_kinematic changes the flags if the
        // collider moves later.
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, b->root_shape);
        ci.m_startWorldTransform = pose;
        ci.m_friction = c.friction;
        ci.m_restitution = 0;
        b->obj = std::make_unique<btRigidBody>(ci);
    }
    // Still valid after the record is moved into r.own, since moving a unique_ptr leaves the
    // record at its address.
    b->obj->setUserPointer(b.get());
    b->shapes.push_back(std::move(shape));
    b->versions = pose_stamp(c.object());
    b->pos = c.object().transform().position();
    b->rot = c.object().transform().rotation();
    r.own = std::move(b);
}

// The stamp is a cheap first test. A new stamp alone is not a move: the values are compared
// exactly, so a fixed collider set to the pose it already has stays static.
bool PhysicsWorld::Impl::note_standalone_move(BodyRec& b, const Collider& c) {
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
    return moved;
}

void PhysicsWorld::Impl::make_standalone_kinematic(BodyRec& b, btRigidBody* body, bool moved) {
    if (moved && !b.kinematic) {
        // A fixed collider that moves becomes kinematic: it carries what rests on it. A
        // trigger that moves meets static colliders from then on.
        remove_from_world(b);
        // add_to_world picks the collision group by this flag, so it changes only while the object
        // is out of the world.
        b.kinematic = true;
    }
    if (body && b.kinematic &&
        !(body->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT)) {
        // Bullet set the static flag when the body was built with mass 0; it has to go when the
        // kinematic one is set.
        body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
    }
}

void PhysicsWorld::Impl::insert_standalone(BodyRec& b, btRigidBody* body, const Collider& c,
                                           const ShapeKey& key) {
    // The collider may have moved while its object was out of the world, so the pose is taken now.
    // Making the previous transform equal keeps that jump from turning into a velocity.
    b.obj->setWorldTransform(collider_pose(c, key));
    if (body) body->setInterpolationWorldTransform(body->getWorldTransform());
    add_to_world(b);
    if (!body) b.obj->setActivationState(DISABLE_DEACTIVATION);
}

// Only objects that are not kinematic go quiet. A kinematic body needs hold_kinematic in each step
// it rests, and a trigger that has become a moving one is simply looked at again in the next sync.
void PhysicsWorld::Impl::follow_standalone(ColRec& r, BodyRec& b, btRigidBody* body, bool moved,
                                           const Collider& c, const ShapeKey& key, const World& w,
                                           float step) {
    if (moved) {
        btTransform next = collider_pose(c, key);
        if (body && b.kinematic)
            move_kinematic(b, *body, next, w.time(), step);
        else
            b.obj->setWorldTransform(next);
        // Brings the broadphase box to the new pose at once, as the world is set not to refresh
        // every box by itself.
        world->updateSingleAabb(b.obj.get());
    } else if (body && b.kinematic) {
        hold_kinematic(*body);
    } else if (!b.kinematic) {
        r.quiet = true;
        // These are what stays_quiet compares with once the counters are no longer calm.
        r.quiet_stamp = b.versions;
        r.quiet_key = b.key;
        r.obj->transform().watch_pose();
    }
}

// ---------------------------------------------------------------- rigid bodies

void PhysicsWorld::Impl::sync_bodies(const World& w, float step) {
    for (auto& up : bodies) sync_body(*up, w, step);
}

// A body without live colliders has no shape and is taken out of the world. The rebuild comes
// before the in_world test because it inserts the body itself, which makes reinsert_body
// unnecessary. A kinematic body stops after follow_game_move, so velocity, force and impulse
// requests are not taken from its component.
void PhysicsWorld::Impl::sync_body(BodyRec& b, const World& w, float step) {
    RigidBody& rb = *b.rb;
    SceneObject& ro = rb.object();
    bool live = ro.active_in_hierarchy() && !b.live_cols.empty();
    if (!live) {
        remove_body(b);
        return;
    }
    const Transform& rt = ro.transform();
    Vec3 rpos = rt.position();
    Quat rrot = rt.rotation();
    std::vector<BodyRec::Part>& parts = gather_parts(b, ro);
    // Bullet reads mass 0 as static, so a mass of 0 or less becomes 0.0001 and the body stays
    // dynamic.
    float mass = std::max(rb.mass, 1e-4f);
    bool kinematic = rb.is_kinematic();
    bool rebuild = !b.obj || parts != b.parts || mass != b.mass || !(rb.center_of_mass == b.com) ||
                   kinematic != b.kinematic || rb.use_gravity != b.gravity;
    btRigidBody* body = as_body(b.obj.get());
    if (rebuild) body = rebuild_body(b, body, parts, mass, kinematic, rpos, rrot);
    if (!b.in_world) reinsert_body(b, body, ro, rpos, rrot);
    follow_game_move(b, body, ro, kinematic, rpos, rrot, w, step);
    if (kinematic) return;
    apply_body_config(b, body, rb, rpos, rrot);
    apply_body_inputs(body, rb);
}

// The Bullet body stays in the record. If nothing has changed when a collider is live again,
// reinsert_body uses it as it is, with the velocity it had.
void PhysicsWorld::Impl::remove_body(BodyRec& b) {
    if (b.in_world) {
        remove_from_world(b);
        for (uint64_t id : b.child_ids) drop_pairs(id);
    }
}

// The result lives in scratch_parts, which all bodies share, so it is good only until the next
// call; rebuild_body copies it into b.parts.
std::vector<PhysicsWorld::Impl::BodyRec::Part>& PhysicsWorld::Impl::gather_parts(
    BodyRec& b, const SceneObject& ro) {
    const Transform& rt = ro.transform();
    std::vector<BodyRec::Part>& parts = scratch_parts;
    parts.clear();
    Vec3 ro_scale = rt.lossy_scale();
    for (ColRec* cr : b.live_cols) {
        // Pose relative to the body from the local transforms alone, so that it stays
        // bit-exact while the body moves and the shape is not rebuilt every step.
        BodyRec::Part p{cr->id, key_of(*cr->c), {}, {}};
        // Climbs from the collider's object to just below the body's, applying scale, rotation and
        // offset at each level. Without rotation, a child at (1, 0, 0) under a parent at (0, 2, 0)
        // with scale 2 goes from (1, 0, 0) to (2, 2, 0). A collider on the body's own object skips
        // the loop.
        for (const SceneObject* o = &cr->c->object(); o && o != &ro; o = o->parent()) {
            const Transform& t = o->transform();
            p.rel_pos = t.local_rotation() * mul(p.rel_pos, t.local_scale()) + t.local_position();
            p.rel_rot = t.local_rotation() * p.rel_rot;
        }
        // The loop stops before the body's own object, so its scale is applied here; its position
        // and rotation belong to the Bullet body's transform.
        p.rel_pos = mul(p.rel_pos, ro_scale);
        parts.push_back(p);
    }
    return parts;
}

// Puts a new Bullet body in place of the old one and hands on its velocity. The old body leaves
// the world before it is freed, and is freed before the shapes it points to. The record's com and
// kinematic state are stored before the helpers run, since build_body_shape and make_bullet_body
// read b.com.
btRigidBody* PhysicsWorld::Impl::rebuild_body(BodyRec& b, btRigidBody* body,
                                              const std::vector<BodyRec::Part>& parts, float mass,
                                              bool kinematic, Vec3 rpos, Quat rrot) {
    RigidBody& rb = *b.rb;
    SceneObject& ro = rb.object();
    btVector3 lin(0, 0, 0), ang(0, 0, 0);
    bool had = body != nullptr;
    if (body) {
        lin = body->getLinearVelocity();
        ang = body->getAngularVelocity();
        remove_from_world(b);
    }
    // Pairs of colliders that stay on the body carry over: no new entries for them.
    for (uint64_t id : b.child_ids)
        if (std::none_of(parts.begin(), parts.end(), [id](auto& p) { return p.id == id; }))
            drop_pairs(id);
    b.obj.reset();
    b.shapes.clear();
    b.child_ids.clear();
    b.parts = parts;
    b.mass = mass;
    b.com = rb.center_of_mass;
    b.kinematic = kinematic;
    b.gravity = rb.use_gravity;
    btVector3 inertia = build_body_shape(b, parts, mass);
    b.obj = make_bullet_body(b, kinematic, mass, inertia, lin, ang, rpos, rrot);
    body = as_body(b.obj.get());
    // Meant to differ from the component's version, so that apply_body_config gives the new body
    // its factors in this same sync.
    b.config_version = ~0ull;
    b.versions = pose_stamp(ro);
    b.pos = rpos;
    b.rot = rrot;
    // Stops interpolation from blending the old body's poses with the new one's.
    b.has_prev = false;
    (void)had;
    add_to_world(b);
    if (!rb.use_gravity) {
        // Adding a rigid body gives it the world's gravity, so the zero is set after add_to_world;
        // the flag keeps a later insertion from giving the gravity back.
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    return body;
}

// Places the parts relative to the centre of mass, because Bullet turns a body about its origin,
// and returns their joint inertia. The caller must have set b.com and emptied `shapes` and
// `child_ids`.
btVector3 PhysicsWorld::Impl::build_body_shape(BodyRec& b, const std::vector<BodyRec::Part>& parts,
                                               float mass) {
    float total_volume = 0;
    for (auto& p : parts) total_volume += volume_of(p.key);
    btVector3 inertia(0, 0, 0);
    std::vector<btTransform> locals;
    for (auto& p : parts) {
        // A part at (0, 1, 0) without a centre offset, with a com of (0, 0.25, 0), lands at (0,
        // 0.75, 0).
        btTransform local(bt(p.rel_rot),
                          bt(p.rel_pos - b.com + p.rel_rot * mul(p.key.center, p.key.scale)));
        locals.push_back(local);
        auto basic = basic_shape(p.key);
        // Mass is shared out by volume: 3 kg over volumes 1 and 2 gives 1 kg and 2 kg.
        float mi = mass * volume_of(p.key) / total_volume;
        btVector3 li;
        basic->calculateLocalInertia(mi, li);
        btMatrix3x3 r(local.getRotation());
        // Turns the part's inertia into the body's axes, then adds the shift from the parallel
        // axis theorem: 2 kg at (0, 3, 0) adds 18 about x and z and nothing about y. Only the
        // diagonal is summed, as Bullet takes inertia as three numbers.
        btMatrix3x3 rot_i = r.scaled(li) * r.transpose();
        btVector3 d = local.getOrigin();
        inertia += btVector3(rot_i[0][0] + mi * (d.y() * d.y() + d.z() * d.z()),
                             rot_i[1][1] + mi * (d.x() * d.x() + d.z() * d.z()),
                             rot_i[2][2] + mi * (d.x() * d.x() + d.y() * d.y()));
        // Same order as the compound's children below, so that resolve can use a child index from
        // Bullet to find the collider's id.
        b.child_ids.push_back(p.id);
    }
    bool identity =
        parts.size() == 1 && locals[0].getOrigin().fuzzyZero() && parts[0].rel_rot == Quat{};
    // One part stays a single convex shape, shifted by offset_convex where needed, because the
    // sweeps set up in make_bullet_body need that; more parts need a compound.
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
        auto comp = std::make_unique<btCompoundShape>(false, static_cast<int>(parts.size()));
        for (size_t i = 0; i < parts.size(); ++i) {
            auto s = basic_shape(parts[i].key);
            comp->addChildShape(locals[i], s.get());
            b.shapes.push_back(std::move(s));
        }
        b.root_shape = comp.get();
        b.shapes.push_back(std::move(comp));
        b.compound = true;
    }
    return inertia;
}

std::unique_ptr<btRigidBody> PhysicsWorld::Impl::make_bullet_body(
    BodyRec& b, bool kinematic, float mass, const btVector3& inertia, const btVector3& lin,
    const btVector3& ang, Vec3 rpos, Quat rrot) {
    float bmass = kinematic ? 0.0f : mass;
    btRigidBody::btRigidBodyConstructionInfo ci(bmass, nullptr, b.root_shape,
                                                kinematic ? btVector3(0, 0, 0) : inertia);
    // The Bullet body sits at the centre of mass, so the turned com is added to the object's
    // position; write_back subtracts it again.
    ci.m_startWorldTransform = btTransform(bt(rrot), bt(rpos + rrot * b.com));
    // One body has one friction, that of its first live collider. The list is not empty here, as
    // sync_body removes bodies without live colliders.
    ci.m_friction = b.live_cols.front()->c->friction;
    ci.m_restitution = 0;
    auto nb = std::make_unique<btRigidBody>(ci);
    nb->setUserPointer(&b);
    nb->setActivationState(DISABLE_DEACTIVATION);
    if (kinematic) {
        nb->setCollisionFlags((nb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                              btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        nb->setLinearVelocity(lin);
        nb->setAngularVelocity(ang);
        // Sweeps stop fast bodies at thin ground (convex single shapes only in Bullet).
        btVector3 amin, amax;
        b.root_shape->getAabb(btTransform::getIdentity(), amin, amax);
        btVector3 ext = amax - amin;
        // Half the shortest side of the bounding box. For bounds of 1 by 0.4 by 1 it is 0.2, which
        // gives a motion threshold of 0.1 and a swept radius of 0.16; neither goes below 0.05.
        float smallest = std::min({ext.x(), ext.y(), ext.z()}) * 0.5f;
        nb->setCcdMotionThreshold(std::max(0.05f, smallest * 0.5f));
        nb->setCcdSweptSphereRadius(std::max(0.05f, smallest * 0.8f));
    }
    return nb;
}

void PhysicsWorld::Impl::reinsert_body(BodyRec& b, btRigidBody* body, const SceneObject& ro,
                                       Vec3 rpos, Quat rrot) {
    // The object may have been placed elsewhere while the body was out. It comes back there as a
    // jump, and storing stamp and pose keeps follow_game_move from seeing a move.
    body->setWorldTransform(btTransform(bt(rrot), bt(rpos + rrot * b.com)));
    body->setInterpolationWorldTransform(body->getWorldTransform());
    add_to_world(b);
    b.versions = pose_stamp(ro);
    b.pos = rpos;
    b.rot = rrot;
    b.has_prev = false;
}

// write_back and interpolate_poses store the stamp after their own writes, so a different one
// means something else touched the transform. A kinematic body then moves with a carrying
// velocity. A dynamic one is teleported with its velocity kept, and clearing has_prev keeps the
// drawing from blending across the jump.
void PhysicsWorld::Impl::follow_game_move(BodyRec& b, btRigidBody* body, const SceneObject& ro,
                                          bool kinematic, Vec3 rpos, Quat rrot, const World& w,
                                          float step) {
    uint64_t v = pose_stamp(ro);
    if (v != b.versions) {
        b.versions = v;
        if (!(rpos == b.pos) || !(rrot == b.rot)) {
            btTransform next(bt(rrot), bt(rpos + rrot * b.com));
            if (kinematic) {
                move_kinematic(b, *body, next, w.time(), step);
            } else {
                body->setWorldTransform(next);
                body->setInterpolationWorldTransform(next);
                b.has_prev = false;
            }
            world->updateSingleAabb(body);
            b.pos = rpos;
            b.rot = rrot;
        } else if (kinematic) {
            hold_kinematic(*body);
        }
    } else if (kinematic) {
        hold_kinematic(*body);
    }
}

void PhysicsWorld::Impl::apply_body_config(BodyRec& b, btRigidBody* body, const RigidBody& rb,
                                           Vec3 rpos, Quat rrot) {
    // rebuild_body resets the stored version, so a new Bullet body gets past this test even if the
    // component has not changed.
    if (rb.config_version() == b.config_version) return;
    b.config_version = rb.config_version();
    if (rb.is_frozen()) {
        // Hold it where it is seen (the drawn pose may lag the last step slightly).
        if (pose_stamp(rb.object()) == b.versions) {
            btTransform shown(bt(rrot), bt(rpos + rrot * b.com));
            body->setWorldTransform(shown);
            body->setInterpolationWorldTransform(shown);
            world->updateSingleAabb(body);
            b.has_prev = false;
        }
        // Zero factors keep forces and contacts from moving the body, and clearing the velocity
        // lets it start from rest when released.
        body->setLinearFactor(btVector3(0, 0, 0));
        body->setAngularFactor(btVector3(0, 0, 0));
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        body->setLinearFactor(btVector3(1, 1, 1));
        body->setAngularFactor(btVector3(1, 1, 1));
    }
}

// The take_ calls are made for a frozen body too, but nothing of them reaches Bullet. The velocity
// is set before the impulse, so the impulse adds to it: a velocity of 5 along x and an impulse of
// 2 on 1 kg give 7.
void PhysicsWorld::Impl::apply_body_inputs(btRigidBody* body, RigidBody& rb) {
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

}  // namespace engine
