/*
 * Turns the enabled canvases into a flat list of elements in painting order, each with its
 * rectangle, a matrix to screen pixels and an accumulated alpha. build() sizes and sorts the
 * outermost canvases, then add() walks down their trees and appends a parent before its children.
 * find(), hit() and button_at() read that same list, so build() has to run first, and the element
 * pointers they hand out last until the next build() at most.
 */
#include "frontend/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/Animation.h"

namespace frontend {

std::array<Vec2, 4> UiElement::corners() const {
    return {to_screen.apply({local.x, local.y}), to_screen.apply({local.x + local.width, local.y}),
            to_screen.apply({local.x + local.width, local.y + local.height}),
            to_screen.apply({local.x, local.y + local.height})};
}

bool UiElement::contains(Vec2 p) const {
    // A scale of 0 leaves a matrix with no inverse; such an element contains no point.
    if (!to_screen.invertible()) return false;
    Vec2 l = to_screen.inverse().apply(p);
    return l.x >= local.x && l.x <= local.x + local.width && l.y >= local.y &&
           l.y <= local.y + local.height;
}

float UiLayout::canvas_scale(const Canvas& c, int w, int h) {
    float rw = c.reference_resolution.x > 0 ? c.reference_resolution.x : 1280;
    float rh = c.reference_resolution.y > 0 ? c.reference_resolution.y : 720;
    // Blend in log space so that a wider and a taller screen are treated alike.
    float lw = std::log2(static_cast<float>(w) / rw), lh = std::log2(static_cast<float>(h) / rh);
    float m = std::clamp(c.match_width_or_height, 0.0f, 1.0f);
    // With a 1280 x 720 reference, a 2560 x 720 screen gives lw = 1 and lh = 0: the scale is 2 at
    // m = 0 (width), 1 at m = 1 (height) and about 1.41 at m = 0.5.
    return std::exp2(lw + (lh - lw) * m);
}

void UiLayout::build(int w, int h) {
    elements_.clear();
    std::vector<Canvas*> canvases;
    for (Canvas* c : find_objects_of_type<Canvas>())
        if (c->enabled) {
            // A canvas inside another canvas is laid out as part of the outer one.
            bool nested = false;
            for (SceneObject* p = c->object().parent(); p && !nested; p = p->parent())
                nested = p->get_component<Canvas>() != nullptr;
            if (!nested) canvases.push_back(c);
        }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sort_order < b->sort_order; });
    for (Canvas* c : canvases) {
        float s = canvas_scale(*c, w, h);
        Rect root{0, 0, w / s, h / s};
        // Flips y: canvas height 0 lands on pixel row h, and the canvas top, h / s, on row 0.
        Affine2 to_screen{s, 0, 0, -s, 0, static_cast<float>(h)};
        for (SceneObject* child : c->object().children())
            if (child->active_in_hierarchy()) add(*child, root, to_screen, 1.0f, s);
    }
}

void UiLayout::add(SceneObject& obj, const Rect& parent_rect, const Affine2& parent_to_screen,
                   float alpha, float units_to_px) {
    if (obj.is_destroyed()) return;
    // An object without a RectTransform hands its parent's rectangle and matrix on unchanged. It
    // is still listed, with a null rect, which hit() skips.
    Rect r = parent_rect;
    Affine2 m = parent_to_screen;
    auto* rt = obj.get_component<RectTransform>();
    if (rt) {
        r = rt->rect_in(parent_rect);
        float scale = 1, rot_deg = 0, ox = 0, oy = 0;
        if (auto* anim = obj.get_component<Animation>()) {
            scale = anim->value(AnimProperty::Scale, 1.0f);
            alpha *= std::clamp(anim->value(AnimProperty::Alpha, 1.0f), 0.0f, 1.0f);
            ox = anim->value(AnimProperty::OffsetX, 0.0f);
            oy = anim->value(AnimProperty::OffsetY, 0.0f);
            rot_deg = anim->value(AnimProperty::RotationZ, 0.0f);
        }
        Vec3 ls = obj.transform().local_scale();
        float rz = obj.transform().local_euler_angles().z;
        // Brings the angle to the range around zero, so 350 degrees counts as -10.
        rot_deg += rz > 180 ? rz - 360 : rz;
        // Scale and turn about the pivot, then shift by the animated offset.
        float px = r.x + r.width * rt->pivot.x, py = r.y + r.height * rt->pivot.y;
        m = parent_to_screen * Affine2::translate(px + ox, py + oy) *
            Affine2::rotate(rot_deg * kDegToRad) * Affine2::scale(scale * ls.x, scale * ls.y) *
            Affine2::translate(-px, -py);
    }
    UiElement e;
    e.object = &obj;
    e.rect = rt;
    e.local = r;
    e.to_screen = m;
    e.alpha = alpha;
    e.units_to_px = units_to_px;
    elements_.push_back(e);
    // The children get this element's rectangle, matrix and alpha, so they move and fade with it.
    // Their own active flag is enough here, because the ancestors were checked on the way down.
    for (SceneObject* child : obj.children())
        if (child->active_self()) add(*child, r, m, alpha, units_to_px);
}

const UiElement* UiLayout::find(const SceneObject* obj) const {
    for (auto& e : elements_)
        if (e.object == obj) return &e;
    return nullptr;
}

const UiElement* UiLayout::hit(Vec2 p) const {
    // Runs backwards because later elements are painted over earlier ones.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        if (!it->rect) continue;
        bool target = false;
        for (Graphic* g : it->object->get_components<Graphic>())
            target |= g->enabled && g->raycast_target;
        if (target && it->contains(p)) return &*it;
    }
    return nullptr;
}

Button* UiLayout::button_at(Vec2 p) const {
    const UiElement* e = hit(p);
    if (!e) return nullptr;
    // The button is looked for before the canvas, so one on the canvas object itself still counts.
    for (SceneObject* o = e->object; o; o = o->parent()) {
        if (auto* b = o->get_component<Button>()) return b;
        if (o->get_component<Canvas>()) break;
    }
    return nullptr;
}

}  // namespace frontend
