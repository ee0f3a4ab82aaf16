#include "frontend/TextCache.h"

#include <fcntl.h>
#include <stb_truetype.h>  // the rasterizer's code is in libstb
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Log.h"
#include "platform/Utf8.h"

namespace frontend {

// A font file mapped read-only: only the pages of the glyphs and tables in use become resident.
struct TextCache::Face {
    const unsigned char* data = nullptr;
    size_t size = 0;
    stbtt_fontinfo info{};
    int units_per_em = 0, ascent = 0, descent = 0, line_gap = 0;  // font units

    ~Face() {
        if (data) munmap(const_cast<unsigned char*>(data), size);
    }
};

namespace {

uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The rasterizer trusts the file's table directory; a cut or damaged file would make it read
// past the mapping. Every table must lie inside the file.
bool tables_inside(const unsigned char* data, size_t size) {
    if (size < 12) return false;
    size_t at = 0;
    if (std::memcmp(data, "ttcf", 4) == 0) {
        if (size < 16 || be32(data + 8) == 0) return false;
        at = be32(data + 12);
        if (at > size - 12) return false;
    }
    size_t tables = size_t(data[at + 4]) << 8 | data[at + 5];
    if (tables > (size - at - 12) / 16) return false;
    for (size_t i = 0; i < tables; ++i) {
        const unsigned char* entry = data + at + 12 + 16 * i;
        uint64_t offset = be32(entry + 8), length = be32(entry + 12);
        if (offset + length > size) return false;
    }
    return true;
}

enum class OpenResult { Ok, Missing, NotAFont };

OpenResult open_face(const std::string& path, std::unique_ptr<TextCache::Face>& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return OpenResult::Missing;
    struct stat st;
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return OpenResult::NotAFont;
    auto face = std::make_unique<TextCache::Face>();
    face->data = static_cast<const unsigned char*>(map);
    face->size = static_cast<size_t>(st.st_size);
    if (!tables_inside(face->data, face->size)) return OpenResult::NotAFont;
    int offset = stbtt_GetFontOffsetForIndex(face->data, 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->data, offset)) return OpenResult::NotAFont;
    float per_unit = stbtt_ScaleForMappingEmToPixels(&face->info, 1.0f);
    if (!(per_unit > 0)) return OpenResult::NotAFont;
    face->units_per_em = static_cast<int>(std::lround(1.0f / per_unit));
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->line_gap);
    out = std::move(face);
    return OpenResult::Ok;
}

// A vertical metric in whole pixels: scaled to 1/64 pixel, rounded, then rounded up, so that
// line heights and baselines fall where the layout of the menus was made for.
int metric_px(int units, int px, int units_per_em) {
    long long v = std::llround(static_cast<double>(units) * px * 64 / units_per_em);
    return static_cast<int>((v + 63) >> 6);
}

// Decodes the UTF-8 sequence at `s[i]` and moves `i` past it. A byte that does not start a
// well-formed sequence (overlong, surrogate, beyond U+10FFFF, cut short) reads as U+FFFD and
// is skipped alone.
uint32_t next_codepoint(const std::string& s, size_t& i) {
    uint32_t cp;
    const size_t len = utf8_sequence(s, i, cp);
    i += len ? len : 1;
    return len ? cp : 0xFFFD;
}

struct Placed {
    int glyph;
    int x;  // pen position on its line, pixels
    int line;
};

struct Layout {
    std::vector<Placed> glyphs;
    std::vector<int> line_start;  // pixel column of each line's origin
    int width = 0, height = 0, pitch = 0, baseline = 0;
};

// Glyph positions. Advances are rounded to whole pixels, as a hinting rasterizer does: every
// glyph starts on a pixel edge and the menus' text keeps the widths their layout was made for
// (which is also why pairs are not kerned). Each line's box spans its pen advance and any ink
// beyond it (overhangs, the thicker synthetic bold), and is aligned within the widest line by whole
// pixels.
Layout lay_out(const TextCache::Face& face, const std::string& text, int px, int bold_px,
               int align) {
    const stbtt_fontinfo* info = &face.info;
    float scale = stbtt_ScaleForMappingEmToPixels(info, static_cast<float>(px));
    Layout l;
    l.baseline = metric_px(face.ascent, px, face.units_per_em);
    l.pitch = metric_px(face.ascent - face.descent + face.line_gap, px, face.units_per_em);
    int ink_bottom = l.pitch;
    std::vector<int> lo{0}, hi{0};
    int pen = 0, line = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = next_codepoint(text, i);
        if (cp == '\n') {
            hi[line] = std::max(hi[line], pen);
            lo.push_back(0);
            hi.push_back(0);
            ++line;
            pen = 0;
            continue;
        }
        int g = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
        l.glyphs.push_back({g, pen, line});
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(info, g, scale, scale, &x0, &y0, &x1, &y1);
        if (x1 > x0) {
            lo[line] = std::min(lo[line], pen + x0);
            hi[line] = std::max(hi[line], pen + x1 + bold_px);
            int gx0, gy0, gx1, gy1;
            stbtt_GetGlyphBox(info, g, &gx0, &gy0, &gx1, &gy1);
            ink_bottom =
                std::max(ink_bottom, l.baseline + static_cast<int>(std::lround(-gy0 * scale)));
        }
        int advance, bearing;
        stbtt_GetGlyphHMetrics(info, g, &advance, &bearing);
        pen += static_cast<int>(std::lround(advance * scale));
    }
    hi[line] = std::max(hi[line], pen);
    for (size_t k = 0; k < lo.size(); ++k) l.width = std::max(l.width, hi[k] - lo[k]);
    for (size_t k = 0; k < lo.size(); ++k) {
        int spare = l.width - (hi[k] - lo[k]);
        l.line_start.push_back((align < 0 ? 0 : align > 0 ? spare : spare / 2) - lo[k]);
    }
    // A descender reaching below the line box (at some small sizes) makes the texture taller
    // rather than being cut; its bottom is rounded to a pixel edge as a hinter would.
    l.height = line * l.pitch + ink_bottom;
    return l;
}

