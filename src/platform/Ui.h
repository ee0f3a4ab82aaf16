#pragma once
// The UI model: rectangle transforms, canvases, labels, images and buttons. A model only; the
// front end lays it out on the window and draws it, and feeds pointer presses to buttons.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/SceneObject.h"

// The bytes of a texture, RGBA8, rows from the top. A picture drawn in code may be given as a
// generator instead of bytes: it runs on the first access to the bytes (the renderer's upload,
// a read by the game), so a picture that is never shown or read is never drawn. Read like a
// byte vector.
class PixelBytes {
  public:
    using Generator = std::function<void(std::vector<uint8_t>& out)>;
    using value_type = uint8_t;
    using iterator = std::vector<uint8_t>::iterator;
    using const_iterator = std::vector<uint8_t>::const_iterator;

    PixelBytes() = default;
    PixelBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    PixelBytes& operator=(std::vector<uint8_t> bytes) {
        make_ = nullptr;
        bytes_ = std::move(bytes);
        return *this;
    }
    // Drops the bytes held; `make` fills them when they are first read.
    void generate_with(Generator make) {
        bytes_.clear();
        make_ = std::move(make);
    }
    // False while a generator waits to run.
    bool generated() const { return !make_; }

    std::vector<uint8_t>& bytes() {
        ready();
        return bytes_;
    }
    const std::vector<uint8_t>& bytes() const {
        ready();
        return bytes_;
    }
    operator const std::vector<uint8_t>&() const { return bytes(); }
    size_t size() const { return bytes().size(); }
    bool empty() const { return bytes().empty(); }
    uint8_t* data() { return bytes().data(); }
    const uint8_t* data() const { return bytes().data(); }
    uint8_t& operator[](size_t i) { return bytes()[i]; }
    const uint8_t& operator[](size_t i) const { return bytes()[i]; }
    iterator begin() { return bytes().begin(); }
    iterator end() { return bytes().end(); }
    const_iterator begin() const { return bytes().begin(); }
    const_iterator end() const { return bytes().end(); }
    void resize(size_t n) { bytes().resize(n); }
    template <class It>
    void assign(It first, It last) {
        make_ = nullptr;
        bytes_.assign(first, last);
    }
    friend bool operator==(const PixelBytes& a, const PixelBytes& b) {
        return a.bytes() == b.bytes();
    }
    friend bool operator==(const PixelBytes& a, const std::vector<uint8_t>& b) {
        return a.bytes() == b;
    }

  private:
    void ready() const {
        if (!make_) return;
        Generator make = std::move(make_);
        make_ = nullptr;
        make(bytes_);
    }
    mutable std::vector<uint8_t> bytes_;
    mutable Generator make_;
};

// Pixels in RGBA8, from a file, the network, a solid colour or a picture drawn in code.
struct Texture {
    int width = 0, height = 0;
    PixelBytes rgba;
    std::string source;    // file path or address, for diagnostics
    uint64_t version = 0;  // bumped when the pixels change (the front end re-uploads)
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;  // of an image file
    static std::shared_ptr<Texture> solid(Color c, int w = 4, int h = 4);
    // Decodes a PNG or JPEG file. A missing or unreadable file (also one that is not a regular
    // file or is larger than kMaxFileBytes) logs a warning naming it and gives a plain grey
    // texture instead, so the element still shows.
    static std::shared_ptr<Texture> from_file(const std::string& path);
    // Decodes image bytes (a download) when ImageCheck accepts them (platform/ImageCheck.h);
    // null with `error` filled when they are no image the game decodes.
    static std::shared_ptr<Texture> from_encoded(const std::vector<uint8_t>& bytes,
                                                 const std::string& source, std::string& error);
};

// A sprite: a region of a texture with a pivot.
struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect region;  // in texture pixels
    Vec2 pivot{0.5f, 0.5f};
};

// Layout of a UI element inside its parent's rectangle (anchors 0..1 of the parent's size).
class RectTransform : public Component {
  public:
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchored_position{};   // pivot offset from the anchor reference point, canvas units
    Vec2 size_delta{100, 100};  // size beyond the anchors' span, canvas units
    // The rectangle in the parent's space (x, y of the lower-left corner, y up).
    Rect rect_in(const Rect& parent) const;
    // The rectangle in canvas units (walks up to the canvas), y up from the bottom.
    Rect canvas_rect() const;
};

