/*
 * Builds textures from colours, files and encoded bytes, lays out UI rectangles, runs button
 * clicks and collects GUI commands. Pixels from a file or a download pass through from_encoded(),
 * which checks the header before decoding; only from_file() replaces a failure with grey. Each way
 * of binding a click ends in Button::bind(), and click() later walks that list. The Gui and Screen
 * functions share file-level state, with a reset function for each handed to GlobalReset.
 */
#include "platform/Ui.h"

#include <stb_image.h>

#include <algorithm>

#include "platform/FileRead.h"
#include "platform/Globals.h"
#include "platform/ImageCheck.h"
#include "platform/Log.h"

std::shared_ptr<Texture> Texture::solid(Color c, int w, int h) {
    auto t = std::make_shared<Texture>();
    t->width = w;
    t->height = h;
    t->source = "solid colour";
    // Maps 0..1 to a byte, rounded to nearest: 0.5 gives 127.5 + 0.5 = 128. Values outside the
    // range are clamped first, as converting them unclamped could overflow the byte.
    auto b = [](float v) {
        return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    t->rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < t->rgba.size(); i += 4) {
        t->rgba[i] = b(c.r);
        t->rgba[i + 1] = b(c.g);
        t->rgba[i + 2] = b(c.b);
        t->rgba[i + 3] = b(c.a);
    }
    return t;
}

namespace {
// Takes ownership of `px`: the pixels are copied, then the decoder's buffer is freed, so the
// caller must not use it again.
std::shared_ptr<Texture> from_pixels(unsigned char* px, int w, int h, const std::string& source) {
    auto t = std::make_shared<Texture>();
    t->width = w;
    t->height = h;
    t->source = source;
    t->rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    return t;
}
}  // namespace

std::shared_ptr<Texture> Texture::from_file(const std::string& path) {
    std::string data, why;
    std::shared_ptr<Texture> t;
    switch (read_whole_file(path, kMaxFileBytes, data)) {
        case FileRead::Missing:
            why = "no such file, or it cannot be read";
            break;
        case FileRead::NotAFile:
            why = "not a regular file";
            break;
        case FileRead::TooLarge:
            why = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
            break;
        case FileRead::Ok:
            t = from_encoded(std::vector<uint8_t>(data.begin(), data.end()), path, why);
            break;
    }
    // Reached by read failures and by bytes that did not decode; `why` holds the reason in both
    // cases.
    if (!t) {
        Log::warning("Texture \"" + path + "\" could not be read (" + why +
                     "); a plain grey stands in for it.");
        t = solid({0.6f, 0.6f, 0.6f, 1});
        t->source = path + " (missing)";
    }
    return t;
}

std::shared_ptr<Texture> Texture::from_encoded(const std::vector<uint8_t>& bytes,
                                               const std::string& source, std::string& error) {
    ImageHeader header;
    std::string why;
    // The decoder takes its length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        why = "too many bytes";
    } else if (ImageCheck::check(bytes.data(), bytes.size(), header, why)) {
        int w = 0, h = 0, n = 0;
        unsigned char* px =
            stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
        // The 4 passed above forces four channels whatever the file holds, which the w * h * 4
        // copy relies on. The decoded size must also match the header that was checked.
        if (px && w == header.width && h == header.height) return from_pixels(px, w, h, source);
        why = px ? "its size differs from its header's" : stbi_failure_reason();
        if (px) stbi_image_free(px);
    }
    error = "not an image (" + why + ")";
    return nullptr;
}

// With both anchors at 0.5, pivot 0.5, size 100 x 100 and no offset, a 1280 x 720 parent gives the
// reference point (640, 360) and the rectangle (590, 310, 100, 100). With anchors 0 and 1 the span
// is the parent's full size, so a size_delta.x of -40 gives a width of 1240.
Rect RectTransform::rect_in(const Rect& p) const {
    float ax0 = p.x + p.width * anchor_min.x, ay0 = p.y + p.height * anchor_min.y;
    float ax1 = p.x + p.width * anchor_max.x, ay1 = p.y + p.height * anchor_max.y;
    float w = (ax1 - ax0) + size_delta.x;
    float h = (ay1 - ay0) + size_delta.y;
    // The reference point is the anchors' span interpolated by the pivot.
    float rx = ax0 + (ax1 - ax0) * pivot.x + anchored_position.x;
    float ry = ay0 + (ay1 - ay0) * pivot.y + anchored_position.y;
    return {rx - w * pivot.x, ry - h * pivot.y, w, h};
}

