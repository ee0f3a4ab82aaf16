/*
 * Collects coloured, textured triangles in a CPU-side array and sends them to OpenGL in one draw
 * call for each run of shapes that share a texture. Shapes keep their submission order, so later
 * ones blend over earlier ones; a change of texture forces a flush of what is waiting. Plain
 * shapes use a one-pixel white texture, which lets them share one shader with images and text.
 * init() must succeed first, then each frame draws between begin() and end(), and end_frame()
 * afterwards releases textures that have gone out of use.
 */
#include "frontend/UiBatch.h"

#include <stb_easy_font.h>

#include <algorithm>
#include <cmath>

#include "platform/Log.h"

namespace frontend {
namespace {
// Maps pixels to clip space and turns y over: on a screen 800 wide and 600 high, (400, 0) becomes
// (0, 1), the middle of the top edge.
const char* kVs = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";
const char* kFs = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
out vec4 frag;
void main() { frag = texture(u_tex, v_uv) * v_color; }
)";

// Horizontal and vertical placement of an anchor: -1 left/top ... 1 right/bottom (y down).
void anchor_parts(TextAnchor a, int& h, int& v) {
    // Relies on the enumerators running row by row from the upper left, three to a row: value 5
    // gives h = 1 and v = 0, the right edge at middle height.
    int i = static_cast<int>(a);
    h = i % 3 - 1;
    v = i / 3 - 1;
}
}  // namespace

UiBatch::UiBatch(std::string font, std::string bold_font)
    : texts_(std::move(font), std::move(bold_font)) {}

// Needs the GL context still current, also for texts_, which deletes its own textures after this
// body. Names still 0 because init() failed are ignored by GL.
UiBatch::~UiBatch() {
    for (auto& [k, u] : uploads_) glDeleteTextures(1, &u.id);
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

bool UiBatch::init(std::string& error) {
    if (!prog_.build(kVs, kFs, error)) return false;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // A vertex is 8 floats, 32 bytes: position at byte 0, uv at 8, colour at 16. vertex() and the
    // division by 8 in flush() must keep to this layout.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 32, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glBindVertexArray(0);
    const uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter expects mipmaps; without this the texture would be incomplete
    // and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void UiBatch::begin(int w, int h) {
    w_ = w;
    h_ = h;
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor of one so that it adds up as coverage: alpha 0.5 drawn over
    // 0 leaves 0.5, where the colour factor would leave 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    prog_.use();
    glUniform2f(prog_.loc("u_screen"), static_cast<float>(w), static_cast<float>(h));
    prog_.set("u_tex", 0);
    glActiveTexture(GL_TEXTURE0);
    // Set without a flush, so verts_ must already be empty here, as end() leaves it.
    current_tex_ = white_;
    glBindTexture(GL_TEXTURE_2D, white_);
}

void UiBatch::end() {
    flush();
    glDisable(GL_BLEND);
}

// Draws everything waiting with current_tex_, so a caller must flush before changing that field.
// The texture is bound again here because uploads made since the last draw may have bound another.
void UiBatch::flush() {
    if (verts_.empty()) return;
    prog_.use();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts_.size() * sizeof(float)),
                 verts_.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, current_tex_);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts_.size() / 8));
    verts_.clear();
}

void UiBatch::vertex(Vec2 p, float u, float v, Color c) {
    verts_.insert(verts_.end(), {p.x, p.y, u, v, c.r, c.g, c.b, c.a});
}

void UiBatch::quad(const std::array<Vec2, 4>& k, GLuint tex, std::array<float, 4> uv, Color c) {
    if (c.a <= 0) return;
    // texture() returns 0 for an image it cannot upload; such a quad is drawn in its plain colour.
    if (!tex) tex = white_;
    if (tex != current_tex_) {
        flush();
        current_tex_ = tex;
    }
    float u0 = uv[0], v0 = uv[1], u1 = uv[2], v1 = uv[3];
    // Two triangles share the diagonal from k[0] to k[2]. The lower corners take v1 because v0 is
    // the top of the image.
    vertex(k[0], u0, v1, c);
    vertex(k[1], u1, v1, c);
    vertex(k[2], u1, v0, c);
    vertex(k[0], u0, v1, c);
    vertex(k[2], u1, v0, c);
    vertex(k[3], u0, v0, c);
}

void UiBatch::rect(const Rect& r, Color c) { textured(r, white_, c); }

void UiBatch::textured(const Rect& r, GLuint tex, Color c, std::array<float, 4> uv) {
    quad({Vec2{r.x, r.y + r.height}, Vec2{r.x + r.width, r.y + r.height}, Vec2{r.x + r.width, r.y},
          Vec2{r.x, r.y}},
         tex, uv, c);
}

// A fan of separate triangles around the centre. It bypasses quad() and so has to switch to the
// white texture itself.
void UiBatch::disc(Vec2 centre, float radius, Color c, int segments) {
    if (c.a <= 0) return;
    if (current_tex_ != white_) {
        flush();
        current_tex_ = white_;
    }
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        vertex(centre, 0.5f, 0.5f, c);
        vertex(centre + Vec2{std::cos(a0), std::sin(a0)} * radius, 0.5f, 0.5f, c);
        vertex(centre + Vec2{std::cos(a1), std::sin(a1)} * radius, 0.5f, 0.5f, c);
    }
}