class Canvas : public Component {
  public:
    static constexpr uint32_t kComponentKind = kKindCanvas;
    using KindOwner = Canvas;
    Canvas() { add_kind(kComponentKind); }

    Vec2 reference_resolution{1280, 720};  // canvas units scale with the window
    float match_width_or_height = 0.5f;
    int sort_order = 0;
    bool enabled = true;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Graphic : public Component {
  public:
    Color color{1, 1, 1, 1};
    bool enabled = true;
    bool raycast_target = true;
};

class Text : public Graphic {
  public:
    std::string text;
    int font_size = 28;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
};

class Image : public Graphic {
  public:
    std::shared_ptr<Sprite> sprite;
    enum class Type { Simple, Filled } type = Type::Simple;
    float fill_amount = 1.0f;  // Filled: share shown, left to right
};

class RawImage : public Graphic {
  public:
    std::shared_ptr<Texture> texture;
};

// A button's click handlers are bound to an owner: once the owner is destroyed its handlers
// are skipped, so a handler never runs on a destroyed panel.
//
//     retry->on_click(this, &TimeUp_Panel::RetryClick);
//     level->on_click(this, &LevelPanel::PlayLevel, 3);
//     button->on_click(*panel, "RetryClick");  // by name, as scene files bind
class Button : public Component {
  public:
    bool interactable = true;
    Color normal_color{1, 1, 1, 1};
    Color pressed_color{0.78f, 0.78f, 0.78f, 1};
    Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};
    bool pressed = false;  // held down by a pointer (set by the front end)

    template <class T, class B>
    requires std::is_base_of_v<B, T> && std::is_base_of_v<Component, T>
    void on_click(T* owner, void (B::*fn)()) {
        bind(owner, "", [fn](Component& o) { (static_cast<T&>(o).*fn)(); });
    }
    template <class T, class B, class A, class V>
    requires std::is_base_of_v<B, T> && std::is_base_of_v<Component, T>
    void on_click(T* owner, void (B::*fn)(A), V arg) {
        bind(owner, "", [fn, a = std::remove_cvref_t<A>(std::move(arg))](Component& o) {
            (static_cast<T&>(o).*fn)(a);
        });
    }
    // Binds the operation `operation` of the owner's class; false (and nothing bound) when the
    // class has no such operation or the argument does not suit it.
    bool on_click(Behaviour& owner, const std::string& operation, OpArg arg = {});
    // Any handler, run while `owner` exists.
    void add_listener(Component& owner, std::function<void()> handler);
    void remove_all_listeners() { on_click_.clear(); }
    size_t listener_count() const { return on_click_.size(); }
    // "Canvas/Panel:TimeUp_Panel.RetryClick" for each binding (diagnostics, scene docs); a
    // binding made in code by member function reads "Canvas/Panel:TimeUp_Panel click handler".
    std::vector<std::string> binding_names() const;

    // A completed press: runs the handlers of owners that still exist when interactable and
    // active; returns whether it ran.
    bool click();

  private:
    struct Binding {
        Ref<Component> owner;
        std::string name;  // "<Class>.<Operation>", or "<Class> click handler"
        std::function<void(Component&)> call;
    };
    void bind(Component* owner, std::string name, std::function<void(Component&)> call);
    std::vector<Binding> on_click_;
};

// The immediate-mode GUI pass: behaviours call these from on_gui(); the front end draws the
// collected commands over everything else, lowest depth on top.
namespace Gui {
struct Command {
    enum class Kind { Box, Label, Texture } kind;
    Rect rect;  // screen pixels, y down from the top-left corner
    std::string text;
    std::shared_ptr<Texture> texture;
    Color color;
    int depth;
};
void box(const Rect& screen_rect, const std::string& text);
void label(const Rect& screen_rect, const std::string& text);
void draw_texture(const Rect& screen_rect, std::shared_ptr<Texture> texture);
void set_color(Color c);
Color color();
void set_depth(int depth);
int depth();
// This frame's commands (the frame loop clears them at the start of each GUI pass).
const std::vector<Command>& commands();
void clear_commands();
}  // namespace Gui

// The screen (window) size in pixels.
namespace Screen {
int width();
int height();
void set_size(int w, int h);  // the front end reports the window size
}  // namespace Screen
