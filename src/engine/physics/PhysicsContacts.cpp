// Contact reporting: the pairs that started touching in a step, delivered to the behaviours of
// both colliders' objects (and of their rigid bodies' objects).
#include <algorithm>

#include "engine/physics/PhysicsWorldImpl.h"
#include "platform/Behaviour.h"

namespace engine {

using namespace physics_detail;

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

}  // namespace engine
