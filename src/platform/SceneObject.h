#pragma once
// Scene objects: name, tag, active flag, a transform in a parent-child hierarchy and a list of
// components. Objects are owned by the world; everyone else holds Handles or short-lived pointers.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/Handle.h"
#include "platform/Math.h"

class SceneObject;
class Transform;

// Engine base classes a component can be, one bit each. Lookups by these types test the bit
// instead of a dynamic_cast (which compares type names along the class tree when it fails).
enum ComponentKind : uint32_t {
    kKindBehaviour = 1u << 0,
    kKindCollider = 1u << 1,
    kKindRigidBody = 1u << 2,
    kKindWheelCollider = 1u << 3,
    kKindCanvas = 1u << 4,
};
constexpr int kComponentKindCount = 5;

// Base of everything attached to a scene object (behaviours, colliders, renderers, ...).
class Component : public std::enable_shared_from_this<Component> {
  public:
    virtual ~Component() = default;
    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    bool is_destroyed() const { return destroyed_; }
    // A weak reference to this component as a T; absent, with an error logged, when it is no T.
    template <class T = Component>
    Ref<T> handle() {
        T* as = dynamic_cast<T*>(this);
        if (!as) {
            report_wrong_handle_type(ref_detail::readable_type(typeid(T)));
            return {};
        }
        return Ref<T>(as);
    }
    // Name of the concrete class as the engine prints it (set when added by class name).
    virtual std::string type_name() const;
    // Called once when the component is attached (before any hook of a behaviour).
    virtual void on_attach() {}
    // The ComponentKind bits of the engine base classes this component derives from.
    uint32_t kinds() const { return kinds_; }

  protected:
    // Called by the constructor of each engine base class listed in ComponentKind.
    void add_kind(uint32_t k) { kinds_ |= k; }

  private:
    friend class SceneObject;
    friend class WorldAccess;
    void report_wrong_handle_type(const std::string& wanted) const;
    SceneObject* object_ = nullptr;
    uint32_t kinds_ = 0;
    bool destroyed_ = false;
};

// A class that names its own ComponentKind bit: `kComponentKind`, and `KindOwner` naming the
// class itself (a class derived from it inherits both, and so is not one of these).
template <class T>
concept KindedComponent = requires {
    { T::kComponentKind } -> std::convertible_to<uint32_t>;
    typename T::KindOwner;
}
&&std::is_same_v<typename T::KindOwner, T>;

