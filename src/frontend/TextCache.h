#pragma once
// Text rendered with SDL2_ttf (DejaVu Sans) into textures, one per distinct string, size and
// weight, kept while they are in use. When the font file is missing, get() returns null and the
// caller falls back to a built-in vector font.
#include <epoxy/gl.h>

#include <map>
#include <string>
#include <tuple>

typedef struct _TTF_Font TTF_Font;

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
    // Lines are split at '\n'; each line is centred, left- or right-aligned per `align` (-1, 0, 1).
    const TextTexture* get(const std::string& text, int px, bool bold, int align);
    // Drops textures unused for a while; call once per frame.
    void end_frame();
    bool has_font() const { return font_ok_; }
    size_t size() const { return entries_.size(); }

private:
    TTF_Font* font(int px, bool bold);
    std::string regular_path_, bold_path_;
    bool font_ok_ = false, bold_ok_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<std::tuple<std::string, int, bool, int>, TextTexture> entries_;
    uint64_t frame_ = 0;
};

}  // namespace frontend
