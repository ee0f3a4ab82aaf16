// World values a transform keeps between changes (position, rotation, lossy scale, the pose
// stamp), the active-in-hierarchy flag kept up to date on change, and component lookups by the
// kind bits: after every kind of change they read exactly what a walk up the parents gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/runtime/World.h"
#include "platform/Physics.h"

namespace {

// The world values computed from the local values alone, walking up the parents the way the
// uncached transform did.
Vec3 walk_position(const Transform& t) {
    // Each step takes the point from a parent's space to that of the parent above: scale, then
    // rotate, then translate. For side at (1, 1, 1) under other, with scale (1, 3, 1), no rotation
    // and position (-5, 0, 7), the point becomes (1, 3, 1) and then (-4, 3, 8).
    Vec3 p = t.local_position();
    for (const Transform* a = t.parent(); a; a = a->parent()) {
        Vec3 s = a->local_scale();
        p = a->local_rotation() * Vec3{p.x * s.x, p.y * s.y, p.z * s.z} + a->local_position();
    }
    return p;
}
Quat walk_rotation(const Transform& t) {
    Quat q = t.local_rotation();
    // The parent's rotation goes on the left, from the nearest parent upwards. Quaternion products
    // do not commute, and another grouping could also round differently and fail the exact
    // comparison.
    for (const Transform* a = t.parent(); a; a = a->parent()) q = a->local_rotation() * q;
    return q;
}
Vec3 walk_scale(const Transform& t) {
    Vec3 s = t.local_scale();
    for (const Transform* a = t.parent(); a; a = a->parent()) {
        Vec3 k = a->local_scale();
        // Scales multiply axis by axis and rotations are ignored, which is why the result is only
        // a lossy scale for a rotated child of an unevenly scaled parent.
        s = {s.x * k.x, s.y * k.y, s.z * k.z};
    }
    return s;
}
// One inactive object on the way up, the object itself included, is enough to make the answer
// false.
bool walk_active(const SceneObject& o) {
    for (const SceneObject* a = &o; a; a = a->parent())
        if (!a->active_self()) return false;
    return true;
}

// Compares with == and no tolerance, so the walks above must do their float arithmetic in the same
// order as the transform. Changing that order on one side can fail these tests through rounding
// alone.
void expect_exact(Vec3 a, Vec3 b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

// root -> mid -> leaf -> tip, and a second root `other` with a child `side`.
struct Tree {
    engine::World world;
    // These are raw pointers, good only while the object exists. A case that destroys objects must
    // erase their entries before the checks go through the map.
    std::map<std::string, SceneObject*> at;
    Tree() {
        auto add = [&](const char* name, const char* parent) {
            // The parent must have been added earlier: at[] on an unknown name would insert a null
            // pointer and then dereference it.
            at[name] = SceneObject::create(name, parent ? &at[parent]->transform() : nullptr).get();
        };
        add("root", nullptr);
        add("mid", "root");
        add("leaf", "mid");
        add("tip", "leaf");
        add("other", nullptr);
        add("side", "other");
        // Rotations above and below an uneven scale make the order of operations matter, so a
        // mistake in combining them shows up in the values.
        at["root"]->transform().set_local_position({1, 2, 3});
        at["root"]->transform().set_local_euler_angles({0, 30, 0});
        at["mid"]->transform().set_local_position({0.5f, -1, 4});
        at["mid"]->transform().set_local_scale({2, 1, 0.5f});
        at["leaf"]->transform().set_local_euler_angles({10, 0, 20});
        at["leaf"]->transform().set_local_position({3, 0, -1});
        at["tip"]->transform().set_local_position({0, 1, 0});
        at["other"]->transform().set_local_position({-5, 0, 7});
        at["other"]->transform().set_local_scale({1, 3, 1});
        at["side"]->transform().set_local_position({1, 1, 1});
    }
    // The name must be one still in the tree, for the same reason: at[] would insert a null entry
    // for any other.
    Transform& t(const char* name) { return at[name]->transform(); }
};

TEST(HierarchyCache, WorldValuesAndActivityFollowEveryChange) {
    // The moved list is checked both ways: a listed object must get a new stamp, and one not
    // listed must keep its old stamp. Changes of activity alone therefore list nothing.
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
        std::vector<const char*> moved;  // objects whose pose stamp must change
    };
    const Case cases[] = {
        {"root moved",
         [](Tree& t) {
             t.t("root").set_position({9, 9, 9});
         },
         {"root", "mid", "leaf", "tip"}},
        {"mid turned",
         [](Tree& t) {
             // Turning mid leaves its own position alone, but the stamp covers the whole pose, so
             // mid is listed with its descendants.
             t.t("mid").rotate({0, 0, 45});
         },
         {"mid", "leaf", "tip"}},
        {"mid rescaled",
         [](Tree& t) {
             t.t("mid").set_local_scale({1, 4, 1});
         },
         {"mid", "leaf", "tip"}},
        {"tip moved alone",
         [](Tree& t) {
             t.t("tip").set_local_position({2, 2, 2});
         },
         {"tip"}},
        {"leaf re-parented, world pose kept",
         [](Tree& t) { t.t("leaf").set_parent(&t.t("side"), true); },
         {"leaf", "tip"}},
        {"leaf re-parented, local pose kept",
         [](Tree& t) { t.t("leaf").set_parent(&t.t("other"), false); },
         {"leaf", "tip"}},
        {"leaf made a root",
         [](Tree& t) { t.t("leaf").set_parent(nullptr, false); },
         {"leaf", "tip"}},
        {"other put under tip",
         [](Tree& t) { t.t("other").set_parent(&t.t("tip"), true); },
         {"other", "side"}},
        {"mid deactivated", [](Tree& t) { t.at["mid"]->set_active(false); }, {}},
        {"root deactivated, then leaf too, then root again",
         [](Tree& t) {
             // Leaf is switched off while root already has it inactive, so its effective state
             // does not change at that moment. When root comes back, mid must become active again
             // while leaf and tip stay inactive because of leaf's own flag.
             t.at["root"]->set_active(false);
             t.at["leaf"]->set_active(false);
             t.at["root"]->set_active(true);
         },
         {}},
        {"other deactivated, then mid moved under its child",
         [](Tree& t) {
             // Side is active itself but inactive through other, so the move alone must make mid,
             // leaf and tip inactive.
             t.at["other"]->set_active(false);
             t.t("mid").set_parent(&t.t("side"), false);
         },
         {"mid", "leaf", "tip"}},
        {"mid destroyed: its children left at the end of the frame",
         [](Tree& t) {
             // Destruction waits for the end of the frame and takes leaf and tip along with mid.
             // Root, other and side remain to be checked, with unchanged stamps.
             SceneObject::destroy(t.at["mid"]);
             t.world.frame(1.0f / 60);
             t.at.erase("mid");
             t.at.erase("leaf");
             t.at.erase("tip");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh tree, so cases can be added or reordered freely.
        Tree tree;
        std::map<std::string, uint64_t> stamps;
        for (auto& [name, o] : tree.at) {
            // Read (and so cache) every value before the change.
            (void)o->transform().position();
            (void)o->transform().rotation();
            (void)o->transform().lossy_scale();
            // The stamp is read after the values, so filling the cache cannot be mistaken for a
            // change.
            stamps[name] = o->transform().pose_stamp();
        }
        c.change(tree);
        for (auto& [name, o] : tree.at) {
            SCOPED_TRACE(name);
            const Transform& t = o->transform();
            expect_exact(t.position(), walk_position(t));
            expect_exact(t.lossy_scale(), walk_scale(t));
            Quat q = t.rotation(), w = walk_rotation(t);
            EXPECT_EQ(q.w, w.w);
            EXPECT_EQ(q.x, w.x);
            EXPECT_EQ(q.y, w.y);
            EXPECT_EQ(q.z, w.z);
            EXPECT_EQ(o->active_in_hierarchy(), walk_active(*o));
            bool moved = std::find_if(c.moved.begin(), c.moved.end(),
                                      [&](const char* m) { return name == m; }) != c.moved.end();
            // Comparing two booleans catches both a missed stamp change and a needless one.
            EXPECT_EQ(t.pose_stamp() != stamps[name], moved);
        }
    }
}

// Lookups by the engine base classes find what a dynamic_cast finds, in component order, and
// skip destroyed components; a class derived from one of them still goes by its own type.
class Probe : public Behaviour {};
class Other : public Behaviour {};
class BigCollider : public Collider {};

TEST(ComponentLookup, KindBitsFindWhatTheTypeFinds) {
    engine::World world;
    SceneObject* o = SceneObject::create("o").get();
    // The order of attachment decides the results below: other is the first Behaviour and big the
    // first Collider, so each is what a lookup by base class returns.
    auto& other = o->add_component<Other>();
    auto& big = o->add_component<BigCollider>();
    auto& plain = o->add_component<Collider>();
    auto& rb = o->add_component<RigidBody>();
    auto& wheel = o->add_component<WheelCollider>();
    auto& probe = o->add_component<Probe>();

    EXPECT_EQ(o->get_component<Behaviour>(), &other);
    EXPECT_EQ(o->get_component<Probe>(), &probe);
    EXPECT_EQ(o->get_component<Other>(), &other);
    EXPECT_EQ(o->get_component<Collider>(), &big);
    EXPECT_EQ(o->get_component<BigCollider>(), &big);
    EXPECT_EQ(o->get_component<RigidBody>(), &rb);
    EXPECT_EQ(o->get_component<WheelCollider>(), &wheel);
    // The wheel is absent because a WheelCollider is not found as a Collider, while a BigCollider
    // is.
    EXPECT_EQ(o->get_components<Collider>(), (std::vector<Collider*>{&big, &plain}));
    EXPECT_EQ(o->get_components<Behaviour>(), (std::vector<Behaviour*>{&other, &probe}));
    // A cast to the wrong kind gives null, as a dynamic_cast on a pointer does.
    EXPECT_EQ(component_cast<RigidBody>(&plain), nullptr);
    EXPECT_EQ(component_cast<Behaviour>(&wheel), nullptr);
    EXPECT_EQ(component_cast<Collider>(static_cast<Component*>(&big)), &big);

    SceneObject::destroy(&big);
    SceneObject::destroy(&other);
    // After this frame the references big and other are dangling, and lookups by base class move
    // on to the next component in order.
    world.frame(1.0f / 60);
    EXPECT_EQ(o->get_component<Collider>(), &plain);
    EXPECT_EQ(o->get_component<BigCollider>(), nullptr);
    EXPECT_EQ(o->get_component<Behaviour>(), &probe);
    EXPECT_EQ(find_object_of_type<Collider>(), &plain);
    EXPECT_EQ(find_objects_of_type<Behaviour>(), (std::vector<Behaviour*>{&probe}));
}

// Finding loaded components by an engine base class lists what the walk over every object
// lists, in its order (by object creation, then attachment), leaving out inactive objects
// unless asked and whatever is about to be destroyed.
TEST(ComponentLookup, FindingByKindListsWhatTheWalkOverObjectsLists) {
    engine::World world;
    // The reference answer: it asks every component for its type with dynamic_cast, so the
    // expected lists follow each change without being written out by hand.
    auto walk = [](bool include_inactive) {
        std::vector<Collider*> out;
        for (Component* c : detail::all_components(include_inactive))
            if (auto* p = dynamic_cast<Collider*>(c)) out.push_back(p);
        return out;
    };
    SceneObject* a = SceneObject::create("a").get();
    SceneObject* b = SceneObject::create("b").get();
    SceneObject* c = SceneObject::create("c", &a->transform()).get();
    Collider& b1 = b->add_component<Collider>();
    Collider& a1 = a->add_component<Collider>();  // an older object's: listed before b's
    Collider& c1 = c->add_component<Collider>();
    a->add_component<Probe>();
    Collider& a2 = a->add_component<BigCollider>();
    Collider& b2 = b->add_component<Collider>();
    // The changes build on each other in one world, so their order matters. After a is switched
    // off and on again, for example, c must still be inactive through its own flag.
    const std::vector<std::function<void()>> changes = {
        [] {},
        [&] { c->set_active(false); },
        [&] { a->set_active(false); },
        [&] { a->set_active(true); },
        [&] { SceneObject::destroy(&a2); },  // pending: gone from the lists at once
        [&] { world.frame(1.0f / 60); },
        [&] { SceneObject::destroy(b); },
        [&] { world.frame(1.0f / 60); },
        [&] { SceneObject::create("d").get()->add_component<Collider>(); },
    };
    // Attachment ran b1, a1, c1, a2, b2, but the list goes by object first. A was created before b
    // and b before c, and being a's child does not move c forward.
    EXPECT_EQ(find_objects_of_type<Collider>(), (std::vector<Collider*>{&a1, &a2, &b1, &b2, &c1}));
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        for (bool inactive : {false, true}) {
            EXPECT_EQ(find_objects_of_type<Collider>(inactive), walk(inactive));
            std::vector<Collider*> w = walk(inactive);
            // The single lookup must agree with the head of the list. The test for empty is needed
            // because front() on an empty vector is undefined.
            EXPECT_EQ(find_object_of_type<Collider>(inactive), w.empty() ? nullptr : w.front());
        }
    }
}

}  // namespace
