/*
 * Paints the 2D layers as quads, discs, rings and text handed to a shared UiBatch, in screen
 * pixels with y down. Each public method paints one layer and keeps nothing for the next, so the
 * caller's order of calls decides what covers what. The canvas layer and the focus frame read a
 * UiLayout that must already be built for the current screen; the other layers take their
 * positions from control zones, GUI commands or the ad classes. The one thing remembered between
 * frames is which missing textures were already reported.
 */
#include "frontend/UiPainter.h"

#include <algorithm>
#include <cmath>

#include "frontend/AdOverlay.h"
#include "frontend/WindowAdPresenter.h"
#include "platform/Log.h"

namespace frontend {
namespace {
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color with_alpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

// The graphic a button tints: the first on its own object, else the first of its children.
Graphic* target_graphic(Button& b) {
    // The button's own graphic wins even when it is disabled. Below it, direct children that are
    // active are looked at, but not grandchildren.
    if (auto* g = b.object().get_component<Graphic>()) return g;
    for (SceneObject* ch : b.object().children())
        if (ch->active_self())
            if (auto* g = ch->get_component<Graphic>()) return g;
    return nullptr;
}

bool usable(const std::shared_ptr<Texture>& t) {
    // The buffer must hold four bytes for each pixel, so a 64 x 64 texture needs at least 16384.
    // The cast comes first so that the product is computed in size_t and cannot overflow an int.
    return t && t->width > 0 && t->height > 0 &&
           t->rgba.size() >= static_cast<size_t>(t->width) * t->height * 4;
}
}  // namespace

void UiPainter::warn_missing(const std::string& what) {
    // insert() reports true for a new name alone, which keeps a texture that is missing in each
    // frame from filling the log.
    if (warned_.insert(what).second)
        Log::warning("Texture " + what + " is missing or empty; a plain colour is drawn instead.");
}

void UiPainter::canvases(const UiLayout& layout) {
    for (const UiElement& e : layout.elements())
        if (e.rect) element(e);
}

void UiPainter::focus_frame(const UiLayout& layout, const Button* focused) {
    if (!focused) return;
    // The button's object may be absent from the layout, for example while it is inactive; then no
    // frame is drawn.
    const UiElement* e = layout.find(&focused->object());
    if (!e) return;
    const Color gold{1, 0.85f, 0.2f, e->alpha};
    const float grow = 5, width = 4;  // pixels outside the button, and the frame's thickness
    auto k = e->corners();
    // The frame is the upright box around the four corners, so it stays upright around a turned
    // button. It starts 5 pixels outside and is 4 thick, which leaves a gap of 1 pixel.
    Vec2 lo{std::min({k[0].x, k[1].x, k[2].x, k[3].x}) - grow,
            std::min({k[0].y, k[1].y, k[2].y, k[3].y}) - grow};
    Vec2 hi{std::max({k[0].x, k[1].x, k[2].x, k[3].x}) + grow,
            std::max({k[0].y, k[1].y, k[2].y, k[3].y}) + grow};
    auto bar = [&](Vec2 a, Vec2 b) {
        batch_.quad({a, Vec2{b.x, a.y}, b, Vec2{a.x, b.y}}, 0, {0, 0, 1, 1}, gold);
    };
    bar(lo, {hi.x, lo.y + width});
    bar({lo.x, hi.y - width}, hi);
    bar(lo, {lo.x + width, hi.y});
    bar({hi.x - width, lo.y}, hi);
}

void UiPainter::element(const UiElement& e) {
    SceneObject& obj = *e.object;
    // Buttons tint their target graphic: pressed, disabled or normal.
    Graphic* tinted = nullptr;
    Color tint{1, 1, 1, 1};
    // Climbs to the nearest button and tints this object if it carries that button's target
    // graphic. With a background image on the button and a label as its child, the background
    // changes colour and the label keeps its own. The search ends at the first button or canvas,
    // so an outer button has no effect on what lies inside an inner one.
    for (SceneObject* o = &obj; o && !tinted; o = o->parent()) {
        if (auto* b = o->get_component<Button>()) {
            Graphic* g = target_graphic(*b);
            if (g && &g->object() == &obj) {
                tinted = g;
                tint = !b->interactable ? b->disabled_color
                       : b->pressed     ? b->pressed_color
                                        : b->normal_color;
            }
            break;
        }
        if (o->get_component<Canvas>()) break;
    }
    for (Graphic* g : obj.get_components<Graphic>()) {
        if (!g->enabled) continue;
        Color c = with_alpha(g == tinted ? mul(g->color, tint) : g->color, e.alpha);
        if (c.a <= 0) continue;
        Rect r = e.local;
        if (auto* img = dynamic_cast<Image*>(g)) {
            // Texture 0 stands for a plain colour, which is what an image without a sprite or with
            // an unusable texture gets.
            GLuint tex = 0;
            std::array<float, 4> uv{0, 0, 1, 1};
            if (img->sprite) {
                auto& t = img->sprite->texture;
                if (usable(t)) {
                    tex = batch_.texture(t);
                    const Rect& reg = img->sprite->region;
                    // The region is in texture pixels: x 64 and width 128 in a texture 256 wide
                    // give u from 0.25 to 0.75. An empty region keeps the whole texture.
                    if (reg.width > 0 && reg.height > 0)
                        uv = {reg.x / t->width, reg.y / t->height, (reg.x + reg.width) / t->width,
                              (reg.y + reg.height) / t->height};
                } else {
                    warn_missing(t ? (t->source.empty() ? "(unnamed)" : t->source) : "(none)");
                }
            }
            if (img->type == Image::Type::Filled) {
                float fill = std::clamp(img->fill_amount, 0.0f, 1.0f);
                if (fill <= 0) continue;
                r.width *= fill;
                // Cuts the picture by the same share as the rectangle, so it is cropped from the
                // right and not squeezed. At a fill of 0.25, a 200 unit wide image with u from 0
                // to 1 is drawn 50 wide with u up to 0.25.
                uv[2] = uv[0] + (uv[2] - uv[0]) * fill;
            }
            batch_.quad({e.to_screen.apply({r.x, r.y}), e.to_screen.apply({r.x + r.width, r.y}),
                         e.to_screen.apply({r.x + r.width, r.y + r.height}),
                         e.to_screen.apply({r.x, r.y + r.height})},
                        tex, uv, c);
        } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
            GLuint tex = 0;
            if (usable(raw->texture))
                tex = batch_.texture(raw->texture);
            else if (raw->texture)
                warn_missing(raw->texture->source.empty() ? "(unnamed)" : raw->texture->source);
            auto k = e.corners();
            batch_.quad(k, tex, {0, 0, 1, 1}, c);
        } else if (auto* text = dynamic_cast<Text*>(g)) {
            // The text box follows the full matrix, while units_to_px holds the canvas scale
            // without any animated or transform scale.
            batch_.text_in(text->text, r, e.to_screen, static_cast<float>(text->font_size),
                           e.units_to_px, text->alignment, c, text->bold);
        }
    }
}