// Coverage of every glyph, combined by maximum so that overlapping neighbours keep each other's
// edges. The synthetic bold lays each glyph `bold_px` more times, a pixel further right each.
std::vector<unsigned char> rasterize(const TextCache::Face& face, const Layout& l, int px,
                                     int bold_px) {
    const stbtt_fontinfo* info = &face.info;
    float scale = stbtt_ScaleForMappingEmToPixels(info, static_cast<float>(px));
    std::vector<unsigned char> cover(static_cast<size_t>(l.width) * l.height, 0), glyph;
    for (const Placed& p : l.glyphs) {
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(info, p.glyph, scale, scale, &x0, &y0, &x1, &y1);
        int gw = x1 - x0, gh = y1 - y0;
        if (gw <= 0 || gh <= 0) continue;
        glyph.assign(static_cast<size_t>(gw) * gh, 0);
        stbtt_MakeGlyphBitmap(info, glyph.data(), gw, gh, gw, scale, scale, p.glyph);
        int top = p.line * l.pitch + l.baseline + y0;
        for (int shift = 0; shift <= bold_px; ++shift) {
            int left = l.line_start[p.line] + p.x + x0 + shift;
            for (int row = std::max(0, -top); row < gh && top + row < l.height; ++row) {
                const unsigned char* src = glyph.data() + static_cast<size_t>(row) * gw;
                unsigned char* dst = cover.data() + static_cast<size_t>(top + row) * l.width;
                for (int col = std::max(0, -left); col < gw && left + col < l.width; ++col)
                    dst[left + col] = std::max(dst[left + col], src[col]);
            }
        }
    }
    return cover;
}

}  // namespace

TextCache::TextCache(std::string regular, std::string bold) {
    switch (open_face(regular, regular_)) {
        case OpenResult::Ok:
            break;
        case OpenResult::Missing:
            Log::warning("Font file " + regular + " is missing; labels use the built-in font.");
            return;
        case OpenResult::NotAFont:
            Log::warning("Cannot open the font: " + regular +
                         " is not a TrueType font; labels use the built-in font.");
            return;
    }
    if (open_face(bold, bold_) == OpenResult::NotAFont)
        Log::warning("Cannot open the font: " + bold +
                     " is not a TrueType font; bold text is drawn thicker.");
}

TextCache::~TextCache() {
    for (auto& [k, e] : entries_) glDeleteTextures(1, &e.texture);
}

const TextTexture* TextCache::get(const std::string& text, int px, bool bold, int align) {
    if (!regular_ || text.empty()) return nullptr;
    px = std::clamp(px, 4, 300);
    auto key = std::make_tuple(text, px, bold, align);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.last_used = frame_;
        return &it->second;
    }
    const Face& face = bold && bold_ ? *bold_ : *regular_;
    // Without a bold file, the regular glyphs are widened by a tenth of the size.
    int bold_px = bold && !bold_ ? px / 10 : 0;
    Layout layout = lay_out(face, text, px, bold_px, align);
    // A text too long for one texture goes to the built-in font rather than to a failed upload.
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (layout.width <= 0 || layout.height <= 0 || layout.width > max_size ||
        layout.height > max_size)
        return nullptr;
    std::vector<unsigned char> cover = rasterize(face, layout, px, bold_px);
    TextTexture t;
    t.width = layout.width;
    t.height = layout.height;
    t.last_used = frame_;
    // One channel of coverage, read by the shader as white with that alpha.
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t.width, t.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 cover.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return &(entries_[key] = t);
}

void TextCache::end_frame() {
    ++frame_;
    // Changing labels (timers) make a new string every second; old ones go after a few seconds.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.last_used > 180) {
            glDeleteTextures(1, &it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace frontend
