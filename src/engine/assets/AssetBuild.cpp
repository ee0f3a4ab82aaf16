/*
 * Turns one parsed record and its children into live scene objects, depth first: an object is
 * created under its parent, gets its active state, tag, layer and local pose, then its components,
 * and only then are its children built under its transform. An optional part of the record adds a
 * component when present and nothing when absent. The records are only read, so one template
 * serves many copies, and the textures and named materials it holds are shared between them.
 * Behaviours are not attached here, because they wait until the whole tree exists.
 */
#include "engine/assets/AssetLoaderStages.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Ui.h"

namespace engine::loader_detail {

namespace {

// The UI, animation and audio components of an object (its rectangle first).
void build_ui(const NodeData& n, SceneObject& o) {
    if (n.rect) {
        auto& rt = o.add_component<RectTransform>();
        rt.size_delta = n.rect->size;
        rt.pivot = n.rect->pivot;
        rt.anchor_min = n.rect->anchor_min;
        rt.anchor_max = n.rect->anchor_max;
        rt.anchored_position = n.rect->position;
    }
    if (n.canvas) {
        auto& c = o.add_component<Canvas>();
        c.reference_resolution = n.canvas->reference_resolution;
        c.match_width_or_height = n.canvas->match;
        c.sort_order = n.canvas->sort_order;
    }
    if (n.text) {
        auto& t = o.add_component<Text>();
        t.text = n.text->text;
        t.font_size = n.text->font_size;
        t.color = n.text->color;
        t.alignment = n.text->alignment;
        t.bold = n.text->bold;
    }
    if (n.image) {
        auto& im = o.add_component<Image>();
        im.color = n.image->color;
        im.raycast_target = n.image->raycast_target;
        im.type = n.image->filled ? Image::Type::Filled : Image::Type::Simple;
        im.fill_amount = n.image->fill;
        // The sprite is made anew for each copy but points at the shared texture. Its region
        // covers the whole image, so a 64 by 32 texture gives {0, 0, 64, 32}. Without a texture no
        // sprite is set, and reading the width here would dereference null.
        if (auto& tex = n.image->texture) {
            im.sprite = std::make_shared<Sprite>();
            im.sprite->texture = tex;
            im.sprite->region = {0, 0, static_cast<float>(tex->width),
                                 static_cast<float>(tex->height)};
        }
    }
    if (n.raw_image) {
        auto& im = o.add_component<RawImage>();
        im.color = n.raw_image->color;
        im.raycast_target = n.raw_image->raycast_target;
        im.texture = n.raw_image->texture;
    }
    if (n.button) o.add_component<Button>().interactable = n.button->interactable;
    if (n.animation) {
        auto& a = o.add_component<Animation>();
        for (const AnimationClip& c : n.animation->clips) a.add_clip(c);
        a.default_clip = n.animation->default_clip;
        a.play_automatically = n.animation->play_automatically;
    }
    if (n.audio_source) {
        auto& s = o.add_component<AudioSource>();
        // Each copy gets an AudioClip object of its own, filled from the record's two values.
        s.clip =
            std::make_shared<AudioClip>(AudioClip{n.audio_source->clip, n.audio_source->length});
        s.loop = n.audio_source->loop;
        s.volume = n.audio_source->volume;
        s.pitch = n.audio_source->pitch;
        s.play_on_awake = n.audio_source->play_automatically;
    }
    if (n.audio_listener) o.add_component<AudioListener>();
}

}  // namespace

// A null parent makes a root. The returned pointer does not own the object, and the recursive
// calls below drop theirs, since a child is reached through its parent.
SceneObject* build(const NodeData& n, Transform* parent, const AssetLoader::Template& t) {
    SceneObject* o = SceneObject::create(n.name, parent).get();
    // Inactive before anything is attached, so that nothing of it starts.
    if (!n.active) o->set_active(false);
    o->set_tag(n.tag);
    o->set_layer(n.layer);
    Transform& tr = o->transform();
    // The pose is local, so a child's numbers are relative to its parent and the order in which
    // levels are placed does not matter.
    tr.set_local_position(n.position);
    tr.set_local_euler_angles(n.rotation);
    tr.set_local_scale(n.scale);
    if (n.shape) {
        auto& r = o->add_component<MeshRenderer>();
        r.shape = n.shape->kind;
        r.size = n.shape->size;
        r.offset = n.shape->offset;
        r.cast_shadows = n.shape->cast_shadows;
        // A named material comes from the template and is shared by all users of that name, so
        // changing it on one object shows on the others; the shape's own colour and emission are
        // then not read. at() throws for a name the template lacks, and the loader's copy turns
        // that into an error message.
        if (!n.shape->material.empty()) {
            r.material = t.materials.at(n.shape->material);
        } else {
            // Without a name the object gets a private material called after itself, with a
            // default Color when the file gives none.
            r.material = std::make_shared<Material>(n.name, n.shape->color.value_or(Color{}));
            if (n.shape->emission) r.material->set_color("_EmissionColor", *n.shape->emission);
        }
    }
    if (n.body) {
        auto& rb = o->add_component<RigidBody>();
        rb.mass = n.body->mass;
        rb.drag = n.body->drag;
        rb.angular_drag = n.body->angular_drag;
        rb.use_gravity = n.body->gravity;
        rb.center_of_mass = n.body->center_of_mass;
        if (n.body->kinematic) rb.set_kinematic(true);
    }
    if (n.collider) {
        auto& c = o->add_component<Collider>();
        c.shape = n.collider->shape;
        c.size = n.collider->size;
        c.center = n.collider->center;
        c.radius = n.collider->radius;
        c.height = n.collider->height;
        c.direction = n.collider->direction;
        c.is_trigger = n.collider->trigger;
        c.friction = n.collider->friction;
        c.set_enabled(n.collider->enabled);
    }
    if (n.wheel) {
        auto& w = o->add_component<WheelCollider>();
        w.radius = n.wheel->radius;
        w.suspension_distance = n.wheel->suspension;
    }
    if (n.particles) o->add_component<ParticleEffect>(*n.particles);
    if (n.camera) {
        auto& c = o->add_component<Camera>();
        c.field_of_view = n.camera->field_of_view;
        c.near_clip = n.camera->near_clip;
        c.far_clip = n.camera->far_clip;
        c.depth = n.camera->depth;
        c.background = n.camera->background;
    }
    if (n.light) {
        auto& l = o->add_component<DirectionalLight>();
        l.color = n.light->color;
        l.intensity = n.light->intensity;
    }
    build_ui(n, *o);
    // Recursion goes as deep as the object tree, for which AssetLimits sets a bound of 256 levels.
    // Siblings are built in file order.
    for (const NodeData& c : n.children) build(c, &tr, t);
    return o;
}

}  // namespace engine::loader_detail