// `c` as a T, or null: by its kind bits for the engine base classes, else by dynamic_cast.
template <class T>
T* component_cast(Component* c) {
    if constexpr (KindedComponent<T>)
        return c && (c->kinds() & T::kComponentKind) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

class Transform {
  public:
    explicit Transform(SceneObject& owner);
    SceneObject& object() const { return owner_; }

    Vec3 local_position() const { return local_position_; }
    Quat local_rotation() const { return local_rotation_; }
    Vec3 local_scale() const { return local_scale_; }
    Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
    void set_local_position(Vec3 p) {
        local_position_ = p;
        local_changed();
    }
    void set_local_rotation(Quat q) {
        local_rotation_ = q.normalized();
        local_changed();
    }
    void set_local_euler_angles(Vec3 d) { set_local_rotation(Quat::euler(d)); }
    void set_local_scale(Vec3 s) {
        local_scale_ = s;
        local_changed();
    }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 euler_angles() const { return rotation().euler_angles(); }
    // Product of the scales up the hierarchy (rotations are assumed not to shear).
    Vec3 lossy_scale() const;
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    void set_euler_angles(Vec3 d) { set_rotation(Quat::euler(d)); }
    void set_position_and_rotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    // Turns by Euler degrees about the object's own axes (z, then x, then y).
    void rotate(Vec3 euler_degrees);
    void rotate(Vec3 axis, float degrees);  // about a local axis
    void translate(Vec3 delta_world) { set_position(position() + delta_world); }
    void look_at(Vec3 world_point, Vec3 up = Vec3::up());

    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    Vec3 transform_direction(Vec3 local) const { return rotation() * local; }

    Transform* parent() const;
    // Re-parents; with keep_world_pose the world position and rotation are unchanged.
    void set_parent(Transform* parent, bool keep_world_pose = true);
    size_t child_count() const;
    Transform* child(size_t i) const;
    // Finds a descendant by "/"-joined path of names relative to this transform.
    Transform* find(const std::string& path) const;

    // Increases on every change of this transform's local pose.
    uint64_t version() const { return version_; }
    // Changes whenever anything the world pose and scale are made of changes: this transform's
    // local values, those of an ancestor, or the chain of parents. Stamps come from one
    // increasing counter, so a stamp once seen never comes back (physics uses it to notice
    // teleports made by game code, and the world values below are cached under it).
    uint64_t pose_stamp() const { return stamp_; }
    // A watched transform is one whose stamp someone keeps (physics, for colliders that stay
    // put): any new stamp of a watched transform, by its own change or an ancestor's, moves
    // the one counter below, so the watcher can tell at a glance that none of them changed.
    void watch_pose() { ++watchers_; }
    void unwatch_pose() {
        if (watchers_ > 0) --watchers_;
    }
    static uint64_t watched_pose_epoch() { return watched_epoch_; }

  private:
    friend class SceneObject;
    friend class WorldAccess;
    // A local value or the parent changed: a new stamp here and in every descendant.
    void local_changed() {
        ++version_;
        restamp();
    }
    void restamp();

    static inline uint64_t watched_epoch_ = 0;

    SceneObject& owner_;
    uint64_t stamp_;
    uint32_t watchers_ = 0;
    Vec3 local_position_{};
    Quat local_rotation_{};
    Vec3 local_scale_{1, 1, 1};
    uint64_t version_ = 0;
    // World values computed under a stamp (each the same walk up the parents as uncached, so
    // the figures are bit for bit those of the walk).
    mutable uint64_t position_at_ = 0, rotation_at_ = 0, scale_at_ = 0;
    mutable Vec3 position_{};
    mutable Quat rotation_{};
    mutable Vec3 lossy_scale_{};
};

class SceneObject : public std::enable_shared_from_this<SceneObject> {
  public:
    // Creates an object in the current scene (root object unless a parent is given).
    static Handle<SceneObject> create(const std::string& name, Transform* parent = nullptr);
    // Finds an active object by name, or by a "/"-joined path from a root object. An object
    // whose destruction is pending (it, or an ancestor) is no longer found.
    static SceneObject* find(const std::string& name_or_path);
    // Marks the object (with its children) for destruction; it takes effect at the end of the
    // frame, when the disable and destroy hooks run and every reference to it starts reading
    // absent.
    static void destroy(SceneObject* obj);
    static void destroy(Component* component);
    // Keeps a root object (and its children) alive across scene loads.
    static void keep_across_loads(SceneObject* obj);

    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }
    int layer() const { return layer_; }
    void set_layer(int l) { layer_ = l; }

    bool active_self() const { return active_self_; }
    // Active itself and every ancestor active; kept up to date when an active flag or a parent
    // changes, so reading it walks nothing.
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    SceneObject* parent() const;
    const std::vector<SceneObject*>& children() const { return children_; }

    bool is_destroyed() const { return destroyed_; }
    bool is_kept() const;
    // Increases whenever an object anywhere gets another parent: caches of what lies up an
    // object's chain of parents (a collider's rigid body) are checked against it.
    static uint64_t hierarchy_epoch() { return hierarchy_epoch_; }
    // Increases whenever any object's active-in-hierarchy value changes.
    static uint64_t activity_epoch() { return activity_epoch_; }
    // The "/"-joined names from the root object down to this one.
    std::string path() const;
    Ref<SceneObject> handle() { return Ref<SceneObject>(weak_from_this()); }

    template <class T, class... Args>
    T& add_component(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    // Attaches an already constructed component (used by the asset loader's class registry).
    Component& add_component_ptr(std::shared_ptr<Component> c) {
        Component& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (!c->is_destroyed())
                if (auto p = component_cast<T>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->is_destroyed())
                if (auto p = component_cast<T>(c.get())) out.push_back(p);
        return out;
    }
    // Searches this object and its descendants, depth first.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy()) return nullptr;
        if (auto p = get_component<T>()) return p;
        for (auto* ch : children_)
            if (auto p = ch->get_component_in_children<T>(include_inactive)) return p;
        return nullptr;
    }
    template <class T>
    void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy()) return;
        for (auto* p : get_components<T>()) out.push_back(p);
        for (auto* ch : children_) ch->get_components_in_children<T>(out, include_inactive);
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    // Removes a component at the end of the frame, like destroy(component): until then it stays
    // attached and is still found (audio listeners moved between objects use it).
    void remove_component(Component* c);

  private:
    friend class Transform;
    friend class WorldAccess;
    explicit SceneObject(std::string name);
    void attach(std::shared_ptr<Component> c);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    // Recomputes active_in_hierarchy_ here and below after an active flag or a parent changed.
    void refresh_active_in_hierarchy();
    static void note_hierarchy_change() { ++hierarchy_epoch_; }
    static inline uint64_t hierarchy_epoch_ = 0;
    static inline uint64_t activity_epoch_ = 0;

    bool active_self_ = true;
    bool destroyed_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::shared_ptr<Component>> components_;
    bool active_in_hierarchy_ = true;  // next to the transform: the physics step reads both
    Transform transform_{*this};
    void* world_ = nullptr;      // the owning world (engine side)
    uint64_t creation_seq_ = 0;  // the world's count of objects created, at this one's creation
};

// Every loaded component of type T on active objects, in creation order (none whose
// destruction, or its object's, is pending).
template <class T>
std::vector<T*> find_objects_of_type(bool include_inactive = false);

namespace detail {
std::vector<Component*> all_components(bool include_inactive);
// The components of one ComponentKind bit that all_components would list, in its order (the
// world keeps them listed by kind, so this looks at no other component).
std::vector<Component*> components_of_kind(uint32_t kind, bool include_inactive);
template <class T>
std::vector<Component*> candidates_of_type(bool include_inactive) {
    if constexpr (KindedComponent<T>)
        return components_of_kind(T::kComponentKind, include_inactive);
    else
        return all_components(include_inactive);
}
}  // namespace detail
template <class T>
std::vector<T*> find_objects_of_type(bool include_inactive) {
    std::vector<T*> out;
    for (Component* c : detail::candidates_of_type<T>(include_inactive))
        if (auto p = component_cast<T>(c)) out.push_back(p);
    return out;
}
template <class T>
T* find_object_of_type(bool include_inactive = false) {
    for (Component* c : detail::candidates_of_type<T>(include_inactive))
        if (auto p = component_cast<T>(c)) return p;
    return nullptr;
}
