#pragma once
// Text rasterized from a TrueType font (DejaVu Sans) into textures, one per distinct string,
// size, weight and alignment, kept while they are in use. When the font file is missing, get()
// returns null and the caller falls back to a built-in vector font.
#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace frontend {

struct TextTexture {
    GLuint texture = 0;
    int width = 0, height = 0;  // pixels
    uint64_t last_used = 0;
};

class TextCache {
  public:
    static constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    explicit TextCache(std::string regular = kRegularFont, std::string bold = kBoldFont);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    // Lines are split at '\n'; each line is centred, left- or right-aligned per `align` (-1, 0, 1)
    // within the widest line. The texture is white; its alpha is the glyphs' coverage.
    const TextTexture* get(const std::string& text, int px, bool bold, int align);
    // Drops textures unused for a while; call once per frame.
    void end_frame();
    bool has_font() const { return regular_ != nullptr; }
    size_t size() const { return entries_.size(); }

    struct Face;  // a mapped font file and its tables

  private:
    std::unique_ptr<Face> regular_, bold_;  // bold_ is null when the regular face is drawn thicker
    std::map<std::tuple<std::string, int, bool, int>, TextTexture> entries_;
    uint64_t frame_ = 0;
};

}  // namespace frontend
