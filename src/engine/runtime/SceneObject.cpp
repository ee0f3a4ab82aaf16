/*
 * Holds the tree of scene objects together: activity passed down from parents, and world poses
 * worked out from local ones. World position, rotation and scale are computed on demand and cached
 * under the transform's stamp; restamping a subtree makes its cached values stale at once.
 * Reparenting has to update links, activity and stamps in that order before it restores the world
 * pose. Creation, lookup and destruction are handed to the current World.
 */
#include "platform/SceneObject.h"

#include <typeinfo>

#include "engine/runtime/World.h"
#include "platform/Log.h"

namespace {
// The object is ignored: whichever one is passed, the current World answers for it.
engine::World& world_of(const SceneObject& o) {
    (void)o;
    return engine::World::current();
}
}  // namespace

std::string Component::type_name() const {
    // Strip the length prefix of the mangled name for the common unnamespaced case.
    std::string n = typeid(*this).name();
    size_t i = 0;
    while (i < n.size() && std::isdigit(static_cast<unsigned char>(n[i]))) ++i;
    // "5Wheel" becomes "Wheel". A namespaced class has a mangled name that starts with a letter,
    // so it comes back whole.
    return i > 0 && i < n.size() ? n.substr(i) : n;
}

void Component::report_wrong_handle_type(const std::string& wanted) const {
    Log::error("A reference to " + wanted + " was asked of a " + type_name() +
               " component; it reads absent.");
}

Transform& Component::transform() const { return object_->transform(); }

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}
SceneObject::~SceneObject() = default;

Handle<SceneObject> SceneObject::create(const std::string& name, Transform* parent) {
    return engine::World::current().create_object(name, parent)->handle();
}

SceneObject* SceneObject::find(const std::string& name_or_path) {
    return engine::World::current().find(name_or_path);
}

void SceneObject::destroy(SceneObject* obj) { engine::World::current().destroy_later(obj); }
void SceneObject::destroy(Component* c) { engine::World::current().destroy_later(c); }
void SceneObject::keep_across_loads(SceneObject* obj) { engine::World::current().keep(obj); }

bool SceneObject::is_kept() const { return world_of(*this).is_kept(this); }

void SceneObject::refresh_active_in_hierarchy() {
    bool now = active_self_ && (!parent_ || parent_->active_in_hierarchy_);
    // A subtree below an object whose value stays is already right.
    if (now == active_in_hierarchy_) return;
    // Stored before the children are visited, since each of them reads its parent's value.
    active_in_hierarchy_ = now;
    ++activity_epoch_;
    for (SceneObject* ch : children_) ch->refresh_active_in_hierarchy();
}

void SceneObject::set_active(bool active) {
    if (active_self_ == active || destroyed_) return;
    // Taken before the flag changes, so the World can compare old and new. It is called even when
    // the result is the same, as for an object below an inactive parent.
    bool was = active_in_hierarchy();
    active_self_ = active;
    refresh_active_in_hierarchy();
    world_of(*this).on_active_changed(*this, was);
}

SceneObject* SceneObject::parent() const { return parent_; }

void SceneObject::attach(std::shared_ptr<Component> c) {
    // The owner is set and the component listed before on_attach, so that the hook can reach its
    // object; the World hears of it only afterwards.
    c->object_ = this;
    components_.push_back(c);
    c->on_attach();
    world_of(*this).on_component_attached(*c);
}

void SceneObject::remove_component(Component* c) { destroy(c); }