void UiPainter::driving_controls(const std::vector<ControlZone>& zones) {
    using K = DrivingControlButton::Kind;
    for (const ControlZone& z : zones) {
        if (z.element) continue;  // a canvas draws it
        bool held = z.button->pressed;
        // A held control shrinks by 6 percent and brightens, as feedback for the press.
        float r = z.radius * (held ? 0.94f : 1.0f);
        Color fill = held ? Color{1, 1, 1, 0.45f} : Color{0.08f, 0.1f, 0.14f, 0.38f};
        Color edge{1, 1, 1, held ? 0.95f : 0.7f};
        if (z.kind == K::SteeringWheel) {
            batch_.ring(z.centre, r, r * 0.16f, edge);
            batch_.disc(z.centre, r * 0.2f, edge);
            // Radians: an input of 1 turns the wheel by about 120 degrees, clockwise on screen
            // because y points down.
            float a = z.button->input * 2.1f;
            // At rest one spoke points straight up and the other two down to the right and down to
            // the left, 120 degrees apart.
            for (float spoke : {-kPi / 2, kPi / 6, 5 * kPi / 6}) {
                float s = spoke + a;
                Vec2 d{std::cos(s), std::sin(s)}, n{-d.y, d.x};
                Vec2 p0 = z.centre, p1 = z.centre + d * (r * 0.86f);
                float wdt = r * 0.06f;
                batch_.quad({p0 - n * wdt, p1 - n * wdt, p1 + n * wdt, p0 + n * wdt}, 0,
                            {0, 0, 1, 1}, edge);
            }
            continue;
        }
        batch_.disc(z.centre, r, fill);
        batch_.ring(z.centre, r, std::max(2.0f, r * 0.06f), edge);
        if (z.kind == K::Left || z.kind == K::Right) {
            float s = z.kind == K::Left ? -1.0f : 1.0f;
            Vec2 tip = z.centre + Vec2{s * r * 0.5f, 0};
            Vec2 b0 = z.centre + Vec2{-s * r * 0.35f, -r * 0.45f};
            Vec2 b1 = z.centre + Vec2{-s * r * 0.35f, r * 0.45f};
            // The tip is given twice, which folds the quad into a triangle. For Left, s = -1 puts
            // the tip at half a radius to the left and the base to the right of the centre.
            batch_.quad({b0, tip, tip, b1}, 0, {0, 0, 1, 1}, edge);
        } else {
            Rect box{z.centre.x - r, z.centre.y - r, 2 * r, 2 * r};
            batch_.text(z.kind == K::Gas ? "GAS" : "BRAKE", box, r * 0.34f,
                        TextAnchor::MiddleCenter, edge, true);
        }
    }
}

