#include "scenes/MenuTextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace menu_textures {
namespace {
constexpr int kSize = 64;
constexpr int kSamples = 4;  // per axis, for smooth edges

// The place of sub-sample (sx, sy) of pixel (px, py) in a w x h picture: 0..1, y up.
float sample_x(int px, int sx, int w) { return (px + (sx + 0.5f) / kSamples) / w; }
float sample_y(int py, int sy, int h) { return 1 - (py + (sy + 0.5f) / kSamples) / h; }

uint8_t to_byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }

// Fills `out` by asking `paint` for the colour at every sub-sample and averaging each pixel's
// samples, weighted by their alpha.
template <class Paint>
void paint_pixels(std::vector<uint8_t>& out, int w, int h, const Paint& paint) {
    out.assign(static_cast<size_t>(w) * h * 4, 0);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Color c = paint(sample_x(px, sx, w), sample_y(py, sy, h));
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            const float n = kSamples * kSamples;
            uint8_t* o = &out[(static_cast<size_t>(py) * w + px) * 4];
            o[0] = to_byte(a > 0 ? r / a : 0);
            o[1] = to_byte(a > 0 ? g / a : 0);
            o[2] = to_byte(a > 0 ? b / a : 0);
            o[3] = to_byte(a / n);
        }
}

// A texture of the given size whose pixels `fill` draws when they are first read.
std::shared_ptr<Texture> drawn(const std::string& name, int w, int h, PixelBytes::Generator fill) {
    auto t = std::make_shared<Texture>();
    t->width = w;
    t->height = h;
    t->source = "menu:" + name;
    t->rgba.generate_with(std::move(fill));
    t->version = 1;
    return t;
}

template <class Paint>
std::shared_ptr<Texture> draw(const std::string& name, int w, int h, Paint paint) {
    return drawn(name, w, h, [w, h, paint = std::move(paint)](std::vector<uint8_t>& out) {
        paint_pixels(out, w, h, paint);
    });
}

// The white rounded rectangle covering the whole w x h picture, corner radii rx and ry as
// shares of the width and height: a sub-sample is inside when its offset from the inner
// rectangle [rx, 1-rx] x [ry, 1-ry], in radii, lies within the unit circle. The offsets are
// worked out once per sample column and row; pixels whose column (or row) lies wholly within
// the inner span count their row's (or column's) samples, and only the corner pixels test
// their 16 samples one by one.
void rounded_pixels(std::vector<uint8_t>& out, int w, int h, float rx, float ry) {
    out.assign(static_cast<size_t>(w) * h * 4, 0);
    // Squared distance, in corner radii, of every sample position past the straight part.
    auto offsets = [](int n, float r, auto sample) {
        std::vector<float> d2(static_cast<size_t>(n) * kSamples);
        for (int p = 0; p < n; ++p)
            for (int k = 0; k < kSamples; ++k) {
                const float v = sample(p, k);
                const float d = (v - std::clamp(v, r, 1 - r)) / r;
                d2[p * kSamples + k] = d * d;
            }
        return d2;
    };
    const std::vector<float> dx2 = offsets(w, rx, [w](int p, int k) { return sample_x(p, k, w); });
    const std::vector<float> dy2 = offsets(h, ry, [h](int p, int k) { return sample_y(p, k, h); });
    // Per column and row: whether every offset is 0, and how many samples lie within 1.
    auto summarise = [](const std::vector<float>& d2, int n, std::vector<char>& flat,
                        std::vector<int>& within) {
        flat.assign(n, 1);
        within.assign(n, 0);
        for (int i = 0; i < n; ++i)
            for (int s = 0; s < kSamples; ++s) {
                const float v = d2[i * kSamples + s];
                if (v != 0) flat[i] = 0;
                if (v <= 1) ++within[i];
            }
    };
    std::vector<char> column_flat, row_flat;
    std::vector<int> column_within, row_within;
    summarise(dx2, w, column_flat, column_within);
    summarise(dy2, h, row_flat, row_within);
    const float n = kSamples * kSamples;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            int count = 0;
            if (column_flat[px]) {
                count = kSamples * row_within[py];
            } else if (row_flat[py]) {
                count = kSamples * column_within[px];
            } else {
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        count += dx2[px * kSamples + sx] + dy2[py * kSamples + sy] <= 1;
            }
            if (count == 0) continue;  // wholly outside: transparent black
            uint8_t* o = &out[(static_cast<size_t>(py) * w + px) * 4];
            o[0] = o[1] = o[2] = 255;
            o[3] = to_byte(count / n);
        }
}

