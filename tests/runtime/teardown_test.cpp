// Tearing down wide and deep trees: every destroy hook runs once, children before their parent,
// and nothing is left pointing at what was destroyed.
#include <gtest/gtest.h>

#include "engine/runtime/World.h"

namespace {

// Checks the order and completeness of destruction in object trees. Recorder appends its object's
// name to a shared list from its destroy hook, so the list shows which hooks ran and in what
// order. Destroying a root takes effect when a frame is run, and the tests then count the objects
// the world has left.
class Recorder : public Behaviour {
  public:
    // Must be set before destruction, because the hook uses it unchecked.
    std::vector<std::string>* order = nullptr;
    void on_destroy() override { order->push_back(object().name()); }
};

TEST(Teardown, AWideTreeGoesChildrenFirstAndLeavesNothing) {
    engine::World w;
    std::vector<std::string> order;
    auto* keep = SceneObject::create("keep").get();
    auto* root = SceneObject::create("root", &keep->transform()).get();
    root->add_component<Recorder>().order = &order;
    const int kSiblings = 20000;
    for (int i = 0; i < kSiblings; ++i) {
        auto* c = SceneObject::create("c" + std::to_string(i), &root->transform()).get();
        // Every 1000th child records, from c0 to c19000. That makes 20 names, and the root's own
        // entry brings the total to 21.
        if (i % 1000 == 0) c->add_component<Recorder>().order = &order;
    }
    SceneObject::destroy(root);
    w.frame(1.0f / 60);
    ASSERT_EQ(order.size(), kSiblings / 1000 + 1u);
    for (int i = 0; i < kSiblings / 1000; ++i) EXPECT_EQ(order[i], "c" + std::to_string(i * 1000));
    EXPECT_EQ(order.back(), "root");
    EXPECT_EQ(keep->transform().child_count(), 0u);
    EXPECT_EQ(w.objects().size(), 1u);
}

// The hook on a changes root's child list while root is being torn down. Sibling b must leave with
// its new parent, so two objects remain: shelter and b.
TEST(Teardown, AHookMovingASiblingAwayKeepsIt) {
    // A child's destroy hook may hand a sibling to another parent: that one survives.
    class Rescuer : public Behaviour {
      public:
        SceneObject* sibling = nullptr;
        Transform* shelter = nullptr;
        void on_destroy() override { sibling->transform().set_parent(shelter); }
    };
    engine::World w;
    auto* shelter = SceneObject::create("shelter").get();
    auto* root = SceneObject::create("root").get();
    auto* a = SceneObject::create("a", &root->transform()).get();
    auto* b = SceneObject::create("b", &root->transform()).get();
    auto& r = a->add_component<Rescuer>();
    r.sibling = b;
    r.shelter = &shelter->transform();
    SceneObject::destroy(root);
    w.frame(1.0f / 60);
    ASSERT_EQ(shelter->transform().child_count(), 1u);
    EXPECT_EQ(&shelter->transform().child(0)->object(), b);
    EXPECT_FALSE(b->is_destroyed());
    EXPECT_EQ(w.objects().size(), 2u);
}

}  // namespace