void UiPainter::gui_commands(int, int h) {
    std::vector<const Gui::Command*> cmds;
    for (const Gui::Command& c : Gui::commands()) cmds.push_back(&c);
    // Lower depth is drawn on top: draw the highest depth first.
    std::stable_sort(cmds.begin(), cmds.end(), [](const Gui::Command* a, const Gui::Command* b) {
        return a->depth > b->depth;
    });
    // The text is 16 pixels at a height of 720 and 24 at 1080, but at 480 the 10.7 is raised to 12
    // to stay readable.
    float px = std::max(12.0f, 16.0f * h / 720.0f);
    for (const Gui::Command* c : cmds) {
        switch (c->kind) {
            case Gui::Command::Kind::Box:
                batch_.rect(c->rect, mul(Color{0.1f, 0.1f, 0.12f, 0.72f}, c->color));
                batch_.text(c->text, c->rect, px, TextAnchor::UpperCenter, c->color);
                break;
            case Gui::Command::Kind::Label:
                batch_.text(c->text, c->rect, px, TextAnchor::UpperLeft, c->color);
                break;
            case Gui::Command::Kind::Texture:
                if (usable(c->texture)) {
                    batch_.textured(c->rect, batch_.texture(c->texture), c->color);
                } else {
                    // A command with no texture at all gets its plain rectangle without a warning.
                    if (c->texture)
                        warn_missing(c->texture->source.empty() ? "(unnamed)" : c->texture->source);
                    batch_.rect(c->rect, c->color);
                }
                break;
        }
    }
}

void UiPainter::ad_overlay(int w, int h) {
    // The banner comes before the full-screen ad, so the dark layer below covers it too.
    if (WindowAdPresenter::banner_visible()) {
        Rect b = WindowAdPresenter::banner_rect(w, h);
        batch_.rect(b, {0.14f, 0.2f, 0.45f, 0.95f});
        batch_.text("Advertisement", b, b.height * 0.45f, TextAnchor::MiddleCenter, {1, 1, 1, 1});
    }
    if (!AdOverlay::visible()) return;
    float s = std::min(w / 1280.0f, h / 720.0f);
    batch_.rect({0, 0, static_cast<float>(w), static_cast<float>(h)}, {0, 0, 0, 0.78f});
    Rect p = AdOverlay::panel_rect(w, h);
    batch_.rect(p, {0.96f, 0.72f, 0.18f, 1});
    // The smaller blue panel leaves the yellow one showing as a border, 8 pixels wide at 1280 x
    // 720 and 12 at 1920 x 1080.
    batch_.rect({p.x + 8 * s, p.y + 8 * s, p.width - 16 * s, p.height - 16 * s},
                {0.14f, 0.2f, 0.45f, 1});
    batch_.text(AdOverlay::title(), {p.x, p.y + p.height * 0.25f, p.width, p.height * 0.3f}, 54 * s,
                TextAnchor::MiddleCenter, {1, 1, 1, 1}, true);
    batch_.text(AdOverlay::countdown_text(), {p.x, p.y + p.height * 0.6f, p.width, p.height * 0.2f},
                30 * s, TextAnchor::MiddleCenter, {1, 0.9f, 0.6f, 1});
    Rect c = AdOverlay::close_rect(w, h);
    Vec2 centre{c.x + c.width / 2, c.y + c.height / 2};
    batch_.disc(centre, c.width / 2, {1, 1, 1, 0.92f});
    batch_.text("X", c, c.height * 0.55f, TextAnchor::MiddleCenter, {0.1f, 0.1f, 0.1f, 1}, true);
}

void UiPainter::stats_overlay(const std::vector<std::string>& lines, int, int) {
    if (lines.empty()) return;
    float px = 15, line = 19;
    float width = 0;
    // The width is an estimate of 8.2 pixels per byte, not a measurement: a line of 20 characters
    // counts as 164.
    for (auto& l : lines) width = std::max(width, l.size() * 8.2f);
    // Three lines give a height of 3 * 19 + 12 = 69, which leaves 6 pixels above and below the
    // text.
    batch_.rect({8, 8, width + 16, lines.size() * line + 12}, {0, 0, 0, 0.6f});
    for (size_t i = 0; i < lines.size(); ++i)
        batch_.text(lines[i], {16, 14 + i * line, width, line}, px, TextAnchor::MiddleLeft,
                    {0.8f, 1, 0.8f, 1});
}

}  // namespace frontend