// The band lies inward from `radius`: radius 50 and width 4 cover distances 46 to 50.
void UiBatch::ring(Vec2 centre, float radius, float width, Color c, int segments) {
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        Vec2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
        quad({centre + d0 * (radius - width), centre + d1 * (radius - width), centre + d1 * radius,
              centre + d0 * radius},
             white_, {0, 0, 1, 1}, c);
    }
}

void UiBatch::text(const std::string& s, const Rect& r, float px, TextAnchor anchor, Color c,
                   bool bold) {
    // A screen rectangle (y down) seen as a y-up frame mirrored onto the screen.
    Affine2 flip{1, 0, 0, -1, 0, 0};
    // With y negated, a rectangle at y 100 and height 20 becomes local y -120, whose top, -100,
    // maps back to 100.
    text_in(s, {r.x, -(r.y + r.height), r.width, r.height}, flip, px, 1.0f, anchor, c, bold);
}

void UiBatch::text_in(const std::string& s, const Rect& local, const Affine2& m, float px, float,
                      TextAnchor anchor, Color c, bool bold) {
    if (s.empty() || c.a <= 0) return;
    int h, v;
    anchor_parts(anchor, h, v);
    // The square root of the area factor, so rotation and mirroring do not affect it. Doubling
    // both axes gives 4, hence 2: text of 12 units is rasterized at 24 pixels, then measured back
    // in units by dividing by 2.
    float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));  // pixels per local unit
    if (scale <= 0) return;
    int pixel_size = std::max(4, static_cast<int>(std::lround(px * scale)));
    const TextTexture* t = texts_.get(s, pixel_size, bold, h);
    float tw, th;
    if (t) {
        tw = t->width / scale;
        th = t->height / scale;
    } else {
        // The built-in font: about 12 pixels a line at scale 1.
        int lines = 1 + static_cast<int>(std::count(s.begin(), s.end(), '\n'));
        tw = stb_easy_font_width(const_cast<char*>(s.c_str())) * px / 12.0f;
        th = lines * px;
    }
    // Place the text box in the local frame (y up), then map its corners to the screen.
    float x = h < 0   ? local.x
              : h > 0 ? local.x + local.width - tw
                      : local.x + (local.width - tw) / 2;
    float top = local.y + local.height;
    // Top-anchored text stays at the upper edge; with a box 40 high and text 20 high, the middle
    // moves it down 10 and the bottom 20.
    top -= v < 0 ? 0 : v > 0 ? local.height - th : (local.height - th) / 2;
    if (!t) {
        fallback_text(s, {x, top}, px, c, m);
        return;
    }
    quad({m.apply({x, top - th}), m.apply({x + tw, top - th}), m.apply({x + tw, top}),
          m.apply({x, top})},
         t->texture, {0, 0, 1, 1}, c);
}

void UiBatch::fallback_text(const std::string& s, Vec2 top_left, float px, Color c,
                            const Affine2& m) {
    // stb_easy_font's quads come as x, y (down), z, colour, 12 pixels a line at scale 1.
    static std::vector<char> buf(1 << 18);
    // Text whose quads overflow the buffer is cut short. At four 16-byte vertices a quad, it holds
    // 4096 quads.
    int quads = stb_easy_font_print(0, 0, const_cast<char*>(s.c_str()), nullptr, buf.data(),
                                    static_cast<int>(buf.size()));
    float k = px / 12.0f;
    const float* f = reinterpret_cast<const float*>(buf.data());
    for (int q = 0; q < quads; ++q) {
        std::array<Vec2, 4> pts;
        for (int i = 0; i < 4; ++i) {
            const float* vtx = f + (q * 4 + i) * 4;
            pts[i] = m.apply({top_left.x + vtx[0] * k, top_left.y - vtx[1] * k});
        }
        // The font lists corners clockwise from the upper left; reversing them gives the order
        // quad() expects, from the lower left.
        quad({pts[3], pts[2], pts[1], pts[0]}, white_, {0, 0, 1, 1}, c);
    }
}

GLuint UiBatch::texture(const std::shared_ptr<Texture>& t) {
    if (!t || t->width <= 0 || t->height <= 0 ||
        t->rgba.size() < static_cast<size_t>(t->width) * t->height * 4)
        return 0;
    Uploaded& u = uploads_[t.get()];
    // The map is keyed by address, which a new Texture may reuse after the old one is freed. The
    // expired source reveals that even when the versions match, and the pixels are uploaded again
    // under the same GL name.
    if (u.id && u.version == t->version && !u.source.expired()) return u.id;
    if (!u.id) glGenTextures(1, &u.id);
    u.source = t;
    u.version = t->version;
    glBindTexture(GL_TEXTURE_2D, u.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, current_tex_);
    return u.id;
}

// Call after end(): quads still waiting could refer to a texture deleted here.
void UiBatch::end_frame() {
    texts_.end_frame();
    for (auto it = uploads_.begin(); it != uploads_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = uploads_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace frontend