std::string SceneObject::path() const {
    std::string p = name_;
    for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

namespace detail {
std::vector<Component*> all_components(bool include_inactive) {
    return engine::World::current().components(include_inactive);
}
std::vector<Component*> components_of_kind(uint32_t kind, bool include_inactive) {
    return engine::World::current().components_of_kind(kind, include_inactive);
}
uint64_t current_frame_number() { return engine::World::current().frame_count(); }
}  // namespace detail

// ---------------------------------------------------------------- Transform

namespace {
// Shared by all transforms and only ever counted up, so a stamp is not reused by a later change.
// The first one given out is 1.
uint64_t g_last_stamp = 0;
}

Transform::Transform(SceneObject& owner) : owner_(owner), stamp_(++g_last_stamp) {}

void Transform::restamp() {
    // One new stamp for the whole subtree: each of its transforms differs from every stamp
    // it had before.
    const uint64_t s = ++g_last_stamp;
    struct Walk {
        uint64_t s;
        bool watched = false;
        void operator()(Transform& t) {
            t.stamp_ = s;
            watched |= t.watchers_ > 0;
            for (SceneObject* ch : t.owner_.children_) (*this)(ch->transform_);
        }
    } walk{s};
    walk(*this);
    // Raised once per walk, however many watched transforms it met, and not at all when there were
    // none.
    if (walk.watched) ++watched_epoch_;
}

Transform* Transform::parent() const {
    return owner_.parent_ ? &owner_.parent_->transform_ : nullptr;
}

// Multiplies scales axis by axis up to the root and leaves rotations out: 2 below a parent of 3
// gives 6, but for a turned child of an unevenly scaled parent the result is only an
// approximation.
Vec3 Transform::lossy_scale() const {
    if (scale_at_ == stamp_) return lossy_scale_;
    Vec3 s = local_scale_;
    for (Transform* p = parent(); p; p = p->parent())
        s = {s.x * p->local_scale_.x, s.y * p->local_scale_.y, s.z * p->local_scale_.z};
    lossy_scale_ = s;
    scale_at_ = stamp_;
    return s;
}

// Scales, turns and then shifts at each level, from this transform up to the root. With scale 2,
// no rotation and position (5, 0, 0), the point (1, 0, 0) becomes (7, 0, 0).
Vec3 Transform::transform_point(Vec3 l) const {
    const Transform* t = this;
    Vec3 p = l;
    while (t) {
        p = {p.x * t->local_scale_.x, p.y * t->local_scale_.y, p.z * t->local_scale_.z};
        p = t->local_rotation_ * p + t->local_position_;
        t = t->parent();
    }
    return p;
}

// Undoes the ancestors first, root downwards, then this level's shift, rotation and scale in
// reverse order. An axis with scale 0 cannot be undone and reads 0.
Vec3 Transform::inverse_transform_point(Vec3 w) const {
    Transform* p = parent();
    Vec3 local = p ? p->inverse_transform_point(w) : w;
    Vec3 v = local_rotation_.inverse() * (local - local_position_);
    auto safe = [](float a, float s) { return s != 0 ? a / s : 0.0f; };
    return {safe(v.x, local_scale_.x), safe(v.y, local_scale_.y), safe(v.z, local_scale_.z)};
}

Vec3 Transform::position() const {
    // Right only as long as a change to this or an ancestor's local pose restamps the subtree.
    if (position_at_ == stamp_) return position_;
    Transform* p = parent();
    position_ = p ? p->transform_point(local_position_) : local_position_;
    position_at_ = stamp_;
    return position_;
}

Quat Transform::rotation() const {
    if (rotation_at_ == stamp_) return rotation_;
    Quat q = local_rotation_;
    // Ancestors multiply from the left, which gives root * ... * parent * local.
    for (Transform* p = parent(); p; p = p->parent()) q = p->local_rotation_ * q;
    rotation_ = q;
    rotation_at_ = stamp_;
    return q;
}

void Transform::set_position(Vec3 w) {
    Transform* p = parent();
    set_local_position(p ? p->inverse_transform_point(w) : w);
}

void Transform::set_rotation(Quat q) {
    Transform* p = parent();
    set_local_rotation(p ? p->rotation().inverse() * q : q);
}

void Transform::set_position_and_rotation(Vec3 p, Quat q) {
    // Both calls work from the parent's pose alone, so neither disturbs the other.
    set_position(p);
    set_rotation(q);
}

void Transform::rotate(Vec3 euler_degrees) {
    // Multiplying on the right turns about the object's own axes, not its parent's.
    set_local_rotation(local_rotation_ * Quat::euler(euler_degrees));
}

void Transform::rotate(Vec3 axis, float degrees) {
    set_local_rotation(local_rotation_ * Quat::angle_axis(degrees, axis));
}

void Transform::look_at(Vec3 target, Vec3 up) {
    Vec3 d = target - position();
    // A target at this very position gives no direction, so the rotation stays.
    if (d.length() < 1e-6f) return;
    set_rotation(Quat::look_rotation(d, up));
}

void Transform::set_parent(Transform* new_parent, bool keep_world_pose) {
    SceneObject* np = new_parent ? &new_parent->owner_ : nullptr;
    if (np == owner_.parent_) return;
    // Starts at the new parent itself, so an object cannot become its own child either. A loop in
    // the links would keep the walks up to the root from ending.
    for (SceneObject* a = np; a; a = a->parent_)
        if (a == &owner_) {
            Log::warning("Cannot make \"" + owner_.name_ + "\" a child of its own descendant.");
            return;
        }
    // Read before the links change, while they still describe the pose below the old parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossy_scale();
    bool was_active = owner_.active_in_hierarchy();
    if (owner_.parent_) std::erase(owner_.parent_->children_, &owner_);
    owner_.parent_ = np;
    if (np) np->children_.push_back(&owner_);
    owner_.refresh_active_in_hierarchy();
    // Even with the local pose unchanged, the new parent gives the subtree other world values, so
    // the cached ones must go.
    restamp();
    SceneObject::note_hierarchy_change();
    if (keep_world_pose) {
        set_position(wp);
        set_rotation(wr);
        Vec3 ps = new_parent ? new_parent->lossy_scale() : Vec3::one();
        // A world scale of 6 below a parent scale of 3 becomes 2 locally; where the parent's scale
        // is 0, the 6 is kept as it is.
        auto safe = [](float a, float s) { return s != 0 ? a / s : a; };
        set_local_scale({safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)});
    }
    local_changed();
    world_of(owner_).on_active_changed(owner_, was_active);
}

size_t Transform::child_count() const { return owner_.children_.size(); }
Transform* Transform::child(size_t i) const {
    return i < owner_.children_.size() ? &owner_.children_[i]->transform_ : nullptr;
}

// Follows names separated by slashes through direct children, inactive ones included. The first
// child with a matching name is final: if a later namesake holds the rest of the path, the result
// is still null. An empty path looks for a child with an empty name and does not return this
// transform.
Transform* Transform::find(const std::string& path) const {
    const Transform* t = this;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Transform* next = nullptr;
        for (SceneObject* ch : t->owner_.children_)
            if (!ch->destroyed_ && ch->name_ == part) {
                next = &ch->transform_;
                break;
            }
        if (!next) return nullptr;
        t = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(t);
}
