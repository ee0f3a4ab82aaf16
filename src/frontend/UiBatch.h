#pragma once
// Batched 2D drawing in screen pixels (y down from the top-left corner): solid and textured
// quads in any orientation, discs and text. Also uploads the game's RGBA textures and keeps
// them until their Texture is gone or its pixels change.
#include <epoxy/gl.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/GlMath.h"
#include "frontend/GlProgram.h"
#include "frontend/TextCache.h"
#include "platform/Ui.h"

namespace frontend {

class UiBatch {
  public:
    explicit UiBatch(std::string font = TextCache::kRegularFont,
                     std::string bold_font = TextCache::kBoldFont);
    ~UiBatch();
    UiBatch(const UiBatch&) = delete;
    UiBatch& operator=(const UiBatch&) = delete;
    bool init(std::string& error);
    void begin(int w, int h);
    void end();  // flushes

    // Corners: lower-left, lower-right, upper-right, upper-left on screen. uv: u0, v0 (top), u1,
    // v1.
    void quad(const std::array<Vec2, 4>& corners, GLuint tex, std::array<float, 4> uv, Color c);
    void rect(const Rect& r, Color c);
    void textured(const Rect& r, GLuint tex, Color c, std::array<float, 4> uv = {0, 0, 1, 1});
    void disc(Vec2 centre, float radius, Color c, int segments = 40);
    void ring(Vec2 centre, float radius, float width, Color c, int segments = 48);
    // Text in a screen rectangle, aligned by `anchor`, `px` pixels tall.
    void text(const std::string& s, const Rect& r, float px, TextAnchor anchor, Color c,
              bool bold = false);
    // Text laid out in a canvas element's own frame (so it turns and scales with it).
    void text_in(const std::string& s, const Rect& local, const Affine2& to_screen, float px,
                 float units_to_px, TextAnchor anchor, Color c, bool bold);
    // The GL texture of a game texture (uploaded on first use and when its version changes).
    GLuint texture(const std::shared_ptr<Texture>& t);
    GLuint white() const { return white_; }
    TextCache& texts() { return texts_; }
    void end_frame();

  private:
    void flush();
    void vertex(Vec2 p, float u, float v, Color c);
    void fallback_text(const std::string& s, Vec2 top_left, float px, Color c, const Affine2& m);
    struct Uploaded {
        std::weak_ptr<Texture> source;
        GLuint id = 0;
        uint64_t version = 0;
    };
    GlProgram prog_;
    GLuint vao_ = 0, vbo_ = 0, white_ = 0;
    GLuint current_tex_ = 0;
    std::vector<float> verts_;
    int w_ = 1, h_ = 1;
    std::map<const Texture*, Uploaded> uploads_;
    TextCache texts_;
};

}  // namespace frontend
