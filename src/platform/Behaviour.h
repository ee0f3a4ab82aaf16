#pragma once
// Base of every game class. The frame loop calls the hooks in this order each frame: scene
// begin (once, before the first frame), physics steps, every frame, sequences and delayed calls,
// after every frame, the immediate-mode GUI pass; contacts after each physics step.
#include <functional>
#include <map>
#include <string>

#include "platform/Operations.h"
#include "platform/SceneObject.h"
#include "platform/Sequence.h"

class Collider;
class RigidBody;

// What a trigger-enter or collision-enter callback learns about the other side.
struct Contact {
    Collider* other = nullptr;  // the other collider
    std::string other_tag;      // tag of the other collider's object
    SceneObject* other_object = nullptr;
    RigidBody* other_body = nullptr;  // the other side's rigid body, if any
    Transform* other_transform() const {
        return other_object ? &other_object->transform() : nullptr;
    }
    // The object hit: that of the other rigid body if it has one, else the collider's own.
    SceneObject* hit_object() const;
};

class Behaviour : public Component {
  public:
    static constexpr uint32_t kComponentKind = kKindBehaviour;
    using KindOwner = Behaviour;
    Behaviour() { add_kind(kComponentKind); }

    bool enabled() const { return enabled_; }
    void set_enabled(bool e);
    // Enabled and on an object that is active in the hierarchy.
    bool is_active_and_enabled() const;

    // --- Hooks (all optional) ---
    virtual void on_create() {}  // creation step
    virtual void on_begin() {}   // scene begin, before the first frame
    virtual void on_update() {}  // every frame
    virtual void on_physics_step() {}
    virtual void on_late_update() {}  // after every frame
    virtual void on_gui() {}          // immediate-mode GUI pass
    virtual void on_trigger_enter(const Contact&) {}
    virtual void on_collision_enter(const Contact&) {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    // --- Named operations and sequences (see platform/Operations.h) ---
    // The table of this behaviour's class; DECLARE_OPERATIONS overrides it.
    virtual const OperationTable& operations() const { return OperationTable::empty(); }
    // Runs the operation `name` now; a warning naming the class when there is none or the
    // argument does not suit it. Returns whether it ran.
    bool call(const std::string& name, OpArg arg = {});

    // --- Timed sequences ---
    // Starts `seq` under `name`; it runs at once up to its first wait. Does nothing when this
    // behaviour's object is inactive.
    void start_sequence(const std::string& name, Sequence seq);
    // Starts the sequence the class declares under `name` (with its argument, if it takes one);
    // a warning naming the class when there is none.
    void start_sequence(const std::string& name, OpArg arg = {});
    void start_sequence(const char* name, OpArg arg = {}) {
        start_sequence(std::string(name), std::move(arg));
    }
    // Stops every sequence of that name on this behaviour, also the calling one.
    void stop_sequence(const std::string& name);
    void stop_all_sequences();
    size_t running_sequences(const std::string& name) const;

    // --- Delayed calls (by name, in game time) ---
    // Calls the class's operation `name` after `seconds` of game time, whether or not the object
    // is active then; a warning naming the class if there is none.
    void invoke_later(const std::string& name, float seconds);
    void cancel_invoke(const std::string& name);
    void cancel_all_invokes();
    bool is_invoking(const std::string& name) const;

    bool has_begun() const { return begun_; }
    bool has_been_created() const { return created_; }

  private:
    friend class WorldAccess;
    bool enabled_ = true;
    bool created_ = false;
    bool begun_ = false;
    bool enable_hook_state_ = false;  // whether on_enable ran last (vs on_disable)
};