Rect RectTransform::canvas_rect() const {
    // Walk up to the canvas root, then lay out back down.
    std::vector<const RectTransform*> chain;
    const Canvas* canvas = nullptr;
    // The canvas test comes first, so a RectTransform on the canvas object itself takes no part.
    // Objects without a RectTransform are passed over, and their children are laid out in the next
    // rectangle up.
    for (SceneObject* o = &object(); o; o = o->parent()) {
        if (auto* c = o->get_component<Canvas>()) {
            canvas = c;
            break;
        }
        if (auto* rt = o->get_component<RectTransform>()) chain.push_back(rt);
    }
    // Without a canvas above, the root rectangle is 1280 x 720.
    Rect r{0, 0, canvas ? canvas->reference_resolution.x : 1280.0f,
           canvas ? canvas->reference_resolution.y : 720.0f};
    // The chain runs from this element outwards, so it is read backwards: each rectangle needs its
    // parent's result.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = (*it)->rect_in(r);
    return r;
}

// Appends without looking for duplicates, so a handler bound twice runs twice per click. A null
// owner is accepted, but click() skips its binding.
void Button::bind(Component* owner, std::string name, std::function<void(Component&)> call) {
    if (name.empty() && owner) name = owner->type_name() + " click handler";
    on_click_.push_back({Ref<Component>(owner), std::move(name), std::move(call)});
}

bool Button::on_click(Behaviour& owner, const std::string& operation, OpArg arg) {
    const OperationTable::Operation* op = owner.operations().operation(operation);
    std::string name = owner.type_name() + "." + operation;
    if (!op) {
        Log::warning("No operation named \"" + operation + "\" on " + owner.type_name() +
                     "; the click binding is ignored.");
        return false;
    }
    if (!fit_argument(arg, op->arg)) {
        Log::warning(name + " takes " + describe(op->arg) + ", not " + describe(kind_of(arg)) +
                     "; the click binding is ignored.");
        return false;
    }
    // The handler keeps a pointer to the operation, not a copy, so the owner's operation table
    // must outlive the binding. The cast holds because the owner bound here is a Behaviour.
    bind(&owner, name, [op, arg](Component& o) { op->call(static_cast<Behaviour&>(o), arg); });
    return true;
}

// The handler never receives the owner, which serves only to name the binding and to end it when
// destroyed.
void Button::add_listener(Component& owner, std::function<void()> handler) {
    bind(&owner, owner.type_name() + " listener", [h = std::move(handler)](Component&) { h(); });
}

std::vector<std::string> Button::binding_names() const {
    std::vector<std::string> out;
    for (auto& b : on_click_) {
        Component* o = b.owner.get();
        out.push_back((o ? o->object().path() : std::string("(gone)")) + ":" + b.name);
    }
    return out;
}

// True means the press was accepted, even if no handler was bound or every owner is gone.
bool Button::click() {
    if (!interactable || !object().active_in_hierarchy()) return false;
    // Working on a copy, a listener added during the click waits for the next one, and one removed
    // during it still runs this time.
    auto handlers = on_click_;  // a handler may change the listeners
    for (auto& h : handlers) {
        // Looked up just before each call, so an owner destroyed by an earlier handler is noticed.
        Component* owner = h.owner.get();
        if (!owner) continue;  // its owner is gone: the binding is a no-op
        run_step([&] { return "Button \"" + object().path() + "\" -> " + h.name; },
                 [&] { h.call(*owner); });
    }
    return true;
}

namespace Gui {
namespace {
// Each command stores the colour and depth in force when it is added; later changes affect only
// later commands.
std::vector<Command> g_commands;
Color g_color{1, 1, 1, 1};
int g_depth = 0;
}  // namespace
void box(const Rect& r, const std::string& text) {
    g_commands.push_back({Command::Kind::Box, r, text, nullptr, g_color, g_depth});
}
void label(const Rect& r, const std::string& text) {
    g_commands.push_back({Command::Kind::Label, r, text, nullptr, g_color, g_depth});
}
void draw_texture(const Rect& r, std::shared_ptr<Texture> t) {
    g_commands.push_back({Command::Kind::Texture, r, "", std::move(t), g_color, g_depth});
}
const GlobalReset reset_gui([] {
    g_commands.clear();
    g_color = {1, 1, 1, 1};
    g_depth = 0;
});
void set_color(Color c) { g_color = c; }
Color color() { return g_color; }
void set_depth(int d) { g_depth = d; }
int depth() { return g_depth; }
const std::vector<Command>& commands() { return g_commands; }
// Colour and depth are left as they are, so they carry over into the next pass unless set again.
void clear_commands() { g_commands.clear(); }
}  // namespace Gui

namespace Screen {
namespace {
int g_w = 1280, g_h = 720;
const GlobalReset reset_size([] {
    g_w = 1280;
    g_h = 720;
});
}  // namespace
int width() { return g_w; }
int height() { return g_h; }
// Stored as given, without a lower bound; read_screen() applies its own minimum of 1.
void set_size(int w, int h) {
    g_w = w;
    g_h = h;
}
}  // namespace Screen