bool inside_polygon(float x, float y, const std::vector<Vec2>& poly) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    return in;
}

std::vector<Vec2> star_points(float outer, float inner) {
    std::vector<Vec2> pts;
    for (int k = 0; k < 10; ++k) {
        float a = 3.14159265f / 2 + k * 3.14159265f / 5;
        float r = k % 2 == 0 ? outer : inner;
        pts.push_back({0.5f + r * std::cos(a), 0.47f + r * std::sin(a)});
    }
    return pts;
}

// Distance-style test for a rounded rectangle spanning [x0,x1] x [y0,y1].
bool inside_rounded(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    float dx = x - cx, dy = y - cy;
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= r * r;
}
}  // namespace

std::shared_ptr<Texture> star(Color fill, Color edge) {
    // Each distinct picture is made once.
    static std::map<std::array<float, 8>, std::shared_ptr<Texture>> made;
    auto& t = made[{fill.r, fill.g, fill.b, fill.a, edge.r, edge.g, edge.b, edge.a}];
    if (!t)
        t = draw("star", kSize, kSize,
                 [outer = star_points(0.48f, 0.2f), inner = star_points(0.38f, 0.15f), fill, edge](
                     float x, float y) {
                     if (inside_polygon(x, y, inner)) return fill;
                     if (inside_polygon(x, y, outer)) return edge;
                     return Color{0, 0, 0, 0};
                 });
    return t;
}

std::shared_ptr<Texture> padlock(Color body) {
    static std::map<std::array<float, 4>, std::shared_ptr<Texture>> made;
    auto& t = made[{body.r, body.g, body.b, body.a}];
    if (!t)
        t = draw("padlock", kSize, kSize, [body](float x, float y) {
            if (inside_rounded(x, y, 0.18f, 0.08f, 0.82f, 0.56f, 0.08f)) {
                // The keyhole.
                float dx = x - 0.5f, dy = y - 0.36f;
                if (dx * dx + dy * dy < 0.006f || (std::abs(dx) < 0.03f && y > 0.2f && y < 0.36f))
                    return Color{0, 0, 0, 0};
                return body;
            }
            float dx = x - 0.5f, dy = y - 0.58f;
            float d = std::sqrt(dx * dx + dy * dy);
            if (y >= 0.5f && d > 0.17f && d < 0.27f) return body;
            return Color{0, 0, 0, 0};
        });
    return t;
}

std::shared_ptr<Texture> rounded(float aspect, float corner) {
    // Small corners need more pixels to stay crisp when stretched over a large panel.
    const int height = corner >= 0.2f ? 32 : 160;
    const int width = std::clamp(static_cast<int>(std::lround(height * aspect)), 8, 8 * height);
    static std::map<std::tuple<int, int, int>, std::shared_ptr<Texture>> made;
    auto& t = made[{width, height, static_cast<int>(corner * 1000)}];
    if (!t) {
        const float ry = corner, rx = ry * height / width;  // the same radius in pixels both ways
        t = drawn("rounded", width, height, [width, height, rx, ry](std::vector<uint8_t>& out) {
            rounded_pixels(out, width, height, rx, ry);
        });
    }
    return t;
}

std::shared_ptr<Texture> block(Color c) {
    static std::map<std::array<float, 4>, std::shared_ptr<Texture>> made;
    auto& t = made[{c.r, c.g, c.b, c.a}];
    if (!t)
        t = draw("block", 16, 32, [c](float x, float y) {
            return inside_rounded(x, y, 0.05f, 0.03f, 0.95f, 0.97f, 0.25f) ? c : Color{0, 0, 0, 0};
        });
    return t;
}

}  // namespace menu_textures
